// A player alone: the extras screen from the main menu's F1, player 2 made
// the computer there, the computer taking its paddle in the shop as "KONE"
// after a visible pause, and scoring in the match against a player who does
// nothing; the recorded match plays back as recorded with no computer
// running. The same choice from the command line, for player 1; and the
// fourth choice, SOPIVA, from the command line on the extras screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/cp437.h"
#include "e2e_support.h"
#include "frontend/screens.h"

namespace {

using e2e::Script;
using e2e::Shot;
using e2e::toMainMenu;
using e2e::withArgs;

// The score of player 1 and 2 in the corner of a match picture.
std::pair<int, int> scores(const Shot& shot) {
    return {e2e::readNumberAt(shot, 36, 180, 15), e2e::readNumberAt(shot, 36, 190, 15)};
}

std::string onlyReplay(const std::string& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".bkr") return entry.path().string();
    return "";
}

TEST(Computer, ChosenOnTheExtrasScreenItTakesAPaddleAndScores) {
    const std::string records = e2e::makeTempDir("brummelikasto-records");
    Script s = toMainMenu();
    s.shot(1900, "menu.png");
    s.press(2000, "F1");
    s.shot(3500, "extras.png");
    s.press(3600, "DOWN");
    for (uint64_t t : {3900, 4800, 5700}) s.press(t, "ENTER");  // IHMINEN, HELPPO, NORMAALI, VAIKEA
    s.shot(6500, "extras_hard.png");
    s.press(6600, "ESC");                                       // the way back, "POIS"
    s.shot(8500, "menu_again.png");
    s.press(8600, "ENTER");                                     // "ALOITA PELI"
    s.press(10000, "ENTER");                                    // player 1 takes paddle 1
    s.shot(11000, "shop_computer_browsing.png");
    s.shot(13300, "shop_computer_chosen.png");
    s.press(16000, "ENTER");                                    // arena 1
    s.shot(19000, "match_start.png");
    s.shot(60000, "match_later.png");
    s.press(60100, "ESC").press(60700, "DOWN").press(61100, "ENTER");  // leave the match
    s.quit(64000);
    e2e::GameRun run = e2e::runScript(s, withArgs({"--record", records}));
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    ASSERT_EQ(run.exitCode, 0) << run.describe();

    {
        SCOPED_TRACE("the main menu names the way to the extras");
        const Shot menu = run.shot("menu.png");
        ASSERT_TRUE(menu.ok);
        EXPECT_TRUE(e2e::shadowedTextAt(menu, 3, 190, std::string(extrasHint), extrasHintColour));
        EXPECT_TRUE(e2e::textAt(menu, 120, 1, "BRUMMELIKASTO", 47));
    }
    {
        SCOPED_TRACE("the extras screen");
        const Shot extras = run.shot("extras.png");
        ASSERT_TRUE(extras.ok);
        EXPECT_TRUE(e2e::shadowedTextAt(extras, 160 - e2e::measuredWidth(std::string("LISÄÄ"_cp437)) / 2, 40, std::string("LISÄÄ"_cp437), 47) ||
                    e2e::shadowedTextAt(extras, 159 - e2e::measuredWidth(std::string("LISÄÄ"_cp437)) / 2, 40, std::string("LISÄÄ"_cp437), 47));
        EXPECT_TRUE(e2e::textAt(extras, 25, 72, "PELAAJA 1", 248));
        EXPECT_TRUE(e2e::textAt(extras, 25, 82, "PELAAJA 2", 248));
        EXPECT_TRUE(e2e::textAt(extras, 25, 92, std::string("NÄPPÄIMET 1"_cp437), 248));
        EXPECT_TRUE(e2e::textAt(extras, 25, 112, "NUOLET", 248));
        EXPECT_TRUE(e2e::textAt(extras, 25, 122, std::string("ÄÄNET"_cp437), 248));
        EXPECT_TRUE(e2e::textAt(extras, 25, 132, "KIELI", 248));
        EXPECT_TRUE(e2e::textAt(extras, 25, 142, "VERKKOPELI", 248));
        EXPECT_TRUE(e2e::textAt(extras, 25, 152, "POIS", 248));
        EXPECT_EQ(e2e::panelRingMismatches(extras, 20, 70, 170, 161), 0);
        const Shot hard = run.shot("extras_hard.png");
        ASSERT_TRUE(hard.ok);
        const std::string value = "KONE: VAIKEA";
        EXPECT_TRUE(e2e::textAt(hard, 245 - (e2e::measuredWidth(value) + 1) / 2, 82, value, 47) ||
                    e2e::textAt(hard, 245 - e2e::measuredWidth(value) / 2, 82, value, 47));
    }
    {
        SCOPED_TRACE("back on the main menu");
        const Shot menu = run.shot("menu_again.png");
        ASSERT_TRUE(menu.ok);
        EXPECT_TRUE(e2e::textAt(menu, 105, 72, "ALOITA PELI", 248));
    }
    {
        SCOPED_TRACE("the computer in the shop");
        const Shot browsing = run.shot("shop_computer_browsing.png");
        const Shot chosen = run.shot("shop_computer_chosen.png");
        ASSERT_TRUE(browsing.ok && chosen.ok);
        EXPECT_TRUE(e2e::shadowedTextAt(chosen, 265, 1, "KONE", 47));
        // It has come to its paddle and still shows it before it takes it:
        // not the orange 11 it likes best, which looks like the person's
        // orange PERUSMAILA, but the brown 12 beside it.
        EXPECT_TRUE(e2e::shadowedTextAt(chosen, 1, 1, "LAUTA 12/16", 47));
    }
    {
        SCOPED_TRACE("the match");
        const Shot start = run.shot("match_start.png");
        const Shot later = run.shot("match_later.png");
        ASSERT_TRUE(start.ok && later.ok);
        EXPECT_EQ(scores(start).first, 0);
        const auto [mine, its] = scores(later);
        EXPECT_EQ(mine, 0) << "player 1 did nothing";
        EXPECT_GE(its, 1) << "the computer scored";
    }

    // The replay holds the computer's actions as a person's keys.
    const std::string replay = onlyReplay(records);
    ASSERT_FALSE(replay.empty());
    e2e::RunOptions options = withArgs({"--replay", replay});
    options.script = false;
    e2e::GameRun watched = e2e::runScript("", options);
    ASSERT_TRUE(watched.exitedNormally) << watched.describe();
    EXPECT_EQ(watched.exitCode, 0) << watched.describe();
    EXPECT_NE(watched.out.find("as recorded"), std::string::npos) << watched.describe();
    if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(records);
}

TEST(Computer, BothSidesFromTheCommandLineGiveAMatchToWatch) {
    Script s = toMainMenu();
    s.press(1900, "ENTER");  // "ALOITA PELI": both shops and then the arena
    s.press(8000, "ENTER");
    s.shot(60000, "match.png");
    s.quit(60100);
    e2e::GameRun run = e2e::runScript(s, withArgs({"--player1", "kone:helppo", "--player2", "kone:vaikea"}));
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    const Shot match = run.shot("match.png");
    ASSERT_TRUE(match.ok);
    const auto [one, two] = scores(match);
    EXPECT_GE(one, 0) << "a match picture";
    EXPECT_GE(two, 0) << "a match picture";
    EXPECT_GE(one + two, 1) << "the computers scored";
}

// Whether "SINÄ" stands in white over its shadow within the box.
bool youWithin(const Shot& shot, e2e::Rect box) {
    const std::string you(std::string_view("SINÄ"_cp437));
    for (int y = std::max(0, box.top - 1); y <= std::min(199, box.bottom); ++y)
        for (int x = std::max(0, box.left - 1); x <= std::min(319, box.right); ++x)
            if (e2e::shadowedTextAt(shot, x, y, you, 15)) return true;
    return false;
}

// The box around the pixels in which two pictures differ; left > right when
// they do not.
e2e::Rect differences(const Shot& a, const Shot& b) {
    e2e::Rect box{320, 200, -1, -1};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(Computer, APersonAgainstItSeesTheOwnPaddleMarkedAtTheFirstKickOff) {
    // The same match with the mark and without it (turned off in the
    // settings): the pictures differ by "SINÄ" for the first seconds.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool marked;
    };
    const Case cases[] = {
        {"against the computer", {"--player2", "kone:normaali"}, true},
        {"against the computer as player 2", {"--player1", "kone:helppo"}, true},
        {"two people", {}, false},
    };
    const std::string dir = e2e::makeTempDir("brummelikasto-you");
    ASSERT_TRUE(e2e::writeTextFile(dir + "/off.toml", "[extras]\narrows_against_computer = false\n"));
    ASSERT_TRUE(e2e::writeTextFile(dir + "/on.toml", ""));
    std::vector<int> times;
    for (int t = 6400; t <= 11000; t += 200) times.push_back(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s = toMainMenu();
        s.press(1900, "ENTER");  // "ALOITA PELI"
        s.press(3500, "ENTER");  // the first chooser takes paddle 1
        s.press(6000, "ENTER");  // a person choosing second takes paddle 1 too, or arena 1
        s.press(9000, "ENTER");  // arena 1 after two people
        for (int t : times) s.shot(static_cast<uint64_t>(t), std::to_string(t) + ".png");
        s.shot(20000, "later.png");
        s.quit(20100);
        e2e::GameRun run[2];
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> args = c.args;
            args.push_back("--config");
            args.push_back(dir + (k == 0 ? "/on.toml" : "/off.toml"));
            run[k] = e2e::runScript(s, withArgs(args));
            ASSERT_TRUE(run[k].exitedNormally) << run[k].describe();
        }
        int marked = 0, differing = 0;
        for (int t : times) {
            const Shot on = run[0].shot(std::to_string(t) + ".png"), off = run[1].shot(std::to_string(t) + ".png");
            ASSERT_TRUE(on.ok && off.ok) << t;
            const e2e::Rect box = differences(on, off);
            if (box.left > box.right) continue;
            ++differing;
            marked += youWithin(on, box);
        }
        if (c.marked) {
            EXPECT_GE(marked, 5) << "SINÄ at the first kick-off";
        } else {
            EXPECT_EQ(differing, 0) << "two people's match as ever";
        }
        const Shot on = run[0].shot("later.png"), off = run[1].shot("later.png");
        ASSERT_TRUE(on.ok && off.ok);
        EXPECT_GE(scores(on).first, 0) << "a match picture";
        EXPECT_FALSE(youWithin(on, differences(on, off))) << "only for a moment";
    }
    std::filesystem::remove_all(dir);
}

// The level that keeps the match close, chosen on the command line, shows
// on the extras screen as the fourth choice.
TEST(Computer, TheSuitableLevelFromTheCommandLineShowsOnTheExtrasScreen) {
    Script s = toMainMenu();
    s.press(2000, "F1");
    s.shot(3500, "extras.png");
    s.quit(3700);
    e2e::GameRun run = e2e::runScript(s, withArgs({"--player2", "kone:sopiva"}));
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    const Shot extras = run.shot("extras.png");
    ASSERT_TRUE(extras.ok);
    const std::string value = "KONE: SOPIVA";
    EXPECT_TRUE(e2e::textAt(extras, 245 - (e2e::measuredWidth(value) + 1) / 2, 82, value, 47) ||
                e2e::textAt(extras, 245 - e2e::measuredWidth(value) / 2, 82, value, 47));
}

}  // namespace

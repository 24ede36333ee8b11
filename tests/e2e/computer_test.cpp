// A player alone: the extras screen from the main menu's F1, player 2 made
// the computer there, the computer taking its paddle in the shop as "KONE"
// after a visible pause, and scoring in the match against a player who does
// nothing; the recorded match plays back as recorded with no computer
// running. The same choice from the command line, for player 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/cp437.h"
#include "e2e_support.h"

namespace {

using e2e::Script;
using e2e::Shot;

Script toMainMenu() {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    return s;
}

e2e::RunOptions withArgs(std::vector<std::string> args) {
    e2e::RunOptions options;
    options.extraArgs = std::move(args);
    options.timeoutSeconds = 300;
    return options;
}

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
        EXPECT_TRUE(e2e::shadowedTextAt(menu, 3, 190, std::string("F1: LISÄÄ"_cp437), 8));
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
        // It has come to its paddle and still shows it before it takes it.
        EXPECT_TRUE(e2e::shadowedTextAt(chosen, 1, 1, "LAUTA 11/16", 47));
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

}  // namespace

// The whole program from start-up to the main menu and its exits: the logo,
// the greeting boxes, the main menu, the rules and credits pictures, the quit
// confirmation and the stops on missing data files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "e2e_support.h"
#include "frontend/screens.h"

namespace {

using e2e::Rect;
using e2e::Script;
using e2e::Shot;
using e2e::darkerPalette;
using e2e::logoPressAt;
using e2e::menuReadyAt;
using e2e::secondBoxPressAt;
using e2e::toMainMenu;

// A menu step: a press of 80 ms, the next one 200 ms later.
constexpr uint64_t menuStep = 200;


// Moves the main menu's bar from item 1 to item n and presses Enter; returns
// the time of the Enter press.
uint64_t chooseMainMenuItem(Script& s, int n, uint64_t from = menuReadyAt) {
    uint64_t t = from;
    for (int i = 1; i < n; ++i, t += menuStep) s.press(t, "DOWN");
    s.press(t, "ENTER");
    return t;
}

// Every pixel of r has one of the given colours.
bool onlyColours(const Shot& shot, Rect r, std::initializer_list<uint8_t> colours) {
    bool ok = true;
    e2e::forEachPixel(shot, r, [&](int, int, uint8_t c) {
        bool allowed = false;
        for (uint8_t a : colours) allowed = allowed || a == c;
        ok = ok && allowed;
    });
    return ok;
}

bool samePixels(const Shot& a, const Shot& b) { return a.pixels == b.pixels; }

// The main menu as it stands after drawing, with the bar on item `selected`.
void expectMainMenu(const Shot& menu, int selected) {
    ASSERT_TRUE(menu.ok);
    const Shot shop = e2e::pictureAsShown("kauppa.pcx");
    ASSERT_TRUE(shop.ok);
    EXPECT_EQ(menu.rgb, shop.rgb) << "the menu is drawn in the shop picture's palette";
    // Title in 47 with a colour-0 copy one row below.
    EXPECT_TRUE(e2e::textWithShadowAt(menu, 120, 1, "BRUMMELIKASTO", 47, 0, 0, 1));
    // Panel: fill 100..250 x 70..121 and its two rings.
    EXPECT_EQ(e2e::panelRingMismatches(menu, 100, 70, 250, 121), 0);
    const char* items[5] = {"ALOITA PELI", "ASETUKSET", "SÄÄNNÖT", "TEKIJÄT", "POIS"};
    const std::string_view cpItems[5] = {"ALOITA PELI"_cp437, "ASETUKSET"_cp437, "SÄÄNNÖT"_cp437,
                                         "TEKIJÄT"_cp437, "POIS"_cp437};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_TRUE(e2e::textAt(menu, 105, 72 + 10 * (k - 1), cpItems[k - 1], 248)) << items[k - 1];
        const Rect bar{101, 70 + 10 * k - 9, 249, 70 + 10 * k};
        if (k == selected) {
            EXPECT_TRUE(onlyColours(menu, bar, {248, 212, 213, 214})) << "bar on item " << k;
            EXPECT_GT(e2e::countColourRange(menu, bar, 212, 214), e2e::area(bar) / 2);
        } else {
            EXPECT_EQ(e2e::countColourRange(menu, bar, 211, 216), 0) << "no bar on item " << k;
        }
    }
    // The fill outside the bar holds only the fill colour and item ink.
    EXPECT_TRUE(onlyColours(menu, Rect{100, 70, 100, 121}, {12}));
    EXPECT_TRUE(onlyColours(menu, Rect{250, 70, 250, 121}, {12}));
    EXPECT_TRUE(onlyColours(menu, Rect{100, 121, 250, 121}, {12}));
    // Around the panel the shop picture shows, but for the small line at the
    // foot that names the way to the extras screen.
    EXPECT_EQ(e2e::countDifferent(menu, shop, Rect{0, 130, 319, 189}), 0);
    const int hintEnd = 3 + e2e::measuredWidth(std::string(extrasHint)) + 2;
    EXPECT_EQ(e2e::countDifferent(menu, shop, Rect{hintEnd, 190, 319, 199}), 0);
    EXPECT_TRUE(e2e::shadowedTextAt(menu, 3, 190, std::string(extrasHint), extrasHintColour));
}

// First greeting box: fill 48..272 x 86..115.
void expectFirstBox(const Shot& shot) {
    EXPECT_EQ(e2e::panelRingMismatches(shot, 48, 86, 272, 115), 0);
    EXPECT_TRUE(onlyColours(shot, Rect{48, 86, 272, 115}, {12, 8, 15}));
    EXPECT_TRUE(e2e::textWithShadowAt(shot, 58, 90, "TOIVOTTAVASTI SINULLA ON KONE ISOLLA"_cp437, 8, 15));
    EXPECT_TRUE(e2e::textWithShadowAt(shot, 58, 102, "K:LLA PYÖRITTÄMÄÄN TÄTÄ..."_cp437, 8, 15));
}

// ---------------------------------------------------------------------------

TEST(StartUp, LoadingLineOnTheConsoleAndNothingElse) {
    Script s;
    s.quit(100);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "\nOdotteles hetki kun ladataan krafiikkaa...\n");
    EXPECT_EQ(run.err, "");
}

TEST(StartUp, LogoStaysUntilAFreshKeyPress) {
    Script s;
    s.shot(50, "logo_early.png");
    // A release with no press before it, like the Enter that started the
    // program: not a key press.
    s.up(200, "ENTER");
    s.shot(3000, "logo_late.png");
    s.press(3100, "SPACE");
    s.shot(3250, "box.png");
    s.quit(3300);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    const Shot logo = e2e::pictureAsShown("logo.pcx");
    ASSERT_TRUE(logo.ok);
    for (const char* name : {"logo_early.png", "logo_late.png"}) {
        Shot shot = run.shot(name);
        ASSERT_TRUE(shot.ok) << name;
        EXPECT_TRUE(samePixels(shot, logo)) << name << ": the logo picture";
        EXPECT_EQ(shot.rgb, logo.rgb) << name << ": with its own palette";
    }
    Shot box = run.shot("box.png");
    ASSERT_TRUE(box.ok);
    expectFirstBox(box);
    // The screen was cleared behind the box.
    EXPECT_EQ(e2e::countColour(box, Rect{0, 0, 319, 83}, 0), 320 * 84);
    EXPECT_EQ(e2e::countColour(box, Rect{0, 118, 319, 199}, 0), 320 * 82);
}

TEST(StartUp, EnterHeldThroughTheGreetingChoosesThePlaySequence) {
    Script s;
    s.down(1000, "ENTER");  // pressed on the logo and held
    s.shot(1150, "first.png");
    s.shot(1450, "second.png");
    s.shot(1750, "still_second.png");
    s.shot(1850, "menu.png");
    s.shot(2350, "menu_chosen.png");
    s.up(2450, "ENTER");
    s.shot(2500, "fading.png");
    s.quit(2550);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();

    // The first box is closed at once by the held Enter; it stays on the
    // screen through the 300 ms wait.
    Shot first = run.shot("first.png");
    ASSERT_TRUE(first.ok);
    expectFirstBox(first);
    EXPECT_EQ(e2e::countColour(first, Rect{0, 0, 319, 77}, 0), 320 * 78) << "no second box yet";

    // The second box, narrower and taller, drawn over the first.
    for (const char* name : {"second.png", "still_second.png"}) {
        SCOPED_TRACE(name);
        Shot second = run.shot(name);
        ASSERT_TRUE(second.ok);
        EXPECT_EQ(e2e::panelRingMismatches(second, 64, 80, 255, 121), 0);
        EXPECT_TRUE(onlyColours(second, Rect{64, 80, 255, 121}, {12, 8, 15}));
        EXPECT_TRUE(e2e::textWithShadowAt(second, 74, 84, "NIIN.. JA PELIKAVERI SIINÄ KONEEN"_cp437, 8, 15));
        EXPECT_TRUE(e2e::textWithShadowAt(second, 74, 96, "VIERELLÄ SILLÄ TÄMÄ ON AITO"_cp437, 8, 15));
        EXPECT_TRUE(e2e::textWithShadowAt(second, 74, 108, "KAKSINPELI!"_cp437, 8, 15));
        // The ends of the first box beside it.
        EXPECT_TRUE(e2e::allColour(second, Rect{48, 86, 57, 115}, 12));
        EXPECT_TRUE(e2e::allColour(second, Rect{265, 86, 272, 115}, 12));
        for (const e2e::PanelPixel& p : e2e::panelRingPixels(48, 86, 272, 115))
            if (p.x < 62 || p.x > 257) {
                EXPECT_EQ(second.at(p.x, p.y), p.colour) << p.x << "," << p.y;
            }
    }

    // 500 ms after the second box the main menu, on its first item.
    expectMainMenu(run.shot("menu.png"), 1);
    // The still-held Enter chose "ALOITA PELI": the menu stays through the
    // 500 ms wait, then the fade towards the paddle shop begins.
    Shot chosen = run.shot("menu_chosen.png");
    expectMainMenu(chosen, 1);
    Shot fading = run.shot("fading.png");
    ASSERT_TRUE(fading.ok);
    EXPECT_TRUE(darkerPalette(fading, chosen));
}

// The rules and the credits: the picture until a confirm key, then the fade
// and the main menu.
struct PictureItem {
    int item;
    const char* picture;
};

class PictureScreen : public ::testing::TestWithParam<PictureItem> {};

TEST_P(PictureScreen, ShownUntilAConfirmKeyThenFadeAndMainMenu) {
    const PictureItem p = GetParam();
    Script s = toMainMenu();
    uint64_t enter = chooseMainMenuItem(s, p.item);
    s.shot(enter - 20, "menu.png");
    s.shot(enter + 700, "picture.png");
    s.shot(enter + 3000, "picture_later.png");
    const uint64_t confirm = enter + 3100;
    s.press(confirm, "SPACE");
    s.shot(confirm + 100, "fading.png");
    s.shot(confirm + 1000, "back.png");
    s.quit(confirm + 1100);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();

    expectMainMenu(run.shot("menu.png"), p.item);
    const Shot picture = e2e::pictureAsShown(p.picture);
    ASSERT_TRUE(picture.ok);
    for (const char* name : {"picture.png", "picture_later.png"}) {
        Shot shot = run.shot(name);
        ASSERT_TRUE(shot.ok) << name;
        EXPECT_TRUE(samePixels(shot, picture)) << name;
        EXPECT_EQ(shot.rgb, picture.rgb) << name;
    }
    Shot fading = run.shot("fading.png");
    ASSERT_TRUE(fading.ok);
    EXPECT_TRUE(samePixels(fading, picture)) << "the picture fades out";
    EXPECT_TRUE(darkerPalette(fading, picture));
    // The main menu again, back on its first item.
    expectMainMenu(run.shot("back.png"), 1);
}

INSTANTIATE_TEST_SUITE_P(RulesAndCredits, PictureScreen,
                         ::testing::Values(PictureItem{3, "ohjeet.pcx"}, PictureItem{4, "credits.pcx"}),
                         [](const auto& info) { return info.param.item == 3 ? "Rules" : "Credits"; });

// The quit confirmation menu at (110, 80), over the main menu.
void expectQuitMenu(const Shot& shot, int selected) {
    ASSERT_TRUE(shot.ok);
    EXPECT_EQ(e2e::panelRingMismatches(shot, 110, 80, 260, 101), 0);
    EXPECT_TRUE(e2e::textAt(shot, 115, 82, "EI IKINÄ POIS!"_cp437, 248));
    EXPECT_TRUE(e2e::textAt(shot, 115, 92, "POIS HETI!"_cp437, 248));
    for (int k = 1; k <= 2; ++k) {
        const Rect bar{111, 80 + 10 * k - 9, 259, 80 + 10 * k};
        if (k == selected) {
            EXPECT_TRUE(onlyColours(shot, bar, {248, 212, 213, 214})) << "bar on item " << k;
        } else {
            EXPECT_EQ(e2e::countColourRange(shot, bar, 211, 216), 0) << "no bar on item " << k;
        }
    }
    // The main menu's panel shows left of it and below it, its bar still
    // on "POIS".
    EXPECT_TRUE(e2e::allColour(shot, Rect{100, 70, 104, 110}, 12));
    EXPECT_EQ(e2e::countColourRange(shot, Rect{101, 111, 104, 120}, 212, 214), 4 * 10);
    EXPECT_TRUE(e2e::textAt(shot, 105, 112, "POIS"_cp437, 248));
}

TEST(QuitConfirmation, NeverQuitGoesBackWithoutAFade) {
    Script s = toMainMenu();
    uint64_t enter = chooseMainMenuItem(s, 5);
    s.shot(enter + 600, "confirm.png");
    const uint64_t never = enter + 800;
    s.press(never, "ENTER");
    // Shots all through the way back: none may be faded.
    std::vector<std::string> names;
    for (uint64_t t = never + 20; t <= never + 1000; t += 20) {
        names.push_back("back" + std::to_string(t) + ".png");
        s.shot(t, names.back());
    }
    s.quit(never + 1100);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0);

    expectQuitMenu(run.shot("confirm.png"), 1);
    const Shot shop = e2e::pictureAsShown("kauppa.pcx");
    for (const std::string& name : names) {
        Shot shot = run.shot(name);
        ASSERT_TRUE(shot.ok) << name;
        EXPECT_EQ(shot.rgb, shop.rgb) << name << ": no fade on the way back";
    }
    Shot back = run.shot(names.back());
    expectMainMenu(back, 1);
    // The confirmation panel is gone: the picture shows right of the menu.
    EXPECT_EQ(e2e::countDifferent(back, shop, Rect{254, 78, 263, 104}), 0);
}

TEST(QuitConfirmation, QuitNowFadesOutAndEndsWithExitCodeZero) {
    Script s = toMainMenu();
    uint64_t enter = chooseMainMenuItem(s, 5);
    s.press(enter + 800, "DOWN");
    s.shot(enter + 950, "confirm.png");
    const uint64_t quitNow = enter + 1000;
    s.press(quitNow, "ENTER");
    s.shot(quitNow + 450, "still.png");
    s.shot(quitNow + 600, "fading.png");
    // The program has ended long before these.
    s.shot(quitNow + 3000, "after.png");
    s.quit(quitNow + 5000);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0);

    expectQuitMenu(run.shot("confirm.png"), 2);
    Shot still = run.shot("still.png");
    Shot fading = run.shot("fading.png");
    ASSERT_TRUE(still.ok);
    ASSERT_TRUE(fading.ok);
    expectQuitMenu(still, 2);
    EXPECT_TRUE(darkerPalette(fading, still));
    EXPECT_FALSE(run.exists("after.png")) << "the exit sequence ended the program";
    EXPECT_FALSE(e2e::hasEscapeSequence(run.out));
    EXPECT_EQ(run.err, "");
}

// Esc is each menu's way back: the main menu opens the quit confirmation,
// which answers "EI IKINÄ POIS!"; the options menu chooses "POIS". An Esc
// held on from one menu into the next acts there only once pressed again.
TEST(QuitConfirmation, EscGoesBackInEveryMenuAndAHeldEscActsOnce) {
    Script s = toMainMenu();
    const uint64_t esc = menuReadyAt;
    s.press(esc, "ESC", 1500);  // held long into the quit confirmation
    s.shot(esc + 1400, "held.png");
    s.press(esc + 1700, "ESC");
    s.shot(esc + 2600, "back.png");
    // The options menu, left with Esc: the main menu again.
    const uint64_t options = chooseMainMenuItem(s, 2, esc + 2800);
    s.shot(options + 2000, "options.png");
    s.press(options + 2100, "ESC");
    s.shot(options + 4000, "after-options.png");
    s.quit(options + 4100);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0) << "no Esc quit the game";

    const Shot held = run.shot("held.png");
    ASSERT_TRUE(held.ok);
    EXPECT_EQ(e2e::panelRingMismatches(held, 110, 80, 260, 101), 0) << "the quit confirmation stays up";
    EXPECT_TRUE(e2e::textAt(held, 115, 82, "EI IKINÄ POIS!"_cp437, 248));
    const Shot shop = e2e::pictureAsShown("kauppa.pcx");
    for (const char* name : {"back.png", "after-options.png"}) {
        SCOPED_TRACE(name);
        Shot back = run.shot(name);
        expectMainMenu(back, 1);
        EXPECT_EQ(e2e::countDifferent(back, shop, Rect{254, 78, 263, 104}), 0) << "no confirmation panel";
    }
    const Shot options_ = run.shot("options.png");
    ASSERT_TRUE(options_.ok);
    EXPECT_TRUE(e2e::textAt(options_, 75, 52, "VARJOT"_cp437, 248)) << "the options menu was up";
}

// A missing data file stops the program with the message and the file's name.
struct MissingFile {
    const char* file;
    bool afterLogo;  // found missing only once the logo is dismissed
};

class MissingDataFile : public ::testing::TestWithParam<MissingFile> {};

TEST_P(MissingDataFile, StopsWithTheMessageAndTheName) {
    const MissingFile m = GetParam();
    const std::string data = e2e::makeTempDir("brummelikasto-data");
    ASSERT_EQ(e2e::copyDataDir(data, {m.file}), 1) << m.file << " is one of the data files";
    Script s;
    s.shot(100, "shown.png");
    s.press(500, "ENTER");
    s.quit(3000);
    e2e::RunOptions options;
    options.data = data;
    e2e::GameRun run = e2e::runScript(s, options);
    std::filesystem::remove_all(data);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("Tiedostoa ei löydy."), std::string::npos) << run.err;
    EXPECT_NE(e2e::lowerCase(run.err).find(e2e::lowerCase(m.file)), std::string::npos) << run.err;
    // In English: where it was looked for, and the only folder --data searches.
    const std::string says = e2e::lowerCase(data + "/" + m.file + ": not found (folders searched: " + data + ")\n");
    EXPECT_NE(e2e::lowerCase(run.err).find(says), std::string::npos) << run.err;
    // Only the loading line reached the terminal: no control sequences.
    EXPECT_EQ(run.out, "\nOdotteles hetki kun ladataan krafiikkaa...\n");
    EXPECT_FALSE(e2e::hasEscapeSequence(run.out));
    EXPECT_FALSE(e2e::hasEscapeSequence(run.err));
    // A missing picture after the logo: the logo was shown first.
    EXPECT_EQ(run.exists("shown.png"), m.afterLogo);
}

INSTANTIATE_TEST_SUITE_P(StartUpFiles, MissingDataFile,
                         ::testing::Values(MissingFile{"logo.pcx", false}, MissingFile{"kauppa.pcx", true},
                                           MissingFile{"FONTIT.JEE", false}, MissingFile{"TUOMARI3.BOO", false},
                                           MissingFile{"LAUTA12.BOO", false}, MissingFile{"PALLO6.BOO", false},
                                           MissingFile{"KELLO1.BOO", false}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// A --data folder that is not there (a typo) is named as missing before
// anything starts, not as its first file missing.
TEST(StartUp, ADataFolderThatIsMissingIsToldSo) {
    const std::string dir = e2e::makeTempDir("brummelikasto-data");
    ASSERT_TRUE(e2e::writeTextFile(dir + "/file", "x"));
    struct Case {
        std::string folder;
        std::string says;
    };
    const Case cases[] = {
        {dir + "/missing", "--data " + dir + "/missing: the data folder is missing\n"},
        {dir + "/file", "--data " + dir + "/file: not a folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Script s;
        s.quit(1000);
        e2e::RunOptions options;
        options.data = c.folder;
        e2e::GameRun run = e2e::runScript(s, options);
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_EQ(run.err, "brummelikasto: " + c.says) << run.describe();
        EXPECT_EQ(run.out, "");
    }
    std::filesystem::remove_all(dir);
}

TEST(MissingPicture, RulesPictureStopsWhenChosen) {
    const std::string data = e2e::makeTempDir("brummelikasto-data");
    ASSERT_EQ(e2e::copyDataDir(data, {"ohjeet.pcx"}), 1);
    Script s = toMainMenu();
    uint64_t enter = chooseMainMenuItem(s, 3);
    s.shot(enter - 20, "menu.png");
    s.shot(enter + 2000, "after.png");
    s.quit(enter + 3000);
    e2e::RunOptions options;
    options.data = data;
    e2e::GameRun run = e2e::runScript(s, options);
    std::filesystem::remove_all(data);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.exists("menu.png"));
    EXPECT_FALSE(run.exists("after.png"));
    EXPECT_NE(run.err.find("Tiedostoa ei löydy."), std::string::npos) << run.err;
    EXPECT_NE(e2e::lowerCase(run.err).find("ohjeet.pcx"), std::string::npos) << run.err;
    EXPECT_FALSE(e2e::hasEscapeSequence(run.out));
}

// A script that cannot be read stops the run before it starts: one line
// with the reason and exit code 2, never an abort.
TEST(StartUp, AScriptThatCannotBeReadStopsWithTheReason) {
    const std::string dir = e2e::makeTempDir("brummelikasto-scripts");
    ASSERT_FALSE(dir.empty());
    struct Case {
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {dir, "it is a folder"},
        {dir + "/missing.txt", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        e2e::RunOptions options;
        options.script = false;
        options.extraArgs = {"--script", c.path};
        e2e::GameRun run = e2e::runScript("", options);
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_NE(run.err.find(c.path + ": cannot read the script: " + c.says), std::string::npos) << run.describe();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.describe();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// Settings kept between runs, as a player meets them: an option changed in
// one run is there in the next, a line the game cannot read is told and
// costs only its own setting, the command line wins for its run without
// being written, a headless run reads no file unless told to, and keys
// chosen in the file play the match.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/cp437.h"
#include "e2e_support.h"
#include "match/replay.h"

namespace {

using e2e::Script;
using e2e::Shot;

e2e::RunOptions argsOnly(std::vector<std::string> args) {
    e2e::RunOptions options;
    options.extraArgs = std::move(args);
    return options;
}

// From the logo into the options menu, which opens on "MAALIPOTKU".
Script toOptions() {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.press(1700, "DOWN").press(1900, "ENTER");
    return s;
}
constexpr uint64_t optionsShownAt = 2600;

// The value of "MAALIPOTKU" on the options screen: true for "KYLLÄ".
bool goalKickShownOn(const Shot& shot) { return e2e::textAt(shot, 24, 62, std::string("KYLLÄ"_cp437), 47); }
bool goalKickShownOff(const Shot& shot) { return e2e::textAt(shot, 36, 62, "EI", 8); }

struct Folder {
    std::string path = e2e::makeTempDir("brummelikasto-settings");
    ~Folder() {
        if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(path);
    }
};

TEST(KeptSettings, AnOptionChangedInOneRunIsThereInTheNext) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    Script change = toOptions();
    change.press(optionsShownAt + 100, "ENTER");  // "MAALIPOTKU" off
    change.quit(optionsShownAt + 1500);
    e2e::GameRun first = e2e::runScript(change, argsOnly({"--config", file}));
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    EXPECT_NE(e2e::readTextFile(file).find("goal_kick = false"), std::string::npos) << e2e::readTextFile(file);

    Script look = toOptions();
    look.shot(optionsShownAt, "options.png").quit(optionsShownAt + 100);
    e2e::GameRun second = e2e::runScript(look, argsOnly({"--config", file}));
    ASSERT_EQ(second.exitCode, 0) << second.describe();
    EXPECT_TRUE(goalKickShownOff(second.shot("options.png")));
}

// The extras screen's "ÄÄNET" row, from the main menu.
Script toVolume() {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.press(2000, "F1");
    for (uint64_t t : {3000, 3200, 3400, 3600, 3800}) s.press(t, "DOWN");
    return s;
}

TEST(KeptSettings, TheVolumeChosenOnTheExtrasScreenIsThereInTheNextRun) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    Script change = toVolume();
    change.press(4200, "ENTER").press(4900, "ENTER");  // 4/4 to "POIS", then 1/4
    change.quit(5600);
    e2e::GameRun first = e2e::runScript(change, argsOnly({"--config", file}));
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    EXPECT_NE(e2e::readTextFile(file).find("\nvolume = 1\n"), std::string::npos) << e2e::readTextFile(file);

    Script look = toVolume();
    look.shot(4300, "volume.png").quit(4400);
    e2e::GameRun second = e2e::runScript(look, argsOnly({"--config", file}));
    ASSERT_EQ(second.exitCode, 0) << second.describe();
    const e2e::Shot shot = second.shot("volume.png");
    EXPECT_TRUE(e2e::textAt(shot, 245 - (e2e::measuredWidth("1/4") + 1) / 2, 122, "1/4", 47) ||
                e2e::textAt(shot, 245 - e2e::measuredWidth("1/4") / 2, 122, "1/4", 47));
}

// A message box's lines, one under another wherever the box stands.
bool boxShows(const Shot& shot, std::vector<std::string_view> lines) {
    for (int x = 0; x < 160; ++x)
        for (int y = 60; y < 100; ++y) {
            bool all = true;
            for (std::size_t k = 0; k < lines.size() && all; ++k)
                all = e2e::textAt(shot, x, y + 12 * static_cast<int>(k), lines[k], 8);
            if (all) return true;
        }
    return false;
}

// From the logo through the greeting to the box after it, closed.
Script throughTheBox(const char* shotName) {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.shot(1700, shotName).press(1800, "SPACE");
    return s;
}

// A file that is no settings file: the box says the defaults are used.
TEST(KeptSettings, AFileThatIsNoSettingsFileIsToldInABox) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    ASSERT_TRUE(e2e::writeTextFile(file, std::string("[options]\n\0\x01", 12)));
    Script s = throughTheBox("box.png");
    s.shot(2400, "menu.png").quit(2500);
    e2e::GameRun run = e2e::runScript(s, argsOnly({"--config", file}));
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_EQ(run.err, "brummelikasto: " + file + ": not a settings file (not text); the defaults are used\n");
    EXPECT_TRUE(boxShows(run.shot("box.png"), {"ASETUSTIEDOSTOA EI VOITU LUKEA,"_cp437,
                                               "JOTEN PELI KÄYTTÄÄ OLETUKSIA."_cp437}));
    EXPECT_TRUE(e2e::textAt(run.shot("menu.png"), 120, 1, "BRUMMELIKASTO", 47)) << "then the main menu";
}

// More skipped lines than the box is wide: the first ones, and "and more".
TEST(KeptSettings, ManySkippedLinesAreListedAsFarAsTheBoxIsWide) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    std::string text = "[options]\n";
    for (int k = 0; k < 40; ++k) text += "colour" + std::to_string(k) + " = true\n";
    ASSERT_TRUE(e2e::writeTextFile(file, text));
    Script s = throughTheBox("box.png");
    s.quit(2000);
    e2e::GameRun run = e2e::runScript(s, argsOnly({"--config", file}));
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 40);
    EXPECT_TRUE(boxShows(run.shot("box.png"), {"ASETUSTIEDOSTOA EI VOITU LUKEA KOKONAAN:"_cp437,
                                               "RIVIT 2, 3, 4, 5, 6, 7, 8, 9 YM. OHITETTIIN.",
                                               "NIILLE KÄYTETÄÄN OLETUKSIA."_cp437}));
}

// A file with lines the game cannot read: after the greeting a box says
// which lines were skipped (a player who started the game from the desktop
// sees no console), the console says why, and the rest of the file loads.
TEST(KeptSettings, ABadLineIsToldAndTheRestLoadsAndTheFileStaysUntilAChange) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    const std::string text = "[options]\ngoal_kick = perhaps\nshadows = false\n[window\nscale = 2\n"
                             "[players]\nplayer2 = \"kone:vaikea\"\n";
    ASSERT_TRUE(e2e::writeTextFile(file, text));
    Script look = throughTheBox("box.png");
    look.press(2500, "DOWN").press(2700, "ENTER");   // ASETUKSET
    look.shot(optionsShownAt + 800, "options.png").quit(optionsShownAt + 900);
    e2e::GameRun run = e2e::runScript(look, argsOnly({"--config", file}));
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_EQ(run.err, "brummelikasto: " + file + ": line 2: goal_kick must be true or false\n"
                       "brummelikasto: " + file + ": lines 4 to 5: a broken header \"[window\": the settings under it are skipped\n")
        << run.describe();
    const Shot box = run.shot("box.png");
    ASSERT_TRUE(box.ok);
    EXPECT_TRUE(boxShows(box, {"ASETUSTIEDOSTOA EI VOITU LUKEA KOKONAAN:"_cp437, "RIVIT 2 JA 4-5 OHITETTIIN.",
                               "NIILLE KÄYTETÄÄN OLETUKSIA."_cp437}))
        << "the box tells which lines were skipped";
    const Shot shot = run.shot("options.png");
    EXPECT_TRUE(goalKickShownOn(shot)) << "the unreadable setting keeps its default";
    EXPECT_TRUE(e2e::textAt(shot, 36, 52, "EI", 8)) << "the next line still loads";
    EXPECT_EQ(e2e::readTextFile(file), text) << "no change, no write";
}

TEST(KeptSettings, TheCommandLineWinsForItsRunAndIsNotWritten) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    ASSERT_TRUE(e2e::writeTextFile(file, "[players]\nplayer2 = \"ihminen\"\n[window]\nfps = 30\n"));
    Script change = toOptions();
    change.press(optionsShownAt + 100, "ENTER");
    change.quit(optionsShownAt + 1500);
    e2e::GameRun run = e2e::runScript(change, argsOnly({"--config", file, "--player2", "kone:vaikea", "--fps", "60"}));
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    const std::string written = e2e::readTextFile(file);
    EXPECT_NE(written.find("player2 = \"ihminen\""), std::string::npos) << written;
    EXPECT_NE(written.find("fps = 30"), std::string::npos) << written;
    EXPECT_NE(written.find("goal_kick = false"), std::string::npos) << written;
}

TEST(KeptSettings, AHeadlessRunReadsNoFileUnlessTold) {
    Folder dir;
    std::filesystem::create_directories(dir.path + "/brummelikasto");
    ASSERT_TRUE(e2e::writeTextFile(dir.path + "/brummelikasto/settings.toml", "[options]\ngoal_kick = false\n"));
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = before ? before : "";
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    Script look = toOptions();
    look.press(optionsShownAt + 100, "ENTER");  // a change: still nothing written
    look.shot(optionsShownAt + 800, "options.png").quit(optionsShownAt + 900);
    e2e::GameRun run = e2e::runScript(look);
    if (before) setenv("XDG_CONFIG_HOME", kept.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    // On by default, off after the change: the file's off was never read.
    EXPECT_TRUE(goalKickShownOff(run.shot("options.png")));
    EXPECT_EQ(e2e::readTextFile(dir.path + "/brummelikasto/settings.toml"), "[options]\ngoal_kick = false\n");
}

TEST(KeptSettings, KeysChosenInTheFilePlayTheMatch) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    ASSERT_TRUE(e2e::writeTextFile(file, "[keys.player1]\nup = \"I\"\ndown = \"K\"\nleft = \"J\"\nright = \"L\"\n"
                                         "catch = \"SPACE\"\npause = \"F1\"\n"));
    const std::string records = dir.path + "/records";
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.press(1900, "ENTER").press(3300, "ENTER").press(4900, "ENTER").press(7400, "ENTER");
    // In the match: K and J for player 1, and the original DOWN, which now plays nothing.
    s.down(9500, "K").up(10500, "K").down(11000, "DOWN").up(12000, "DOWN").down(12500, "J").up(13000, "J");
    s.down(13200, "SPACE").up(13400, "SPACE");
    s.press(14000, "F1").press(14600, "DOWN").press(15000, "ENTER");  // the chosen pause key, then "POIS PELISTÄ"
    s.quit(17000);
    e2e::GameRun run = e2e::runScript(s, argsOnly({"--config", file, "--record", records}));
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    std::string path;
    for (const auto& entry : std::filesystem::directory_iterator(records)) path = entry.path().string();
    ASSERT_FALSE(path.empty()) << "the chosen pause key left the match through its menu";
    Replay replay;
    std::string error;
    ASSERT_TRUE(readReplayFile(path, replay, error)) << error;
    int down = 0, left = 0, grab = 0, other = 0;
    for (uint16_t frame : replay.frames) {
        uint8_t actions[3];
        replayActionsOf(replayFrameKeys(frame), actions);
        down += (actions[1] & action::down) != 0;
        left += (actions[1] & action::left) != 0;
        grab += (actions[1] & action::grab) != 0;
        other += (actions[1] & (action::up | action::right)) != 0 || actions[2] != 0;
    }
    EXPECT_NEAR(down, 60, 3) << "K held for a second; DOWN played nothing";
    EXPECT_NEAR(left, 30, 3);
    EXPECT_NEAR(grab, 12, 3);
    EXPECT_EQ(other, 0);
}

// The keys screen: player 1's up becomes I, a key of player 2's is refused,
// the held keys show live, and the choice is kept in the file.
TEST(KeptSettings, KeysAreChosenOnTheKeysScreen) {
    Folder dir;
    const std::string file = dir.path + "/settings.toml";
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.press(2000, "F1");
    s.press(3500, "DOWN").press(3700, "DOWN").press(3900, "ENTER");  // "NÄPPÄIMET 1"
    s.shot(5500, "keys.png");
    s.press(5600, "ENTER").shot(6200, "waiting.png").press(6300, "I");  // "YLÖS": I
    s.press(7000, "DOWN").press(7300, "ENTER").press(8000, "W").shot(8200, "taken.png");  // "ALAS": W is player 2's
    s.press(10500, "ENTER").press(11200, "M").shot(11400, "mute.png");                   // M mutes the sound
    s.down(9800, "A").down(9850, "D").shot(10000, "held.png").up(10100, "A").up(10100, "D");
    s.quit(12800);
    e2e::GameRun run = e2e::runScript(s, argsOnly({"--config", file}));
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    const std::string value("PAINA NÄPPÄINTÄ"_cp437);
    auto valueAt = [](const Shot& shot, int row, const std::string& text, uint8_t colour) {
        const int y = 42 + 10 * (row - 1);
        const int w = e2e::measuredWidth(text);
        return e2e::textAt(shot, 245 - w / 2, y, text, colour) || e2e::textAt(shot, 245 - (w + 1) / 2, y, text, colour);
    };
    const Shot keys = run.shot("keys.png");
    ASSERT_TRUE(keys.ok);
    EXPECT_TRUE(valueAt(keys, 1, "UP", 15));
    EXPECT_TRUE(valueAt(keys, 5, "P", 15));
    EXPECT_TRUE(valueAt(keys, 6, "ESC", 15));
    EXPECT_TRUE(valueAt(run.shot("waiting.png"), 1, value, 47));
    const Shot taken = run.shot("taken.png");
    EXPECT_TRUE(valueAt(taken, 1, "I", 15));
    EXPECT_TRUE(valueAt(taken, 2, "VARATTU!", 47));
    EXPECT_TRUE(valueAt(run.shot("mute.png"), 2, "VARATTU!", 47));
    const Shot held = run.shot("held.png");
    EXPECT_TRUE(e2e::textAt(held, 160 - e2e::measuredWidth("A D") / 2, 161, "A D", 15) ||
                e2e::textAt(held, 159 - e2e::measuredWidth("A D") / 2, 161, "A D", 15));
    const std::string written = e2e::readTextFile(file);
    EXPECT_NE(written.find("[keys.player1]  # keys by their place on the keyboard\nup = \"I\"\ndown = \"DOWN\""),
              std::string::npos)
        << written;
}

}  // namespace

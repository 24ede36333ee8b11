// The settings file: what is written reads back the same, a line that
// cannot be read costs only its own setting and is told with its line, a
// file that is no settings file is refused whole, and the file is replaced
// whole or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/key_codes.h"
#include "settings/settings.h"
#include "temp_folder.h"

namespace {

bool same(const Settings& a, const Settings& b) {
    if (std::memcmp(&a.options, &b.options, sizeof a.options) != 0) return false;
    for (int p = 1; p <= 2; ++p) {
        if (a.name[p] != b.name[p] || a.controller[p] != b.controller[p]) return false;
        if (std::memcmp(&a.keys[p], &b.keys[p], sizeof a.keys[p]) != 0) return false;
    }
    return a.scale == b.scale && a.fullscreen == b.fullscreen && a.fps == b.fps &&
           a.firstPadPlayer == b.firstPadPlayer && a.soundVolume == b.soundVolume && a.arrows == b.arrows &&
           a.arrowsAgainstComputer == b.arrowsAgainstComputer;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SettingsFile, WhatIsWrittenReadsBackTheSame) {
    Settings s = defaultSettings();
    s.options.showShadows = 0;
    s.options.goalKick = 0;
    s.name[1] = "MATTI";
    s.name[2] = std::string("\x8E\x99", 2) + "RI";  // ÄÖRI in CP437
    s.controller[2] = Controller::Hard;
    s.scale = 5;
    s.fullscreen = true;
    s.fps = 144;
    s.keys[1] = {23, 37, 36, 38, 57, 59};  // I K J L, Space, F1
    s.firstPadPlayer = 2;
    s.soundVolume = 1;
    s.arrows = true;
    s.arrowsAgainstComputer = false;
    const std::string text = formatSettings(s);
    Settings back = defaultSettings();
    std::vector<std::string> problems;
    ASSERT_TRUE(parseSettings(text, "settings.toml", back, problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(same(s, back)) << text;
    EXPECT_NE(text.find("name2 = \"ÄÖRI\""), std::string::npos) << "names are UTF-8 in the file:\n" << text;
    EXPECT_NE(text.find("up = \"I\""), std::string::npos) << text;
}

TEST(SettingsFile, EveryKeyHasANameThatReadsBack) {
    for (const KeyCode& k : keyCodes) {
        const std::string name = keyFileName(k.code);
        ASSERT_FALSE(name.empty()) << "code " << int(k.code);
        EXPECT_EQ(keyFromFileName(name), k.code) << name;
    }
    EXPECT_EQ(keyFromFileName("NOSUCHKEY"), 0);
    EXPECT_EQ(keyFromFileName(""), 0);
}

TEST(SettingsFile, AnUnreadableLineCostsOnlyItsSetting) {
    struct Case {
        const char* line;
        int lineNumber;
        const char* says;
    };
    const Case cases[] = {
        {"goal_kick = maybe", 3, ""},
        {"goal_kick = 1", 3, "options.goal_kick must be true or false"},
        {"colour = true", 3, "unknown setting options.colour"},
        {"just words here", 3, ""},
        {"goal_kick = \"unterminated", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = std::string("[options]\nshadows = false\n") + c.line +
                                 "\nclock = false\n[players]\nname1 = \"OLLI\"\nplayer2 = \"kone:normaali\"\n";
        Settings s = defaultSettings();
        std::vector<std::string> problems;
        ASSERT_TRUE(parseSettings(text, "my.toml", s, problems));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind("my.toml:" + std::to_string(c.lineNumber) + ": ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
        // The rest loads; the bad one keeps its default.
        EXPECT_EQ(s.options.showShadows, 0);
        EXPECT_EQ(s.options.showClock, 0);
        EXPECT_EQ(s.options.goalKick, 1);
        EXPECT_EQ(s.name[1], "OLLI");
        EXPECT_EQ(s.controller[2], Controller::Normal);
    }
}

TEST(SettingsFile, ValuesOutOfRangeAreToldAndLeftAtTheirDefaults) {
    const std::string text =
        "[window]\nscale = 17\nfps = -1\n[players]\nname1 = \"matti\"\nname2 = \"PITKÄNIMINEN\"\nplayer1 = \"kone\"\n"
        "[keys.player1]\nup = \"NOSUCHKEY\"\n[sound]\nvolume = 9\n[gamepads]\nfirst_plays = 3\n[nonsense]\nx = 1\n";
    Settings s = defaultSettings();
    std::vector<std::string> problems;
    ASSERT_TRUE(parseSettings(text, "f", s, problems));
    EXPECT_EQ(problems.size(), 9u);
    EXPECT_TRUE(same(s, defaultSettings()));
    for (const std::string& p : problems) EXPECT_EQ(p.find('\n'), std::string::npos) << p;
}

TEST(SettingsFile, AFileThatIsNoSettingsFileIsRefusedWhole) {
    const std::string cases[] = {
        std::string("[options]\nshadows = false\n\x00\x01\x02", 27),
        std::string("[options]\nshadows = false\n\xFF\xFE"),
        std::string(settingsFileLimit + 1, '#'),
    };
    for (const std::string& text : cases) {
        Settings s = defaultSettings();
        std::vector<std::string> problems;
        EXPECT_FALSE(parseSettings(text, "f", s, problems));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("not a settings file"), std::string::npos) << problems[0];
        EXPECT_TRUE(same(s, defaultSettings()));
    }
}

TEST(SettingsFile, TheFileIsReplacedWholeOrNotAtAll) {
    TempFolder dir;
    const std::string path = (dir.path() / "deeper/settings.toml").string();
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "first = 1\n", error)) << error;
    ASSERT_TRUE(writeFileAtomically(path, "second = 2\n", error)) << error;
    EXPECT_EQ(readFile(path), "second = 2\n");
    // Nothing but the file is left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "deeper")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // A folder that takes no new file (even for root): the old file stays.
    EXPECT_FALSE(writeFileAtomically("/proc/self/settings.toml", "x", error));
    EXPECT_NE(error.find("/proc/self/settings.toml"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(SettingsFile, ItsPlaceFollowsXdgConfigHomeAndHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string keepXdg = xdg ? xdg : "", keepHome = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(defaultSettingsPath(), "/tmp/cfg/brummelikasto/settings.toml");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/olli", 1);
    EXPECT_EQ(defaultSettingsPath(), "/home/olli/.config/brummelikasto/settings.toml");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(defaultSettingsPath(), "/home/olli/.config/brummelikasto/settings.toml");
    if (xdg) setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    if (home) setenv("HOME", keepHome.c_str(), 1); else unsetenv("HOME");
}

}  // namespace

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
#include "common/shared_state.h"
#include "settings/settings.h"
#include "temp_folder.h"

namespace {

// Checks the settings file from both ends: formatSettings and parseSettings have to undo each
// other, faulty texts have to give exact messages while the rest still loads, writeFileAtomically
// has to replace a file cleanly, and defaultSettingsPath has to follow the environment. Most
// checks parse into a fresh defaultSettings(), so a setting that was not read shows up as its
// default. same() compares two Settings field by field, with players counted from 1; a field left
// out of it could differ without a test noticing. told() joins the problems into one string, which
// checks their number, order and wording at once.
bool same(const Settings& a, const Settings& b) {
    if (std::memcmp(&a.options, &b.options, sizeof a.options) != 0) return false;
    for (int p = 1; p <= 2; ++p) {
        if (a.name[p] != b.name[p] || a.controller[p] != b.controller[p]) return false;
        if (std::memcmp(&a.keys[p], &b.keys[p], sizeof a.keys[p]) != 0) return false;
    }
    return a.scale == b.scale && a.fullscreen == b.fullscreen && a.fps == b.fps &&
           a.firstPadPlayer == b.firstPadPlayer && a.soundVolume == b.soundVolume && a.arrows == b.arrows && a.language == b.language &&
           a.arrowsAgainstComputer == b.arrowsAgainstComputer &&
           a.inputDelay == b.inputDelay && a.port == b.port && a.joinAddress == b.joinAddress &&
           a.signalling == b.signalling && a.iceServers == b.iceServers;
}

// The problems as the console tells them, one a line.
std::string told(const std::vector<SettingsProblem>& problems) {
    // "f" stands in for the file's name, which is why the expected messages begin with "f: line".
    // No problems give an empty string.
    std::string out;
    for (const SettingsProblem& p : problems) out += settingsProblemText("f", p) + "\n";
    return out;
}

// Opened as binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, which no caller here expects.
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
    // Set 1 codes in place of the arrows; the first is up, so 23 has to appear in the file as up =
    // "I", checked below.
    s.keys[1] = {23, 37, 36, 38, 57, 59};  // I K J L, Space, F1
    s.firstPadPlayer = 2;
    s.soundVolume = 1;
    s.arrows = true;
    s.language = Language::English;
    s.arrowsAgainstComputer = false;
    s.inputDelay = 4;
    s.port = 1;
    s.joinAddress = "192.168.1.20:27183";
    s.signalling = "wss://play.example.org:8001/";
    // Two servers in one setting, parted by a space, so the text must come back with its spaces,
    // colons and @ intact.
    s.iceServers = "stun:stun.example.org:3478 turn:USER:PASSWORD@turn.example.org:3478";
    const std::string text = formatSettings(s);
    // Starts from the defaults and not from s: a setting the parser passes over then differs from
    // s.
    Settings back = defaultSettings();
    std::vector<SettingsProblem> problems;
    ASSERT_TRUE(parseSettings(text, back, problems));
    EXPECT_EQ(told(problems), "");
    EXPECT_TRUE(same(s, back)) << text;
    // The round trip alone would also pass if names were written and read in the same wrong
    // encoding, so the text itself is looked at too.
    EXPECT_NE(text.find("name2 = \"ÄÖRI\""), std::string::npos) << "names are UTF-8 in the file:\n" << text;
    EXPECT_NE(text.find("up = \"I\""), std::string::npos) << text;
}

// Every setting of the table, each away from its default at once: a setting
// that is not written, or not read, or written into another's field, comes
// back at its default or with another's value.
TEST(SettingsFile, EverySettingOfTheTableSurvivesTheRoundTrip) {
    Settings s = defaultSettings();
    // Counts the settings so that texts, names and keys each get a value made from their own place
    // in the table; two fields swapped with each other would then show.
    int n = 0;
    for (const Setting& e : settingsTable()) {
        ++n;
        switch (e.kind) {
            case SettingKind::Flag: setSettingNumber(e, s, e.defaultValue ? 0 : 1); break;
            // The top of the range, or the bottom where the default already is the top. The
            // volume, 0 to 4 with default 4, becomes 0, while the fps, 0 to 1000 with default 60,
            // becomes 1000. Both ends of a range must therefore be accepted by the parser.
            case SettingKind::Number: setSettingNumber(e, s, e.defaultValue == e.high ? e.low : e.high); break;
            // field(s) points into s, so the assignment changes the Settings itself.
            case SettingKind::Text: *e.field(s).text = "HOST" + std::to_string(n) + ":1"; break;
            // \x8F is Å in CP437, so each name also passes through the change to UTF-8 and back.
            // With the number behind it, it must stay within 8 letters.
            case SettingKind::Name: *e.field(s).text = "\x8F" + std::to_string(n); break;
            // Gives 1, 2 or 3, never 0; the check below would fail if that met a default.
            case SettingKind::Player: setSettingNumber(e, s, 1 + n % 3); break;
            // Needs keyCodes to have more than n entries. A setting added near the front of the
            // table shifts n for those after it, and a key may then happen to land on its own
            // default, which the check below reports.
            case SettingKind::Key: setSettingNumber(e, s, keyCodes[n].code); break;
            case SettingKind::Language: setSettingNumber(e, s, static_cast<int>(Language::English)); break;
        }
    }
    const std::string text = formatSettings(s);
    Settings back = defaultSettings();
    std::vector<SettingsProblem> problems;
    ASSERT_TRUE(parseSettings(text, back, problems));
    EXPECT_EQ(told(problems), "");
    for (const Setting& e : settingsTable()) {
        SCOPED_TRACE(std::string(e.part) + "." + e.name);
        // Guards the test itself: a setting counts as changed if its number or its text differs
        // from the default. One left at its default would come back right even if it were never
        // written or read.
        EXPECT_NE(settingNumber(e, s) == settingNumber(e, defaultSettings()) &&
                      settingText(e, s) == settingText(e, defaultSettings()),
                  true)
            << "the test gives every setting another value than its default";
        EXPECT_EQ(settingNumber(e, back), settingNumber(e, s));
        EXPECT_EQ(settingText(e, back), settingText(e, s));
    }
    // The loop reads through the table's own accessors; this looks at the struct directly, without
    // relying on them.
    EXPECT_TRUE(same(back, s)) << text;
}

// Without a file the game starts as it always has: the settings' defaults
// are the game's own at start-up, and the file written from them is the
// one earlier versions wrote.
TEST(SettingsFile, TheDefaultsAreTheGameAtStartUpAndWrittenAsBefore) {
    // The shared state is global and other tests may have changed it; the comparisons below need
    // it as it is at start-up.
    resetSharedState();
    const Settings d = defaultSettings();
    // Compares the raw bytes of the whole struct, so a new option is covered here without a
    // change.
    EXPECT_EQ(std::memcmp(&d.options, &options, sizeof options), 0);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(d.name[p], playerName[p]);
        EXPECT_EQ(d.controller[p], Controller::Person);
        EXPECT_EQ(std::memcmp(&d.keys[p], &playerKeys[p], sizeof d.keys[p]), 0) << p;
    }
    EXPECT_EQ(d.soundVolume, 4);
    // Compared byte for byte, comments and blank lines included: a setting added, renamed or
    // moved, or a reworded comment, has to be changed here as well. The raw string starts right
    // after its bracket, so there is no empty first line.
    EXPECT_EQ(formatSettings(d), R"(# Brummelikasto's settings: the game writes this file when a setting
# changes. A line it cannot read is told on the console and costs only
# its own setting.

[options]  # ASETUKSET: VARJOT, MAALIPOTKU, KELLO, TUOMARI, MAILAT
shadows = true
goal_kick = true
clock = true
referee = true
paddles = true

[players]  # names of up to 8 letters; ihminen, kone:helppo, kone:normaali, kone:vaikea or kone:sopiva
name1 = "PELAAJA1"
name2 = "PELAAJA2"
player1 = "ihminen"
player2 = "ihminen"

[window]  # scale 1 to 16 (0: the largest that fits), fps 0 to 1000 (0: unpaced)
scale = 0
fullscreen = false
fps = 60

[keys.player1]  # keys by their place on the keyboard
up = "UP"
down = "DOWN"
left = "LEFT"
right = "RIGHT"
catch = "P"
pause = "ESC"

[keys.player2]  # keys by their place on the keyboard
up = "W"
down = "S"
left = "A"
right = "D"
catch = "TAB"
pause = "ESC"

[gamepads]  # the player (1 or 2) the first gamepad plays; the second plays the other
first_plays = 1

[extras]  # NUOLET: arrows to paddles outside the picture (against the computer the person's arrow
# whatever NUOLET says, arrows_against_computer); KIELI: the texts in fi or en
arrows = false
arrows_against_computer = true
language = "fi"

[sound]  # 0 (off) to 4
volume = 4

[online]  # VERKKOPELI: input delay 0 to 4 frames; the port hosted on; the address
# joined last; in the browser the signalling service (empty: beside the page)
# and STUN/TURN servers, such as "stun:HOST:3478 turn:USER:PASSWORD@HOST:3478"
input_delay = 2
port = 27183
address = ""
signalling = ""
ice_servers = ""
)");
}

TEST(SettingsFile, EveryKeyHasANameThatReadsBack) {
    // Going from code to name and back also shows that no two codes share a name, since a shared
    // name could give back only one of them.
    for (const KeyCode& k : keyCodes) {
        const std::string name = keyFileName(k.code);
        ASSERT_FALSE(name.empty()) << "code " << int(k.code);
        EXPECT_EQ(keyFromFileName(name), k.code) << name;
    }
    // 0 means that the name is no key's, so no key may have the code 0.
    EXPECT_EQ(keyFromFileName("NOSUCHKEY"), 0);
    EXPECT_EQ(keyFromFileName(""), 0);
}

TEST(SettingsFile, AnUnreadableLineCostsOnlyItsSettingAndIsToldInTheGamesWords) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"goal_kick = maybe", "f: line 3: goal_kick must be true or false"},
        {"goal_kick = 1", "f: line 3: goal_kick must be true or false"},
        {"goal_kick = \"unterminated", "f: line 3: goal_kick must be true or false"},
        {"goal_kick = \"\"\"open to the end", "f: line 3: goal_kick must be true or false"},
        {"goal_kick = { up = [ }", "f: line 3: goal_kick must be true or false"},
        {"colour = true", "f: line 3: [options] has no setting colour"},
        {"colour = nope", "f: line 3: [options] has no setting colour"},
        {"just words here", "f: line 3: \"just words here\" is no setting (NAME = VALUE)"},
        {"shadows = true", "f: line 3: shadows comes a second time (line 2 holds)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Good settings stand on both sides of the bad line and in the next part too, to show that
        // the damage spreads neither backwards nor forwards.
        const std::string text = std::string("[options]\nshadows = false\n") + c.line +
                                 "\nclock = false\n[players]\nname1 = \"OLLI\"\nplayer2 = \"kone:normaali\"\n";
        Settings s = defaultSettings();
        std::vector<SettingsProblem> problems;
        ASSERT_TRUE(parseSettings(text, s, problems));
        // An exact match, so a second message for the same line would fail as well.
        EXPECT_EQ(told(problems), std::string(c.says) + "\n");
        // The rest loads; the bad one keeps its default.
        EXPECT_EQ(s.options.showShadows, 0);
        // The line right after the bad one: it would be lost if an open quote or brace swallowed
        // what follows.
        EXPECT_EQ(s.options.showClock, 0);
        // Keeps the default even where the line looked nearly right, such as goal_kick = 1.
        EXPECT_EQ(s.options.goalKick, 1);
        EXPECT_EQ(s.name[1], "OLLI");
        EXPECT_EQ(s.controller[2], Controller::Normal);
    }
}

// Whatever is wrong with a line, it is told once, in the order of the
// lines; a broken header takes the lines under it up to the next header
// with it (they would otherwise land in the part before), in one message.
TEST(SettingsFile, TheProblemsComeInLineOrderAndABrokenHeaderTakesItsLines) {
    // The numbers beside the lines are those the messages must name, so putting a line in shifts
    // every expectation after it. The good settings here either stand under a skipped header or,
    // like player 2's catch = "TAB", repeat the default, which lets the last check compare with
    // plain defaults.
    const std::string text =
        "scale = 2\n"                // 1
        "[window]\n"                 // 2
        "scale = 17\n"               // 3
        "fps = -1\n"                 // 4
        "[players]\n"                // 5
        "name1 = \"matti\"\n"        // 6
        "name2 = \"PITKÄNIMINEN\"\n" // 7
        "player1 = \"kone\"\n"       // 8
        "[options\n"                 // 9
        "shadows = false\n"          // 10
        "clock = nope\n"             // 11
        "\n"                         // 12
        "[keys.player1]\n"           // 13
        "up = \"NOSUCHKEY\"\n"       // 14
        "[sound]\n"                  // 15
        "volume = 9\n"               // 16
        "[gamepads]\n"               // 17
        "first_plays = 3\n"          // 18
        "[nonsense]\n"               // 19
        "x = 1\n"                    // 20
        "y = what\n"                 // 21
        "[keys.player3]\n"           // 22
        "[online]\n"                 // 23
        "port = 0\n"                 // 24
        "address = \"a\\\"b\"\n"     // 25
        "[options]\n"                // 26
        "volume = 1\n"               // 27
        "[keys]\n"                   // 28
        "up = \"W\"\n"               // 29
        "[window]\n"                 // 30
        "fps = 30\n"                 // 31
        "[keys.player2]\n"           // 32
        "catch = \"TAB\"\n"          // 33
        "[keys.player1\n"            // 34
        "down = \"I\"\n";             // 35: would be player 2's down
    Settings s = defaultSettings();
    std::vector<SettingsProblem> problems;
    // Still true although nearly every part has a fault: false is kept for a text refused as a
    // whole.
    ASSERT_TRUE(parseSettings(text, s, problems));
    EXPECT_EQ(told(problems),
              "f: line 1: scale belongs under [window]\n"
              "f: line 3: scale must be a whole number from 0 to 16\n"
              "f: line 4: fps must be a whole number from 0 to 1000\n"
              "f: line 6: name1 must be a name in quotes of up to 8 letters A to Z, Å, Ä, Ö, digits or spaces\n"
              "f: line 7: name2 must be a name in quotes of up to 8 letters A to Z, Å, Ä, Ö, digits or spaces\n"
              "f: line 8: player1 must be ihminen, kone:helppo, kone:normaali, kone:vaikea or kone:sopiva\n"
              "f: lines 9 to 11: a broken header \"[options\": the settings under it are skipped\n"
              "f: line 14: up must name a key, such as \"UP\", \"A\" or \"DIGIT1\"\n"
              "f: line 16: volume must be a whole number from 0 to 4\n"
              "f: line 18: first_plays must be a whole number from 1 to 2\n"
              "f: line 19: [nonsense] is no part of the settings\n"
              "f: line 22: [keys.player3] is no part of the settings\n"
              "f: line 24: port must be a whole number from 1 to 65535\n"
              "f: line 25: address must be a text in quotes of at most 64 plain letters\n"
              "f: line 27: [options] has no setting volume\n"
              "f: line 29: [keys] has no setting up\n"
              "f: lines 30 to 31: [window] comes a second time: the settings under it are skipped\n"
              "f: lines 34 to 35: a broken header \"[keys.player1\": the settings under it are skipped\n");
    EXPECT_TRUE(same(s, defaultSettings())) << "nothing under a broken header landed in the part before it";
}

// A header whose name starts with what no name can start with is a broken
// header like any other (the TOML reader is never given one: it would take
// a name for granted there).
TEST(SettingsFile, AHeaderWithoutANameIsABrokenHeader) {
    // The second field is the header as the message quotes it, copied unchanged however odd it is.
    const struct {
        const char* header;
        const char* told;
    } cases[] = {
        {"[>window]", "\"[>window]\""},
        {"[[ >x]]", "\"[[ >x]]\""},
        {"[", "\"[\""},
        {"[]", "\"[]\""},
        {"[#window]", "\"[#window]\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Settings s = defaultSettings();
        std::vector<SettingsProblem> problems;
        ASSERT_TRUE(parseSettings(std::string("[options]\nshadows = false\n") + c.header +
                                      "\nscale = 3\n[window]\nscale = 4\n",
                                  s, problems));
        EXPECT_EQ(told(problems),
                  std::string("f: lines 3 to 4: a broken header ") + c.told + ": the settings under it are skipped\n");
        EXPECT_EQ(s.options.showShadows, 0);
        // 4 and not 3: the line under the broken header was passed over. The [window] after it is
        // also not taken for a second one, even where the broken header was meant as the first.
        EXPECT_EQ(s.scale, 4);
    }
}

TEST(SettingsFile, AFileThatIsNoSettingsFileIsRefusedWhole) {
    // The first text is given its length because a plain literal would end at the zero byte: 10
    // letters for the header line and 16 for the setting make 26, and the zero is the 27th. The
    // second holds bytes that are not valid UTF-8, and the third is one letter over
    // settingsFileLimit.
    const std::string cases[] = {
        std::string("[options]\nshadows = false\n\x00\x01\x02", 27),
        std::string("[options]\nshadows = false\n\xFF\xFE"),
        std::string(settingsFileLimit + 1, '#'),
    };
    for (const std::string& text : cases) {
        Settings s = defaultSettings();
        std::vector<SettingsProblem> problems;
        EXPECT_FALSE(parseSettings(text, s, problems));
        // Stops the test here if the count is wrong, as problems[0] is read next.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 0);
        EXPECT_NE(problems[0].reason.find("not a settings file"), std::string::npos) << problems[0].reason;
        // The first two texts begin with a good "shadows = false"; it must not get through when
        // the file is refused.
        EXPECT_TRUE(same(s, defaultSettings()));
    }
}

TEST(SettingsFile, TheFileIsReplacedWholeOrNotAtAll) {
    TempFolder dir;
    // The folder "deeper" is not made here, so the first write has to create it.
    const std::string path = (dir.path() / "deeper/settings.toml").string();
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "first = 1\n", error)) << error;
    // The second write meets an existing file, which it must replace and not add to.
    ASSERT_TRUE(writeFileAtomically(path, "second = 2\n", error)) << error;
    EXPECT_EQ(readFile(path), "second = 2\n");
    // Nothing but the file is left behind.
    int files = 0;
    // Counts every entry, so a temporary file left beside the settings would be found.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "deeper")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // A folder that takes no new file (even for root): the old file stays.
    EXPECT_FALSE(writeFileAtomically("/proc/self/settings.toml", "x", error));
    EXPECT_NE(error.find("/proc/self/settings.toml"), std::string::npos) << error;
    // The message has to fit one line, with no line break in it.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(SettingsFile, ItsPlaceFollowsXdgConfigHomeAndHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Copied before the first setenv, which may make the pointers from getenv invalid. Afterwards
    // xdg and home are only asked whether they were null.
    const std::string keepXdg = xdg ? xdg : "", keepHome = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(defaultSettingsPath(), "/tmp/cfg/brummelikasto/settings.toml");
    unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset the path falls back to .config under HOME.
    setenv("HOME", "/home/olli", 1);
    EXPECT_EQ(defaultSettingsPath(), "/home/olli/.config/brummelikasto/settings.toml");
    // The XDG rules want an absolute path here, so a relative one is treated as if it were not
    // set.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(defaultSettingsPath(), "/home/olli/.config/brummelikasto/settings.toml");
    // Puts the environment back for later tests. A variable that was not set is removed again and
    // not left empty, since the two are different states.
    if (xdg) setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    if (home) setenv("HOME", keepHome.c_str(), 1); else unsetenv("HOME");
}

}  // namespace

// The settings the game keeps between runs, and their file: TOML (read and
// written with toml++), one setting a line, which a person can read and edit.
// A line that cannot be read costs only its own setting.
//
// Every setting is declared once, in settingsTable(): its part of the file
// and its name, what it holds, its range, its default and its field of
// Settings. Reading, writing, the messages about a line and the defaults all
// come from there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/language.h"
#include "common/shared_state.h"

// The settings' values; their defaults are defaultSettings(), from the table.
struct Settings {
    Options options;
    std::string name[3];  // CP437
    Controller controller[3] = {};
    int scale = 0;  // 0: the largest that fits
    bool fullscreen = false;
    int fps = 0;
    PlayerKeys keys[3] = {};
    uint8_t firstPadPlayer = 0;  // the player the first gamepad plays
    int soundVolume = 0;         // 0 (off) to 4
    bool arrows = false;         // arrows to paddles outside the picture
    Language language = Language::Finnish;  // of the texts
    bool arrowsAgainstComputer = true;  // the person's arrow against the computer
    // Online play
    int inputDelay = 0;          // frames, 0 to 4
    int port = 0;                // hosted on
    std::string joinAddress;     // joined last: "HOST[:PORT]"
    std::string signalling;      // browser: the signalling service, empty for the page's own
    std::string iceServers;      // browser: STUN and TURN servers, separated by spaces
};

// What a setting holds, and so how it is written and what it must be.
enum class SettingKind : uint8_t {
    Flag,    // true or false
    Number,  // a whole number from low to high
    Text,    // printable ASCII in quotes, at most high bytes (addresses, servers)
    Name,    // a player's name: up to 8 letters, digits and spaces (UTF-8 in the file, CP437 in the game)
    Player,  // who plays a side: controllerName()
    Key,     // a key by its place on the keyboard: keyFileName()
    Language,  // the texts' language: languageName()
};

// The field of Settings a setting is bound to: one of these points at it.
struct SettingField {
    uint8_t* byte = nullptr;
    bool* flag = nullptr;
    int* number = nullptr;
    Controller* player = nullptr;
    std::string* text = nullptr;
    Language* language = nullptr;
};

struct Setting {
    const char* part;  // the file's table: "options", "keys.player1"
    const char* name;
    SettingKind kind;
    int low, high;            // Number: the range; Text: the most bytes
    int defaultValue;         // Flag (0 or 1), Number, Player, Key, Language
    const char* defaultText;  // Text, Name
    SettingField (*field)(Settings&);
};

// Every setting, in the order of the file.
std::span<const Setting> settingsTable();

// A setting's value as a number (Flag, Number, Player, Key) and as text
// (Text, Name), and set.
int settingNumber(const Setting& setting, const Settings& settings);
void setSettingNumber(const Setting& setting, Settings& settings, int value);
const std::string& settingText(const Setting& setting, const Settings& settings);

// Everything as the game starts without a settings file.
Settings defaultSettings();

// A line, or lines, of the file that could not be used, or (line 0) the
// whole file.
struct SettingsProblem {
    int line = 0;
    int lastLine = 0;  // the same as line but for a broken header and the lines it took
    std::string reason;
};
// The problem on one line for the console: "FILE: line 6: shadows must be
// true or false".
std::string settingsProblemText(const std::string& fileName, const SettingsProblem& problem);

// Reads a settings text over `out` (which holds the defaults to keep for
// whatever the text does not set). Each line that cannot be used is told in
// `problems`, in the order of the lines. A text that is not a settings text
// at all (not text, too large) is refused whole: false, one problem.
bool parseSettings(std::string_view text, Settings& out, std::vector<SettingsProblem>& problems);
// The text of the settings, with a comment on each part.
std::string formatSettings(const Settings& settings);

// Writes the file whole or not at all: a temporary file in the same folder,
// flushed to the disk, then renamed over the old one. Makes the folder if
// it is missing. False with a one-line reason.
bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error);

// $XDG_CONFIG_HOME/brummelikasto/settings.toml, or ~/.config/... when it is
// unset; empty when neither is known.
std::string defaultSettingsPath();

// The name of a key in the file ("UP", "A", "DIGIT1", ...) and back; 0 for
// a name no key has.
std::string keyFileName(uint8_t code);
uint8_t keyFromFileName(std::string_view name);

inline constexpr std::size_t settingsFileLimit = 64 * 1024;

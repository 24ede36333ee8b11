// The keys of the PC keyboard that the game hears, in one table: each key's
// set-1 scan code (the byte the keyboard sends on a press), its USB HID usage
// number (how the machine names the key's place on the keyboard) and, for
// the keys a key script may name, that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

struct KeyCode {
    std::string_view name;  // upper case; empty for a key that has none
    uint8_t code;           // set-1 scan code
    uint8_t usage;          // USB HID usage (keyboard page)
};

// Keys that share a code (the two Enters, an arrow and its keypad key, the
// left and right Ctrl) are named once, on the main block's key. The names
// serve key scripts and the settings file.
inline constexpr KeyCode keyCodes[] = {
    // A to Z, in this order: name entry tests the letters so.
    {"A", 30, 4}, {"B", 48, 5}, {"C", 46, 6}, {"D", 32, 7}, {"E", 18, 8}, {"F", 33, 9}, {"G", 34, 10},
    {"H", 35, 11}, {"I", 23, 12}, {"J", 36, 13}, {"K", 37, 14}, {"L", 38, 15}, {"M", 50, 16},
    {"N", 49, 17}, {"O", 24, 18}, {"P", 25, 19}, {"Q", 16, 20}, {"R", 19, 21}, {"S", 31, 22},
    {"T", 20, 23}, {"U", 22, 24}, {"V", 47, 25}, {"W", 17, 26}, {"X", 45, 27}, {"Y", 21, 28},
    {"Z", 44, 29},
    // 1 to 9, 0 (a script's number is a scan code, so these names say DIGIT)
    {"DIGIT1", 2, 30}, {"DIGIT2", 3, 31}, {"DIGIT3", 4, 32}, {"DIGIT4", 5, 33}, {"DIGIT5", 6, 34},
    {"DIGIT6", 7, 35}, {"DIGIT7", 8, 36}, {"DIGIT8", 9, 37}, {"DIGIT9", 10, 38}, {"DIGIT0", 11, 39},
    {"ENTER", 28, 40}, {"ESC", 1, 41}, {"BACKSPACE", 14, 42}, {"TAB", 15, 43}, {"SPACE", 57, 44},
    // - = [ ] \ # ; ' ` , . /
    {"MINUS", 12, 45}, {"EQUALS", 13, 46}, {"LEFTBRACKET", 26, 47}, {"RIGHTBRACKET", 27, 48},
    {"BACKSLASH", 43, 49}, {"", 43, 50}, {"SEMICOLON", 39, 51}, {"APOSTROPHE", 40, 52}, {"GRAVE", 41, 53},
    {"COMMA", 51, 54}, {"PERIOD", 52, 55}, {"SLASH", 53, 56},
    {"CAPSLOCK", 58, 57},
    // F1 to F12 (F1 opens the extras screen)
    {"F1", 59, 58}, {"F2", 60, 59}, {"F3", 61, 60}, {"F4", 62, 61}, {"F5", 63, 62}, {"F6", 64, 63},
    {"F7", 65, 64}, {"F8", 66, 65}, {"F9", 67, 66}, {"F10", 68, 67}, {"F11", 87, 68}, {"F12", 88, 69},
    {"SCROLLLOCK", 70, 71},
    // Insert, Home, Page Up, Delete, End, Page Down
    {"INSERT", 82, 73}, {"HOME", 71, 74}, {"PAGEUP", 73, 75}, {"DELETE", 83, 76}, {"END", 79, 77},
    {"PAGEDOWN", 81, 78},
    {"RIGHT", 77, 79}, {"LEFT", 75, 80}, {"DOWN", 80, 81}, {"UP", 72, 82},
    // Num Lock, keypad / * - + Enter
    {"NUMLOCK", 69, 83}, {"", 53, 84}, {"KPMULTIPLY", 55, 85}, {"KPMINUS", 74, 86}, {"KPPLUS", 78, 87},
    {"", 28, 88},
    // keypad 1 to 9, 0, .
    {"", 79, 89}, {"", 80, 90}, {"", 81, 91}, {"", 75, 92}, {"KP5", 76, 93}, {"", 77, 94}, {"", 71, 95},
    {"", 72, 96}, {"", 73, 97}, {"", 82, 98}, {"", 83, 99},
    {"LESS", 86, 100},  // the key left of Z on European keyboards
    // left Ctrl, Shift, Alt; right Ctrl, Shift, Alt (the right Ctrl and Alt
    // send the left ones' codes)
    {"CTRL", 29, 224}, {"LEFTSHIFT", 42, 225}, {"ALT", 56, 226}, {"", 29, 228}, {"RIGHTSHIFT", 54, 229},
    {"", 56, 230},
};

// The letter keys, A to Z.
inline constexpr std::span<const KeyCode> letterKeys{keyCodes, 26};

namespace keycheck {
constexpr bool lettersInOrder() {
    for (std::size_t i = 0; i < letterKeys.size(); ++i)
        if (letterKeys[i].name.size() != 1 || letterKeys[i].name[0] != 'A' + static_cast<int>(i)) return false;
    return true;
}
// Rising usages also mean that no key appears twice.
constexpr bool usagesRise() {
    for (std::size_t i = 1; i < std::size(keyCodes); ++i)
        if (keyCodes[i].usage <= keyCodes[i - 1].usage) return false;
    return true;
}
constexpr bool codesAndNamesValid() {
    for (std::size_t i = 0; i < std::size(keyCodes); ++i) {
        if (keyCodes[i].code == 0 || keyCodes[i].code > 127) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (!keyCodes[i].name.empty() && keyCodes[i].name == keyCodes[j].name) return false;
    }
    return true;
}
}  // namespace keycheck
static_assert(keycheck::lettersInOrder(), "the table starts with the letters A to Z");
static_assert(keycheck::usagesRise(), "the table goes by rising usage, each key once");
static_assert(keycheck::codesAndNamesValid(), "scan codes are 1 to 127 and names are unique");

// The set-1 code of the key with this name (upper case), 0 for none.
constexpr uint8_t keyCodeNamed(std::string_view name) {
    if (name.empty()) return 0;
    for (const KeyCode& key : keyCodes)
        if (key.name == name) return key.code;
    return 0;
}

// The same for a name that must be in the table: a missing one does not
// compile.
consteval uint8_t scanCodeNamed(std::string_view name) {
    uint8_t code = keyCodeNamed(name);
    if (code == 0) throw "no key of that name";
    return code;
}

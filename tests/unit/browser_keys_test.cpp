// The page's KeyboardEvent.code names to set-1 scan codes.
#include <gtest/gtest.h>

#include <string>

#include "platform/browser_keys.h"

namespace {

// Checks the lookup from key names to one-byte codes from three sides: a table of expected pairs,
// a sweep over the letters for collisions, and names that must yield 0. Each test calls the same
// function and keeps no state between calls, so order does not matter. Zero doubles as "no key",
// so no real key may map to it.
TEST(BrowserKeys, KeysOfTheGameGetTheirSetOneCodes) {
    struct Case {
        const char* code;
        // Codes need not be unique: Enter and NumpadEnter share 28, ArrowUp and Numpad8 share 72,
        // and left and right Control share 29.
        uint8_t setOne;
    };
    const Case cases[] = {
        {"KeyA", 30},        {"KeyW", 17},       {"KeyS", 31},       {"KeyD", 32},      {"KeyP", 25},
        {"KeyQ", 16},        {"KeyM", 50},       {"KeyZ", 44},       {"KeyY", 21},      {"Digit1", 2},
        {"Digit0", 11},      {"Escape", 1},      {"Backspace", 14},  {"Tab", 15},       {"Enter", 28},
        {"NumpadEnter", 28}, {"Space", 57},      {"ArrowUp", 72},    {"ArrowLeft", 75}, {"ArrowRight", 77},
        {"ArrowDown", 80},   {"Numpad8", 72},    {"Numpad4", 75},    {"Numpad6", 77},   {"Numpad2", 80},
        {"F1", 59},          {"F12", 88},        {"Minus", 12},      {"Quote", 40},     {"Backslash", 43},
        {"IntlBackslash", 86}, {"ShiftLeft", 42}, {"ShiftRight", 54}, {"ControlLeft", 29},
        {"ControlRight", 29}, {"AltLeft", 56},   {"AltRight", 56},
    };
    for (const Case& c : cases) EXPECT_EQ(setOneCodeForKeyCode(c.code), c.setOne) << c.code;
}

TEST(BrowserKeys, EveryLetterHasADistinctCode) {
    bool seen[128] = {};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name = std::string("Key") + letter;
        uint8_t code = setOneCodeForKeyCode(name);
        ASSERT_GT(code, 0) << name;
        // This must stay an ASSERT ahead of the array access: a code of 128 or more would index
        // past the end of seen.
        ASSERT_LT(code, 128) << name;
        EXPECT_FALSE(seen[code]) << name;
        seen[code] = true;
    }
}

// Matching is exact over the whole name. "Key" and "KeyAA" rule out a shortcut that takes the
// prefix and reads one letter after it, and "ArrowUp " rules out trimming spaces.
TEST(BrowserKeys, UnknownAndSilentKeysDeliverNothing) {
    // Names the table lacks, names in the wrong case, and keys the game never hears.
    for (const char* code : {"", "Unidentified", "keya", "KEYA", "Key", "KeyAA", "ArrowUp ", "Fn", "MetaLeft",
                             "PrintScreen", "Pause", "AudioVolumeUp"})
        EXPECT_EQ(setOneCodeForKeyCode(code), 0) << '"' << code << '"';
}

}  // namespace

// Physical keys of the window (SDL scancode numbers) to set-1 scan codes.
#include <gtest/gtest.h>

#include "platform/keymap.h"

namespace {

// Checks the table that turns SDL scancode numbers into set-1 press codes: chosen keys against
// their known codes, the letters for codes of their own, and numbers without a key for 0.
// Different keys may share a code, as Enter and keypad Enter both give 28.
TEST(KeyMap, KeysOfTheGameGetTheirSetOneCodes) {
    struct Case {
        int scancode;
        uint8_t code;
        const char* key;
    };
    const Case cases[] = {
        {4, 30, "A"},        {26, 17, "W"},       {22, 31, "S"},      {7, 32, "D"},        {19, 25, "P"},
        {20, 16, "Q"},       {16, 50, "M"},       {29, 44, "Z"},      {27, 45, "X"},       {17, 49, "N"},
        {30, 2, "1"},        {38, 10, "9"},       {39, 11, "0"},      {41, 1, "Esc"},      {42, 14, "Backspace"},
        {43, 15, "Tab"},     {40, 28, "Enter"},   {88, 28, "keypad Enter"},                {44, 57, "Space"},
        {82, 72, "Up"},      {80, 75, "Left"},    {79, 77, "Right"},  {81, 80, "Down"},    {96, 72, "keypad 8"},
        {92, 75, "keypad 4"}, {94, 77, "keypad 6"}, {90, 80, "keypad 2"}, {58, 59, "F1"},  {67, 68, "F10"},
        {45, 12, "minus"},   {46, 13, "equals"},  {47, 26, "["},      {48, 27, "]"},       {51, 39, ";"},
        {52, 40, "'"},       {53, 41, "`"},       {225, 42, "left Shift"},                 {49, 43, "\\"},
        {54, 51, ","},       {55, 52, "."},       {56, 53, "/"},      {229, 54, "right Shift"},
        {226, 56, "left Alt"}, {57, 58, "Caps Lock"}, {224, 29, "left Ctrl"},
    };
    for (const Case& c : cases) EXPECT_EQ(setOneCodeForScancode(c.scancode), c.code) << c.key;
}

TEST(KeyMap, EveryLetterHasADistinctCode) {
    bool seen[128] = {};
    // SDL numbers the letters A to Z from 4 to 29.
    for (int sc = 4; sc <= 29; ++sc) {
        uint8_t code = setOneCodeForScancode(sc);
        ASSERT_GT(code, 0) << sc;
        // Codes stay below 128 because a release adds 128; the check also keeps the index into
        // seen within its bounds.
        ASSERT_LT(code, 128) << sc;
        EXPECT_FALSE(seen[code]) << "scancode " << sc;
        seen[code] = true;
    }
}

TEST(KeyMap, UnknownKeysDeliverNothing) {
    // SDL2 scancodes run from 0 to 511, so -1 and 512 test both sides of that range and the others
    // test gaps inside it.
    for (int sc : {-1, 0, 1, 3, 70, 72, 227, 231, 257, 511, 512, 100000}) EXPECT_EQ(setOneCodeForScancode(sc), 0) << sc;
}

}  // namespace

#include "platform/keymap.h"

namespace {

// Indexed by scancode 0 to 100 (letters, digits, the main block, function
// keys, the navigation block and the keypad).
constexpr uint8_t lowCodes[101] = {
    0,  0,  0,  0,                                             // 0-3: none
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,        // 4-16: A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,        // 17-29: N to Z
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11,                    // 30-39: 1 to 9, 0
    28, 1,  14, 15, 57,                                        // 40-44: Enter, Esc, Backspace, Tab, Space
    12, 13, 26, 27, 43, 43, 39, 40, 41, 51, 52, 53,            // 45-56: - = [ ] \ # ; ' ` , . /
    58,                                                        // 57: Caps Lock
    59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88,            // 58-69: F1 to F12
    0,  70, 0,                                                 // 70-72: Print Screen, Scroll Lock, Pause
    82, 71, 73, 83, 79, 81,                                    // 73-78: Insert, Home, Page Up, Delete, End, Page Down
    77, 75, 80, 72,                                            // 79-82: Right, Left, Down, Up
    69, 53, 55, 74, 78, 28,                                    // 83-88: Num Lock, keypad / * - + Enter
    79, 80, 81, 75, 76, 77, 71, 72, 73, 82, 83,                // 89-99: keypad 1 to 9, 0, .
    86,                                                        // 100: the key left of Z on European keyboards
};

}  // namespace

uint8_t setOneCodeForScancode(int sdlScancode) {
    if (sdlScancode >= 0 && sdlScancode < static_cast<int>(sizeof lowCodes)) return lowCodes[sdlScancode];
    switch (sdlScancode) {
        case 224: return 29;  // left Ctrl
        case 225: return 42;  // left Shift
        case 226: return 56;  // left Alt
        case 228: return 29;  // right Ctrl shares the entry of the left one
        case 229: return 54;  // right Shift
        case 230: return 56;  // right Alt likewise
        default: return 0;
    }
}

// Physical keys of the browser backend: the KeyboardEvent.code names of a
// page's key events to the USB HID usage numbers that the window backend's
// table (keymap.h) turns into set-1 scan codes. Kept free of the browser so
// it builds and tests everywhere.
#pragma once

#include <cstdint>
#include <string_view>

// The HID usage number of a key by its code name ("KeyA" -> 4), or 0 for a
// name the table does not know.
int usageForKeyCode(std::string_view code);

// The set-1 code of a key by its code name, or 0 for a key the game never
// hears.
uint8_t setOneCodeForKeyCode(std::string_view code);

// The code name of the key that sends a set-1 code, the main block's key
// where two share it ("ArrowUp" for 72, not "Numpad8"); empty for none.
std::string_view keyCodeForSetOneCode(uint8_t code);

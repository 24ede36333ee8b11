// Physical keys of the window backend (SDL scancodes, which are the USB HID
// usage numbers) to the PC keyboard's set-1 scan codes, from the key table
// (common/key_codes.h). Kept free of SDL so it builds and tests everywhere.
#pragma once

#include <cstdint>

// The set-1 code of a key, or 0 for a key the game never hears.
uint8_t setOneCodeForScancode(int sdlScancode);

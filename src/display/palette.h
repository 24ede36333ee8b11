// The 256-entry palette (red, green, blue, each 0 to 63), kept by the display
// layer; every change shows on the display without any further call.
#pragma once

#include <cstdint>

extern uint8_t palette[768];

struct DacEntry {
    uint8_t r, g, b;
};

void setDacEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
DacEntry getDacEntry(uint8_t index);
// All 256 entries at once, from 768 bytes already in the 0-63 range.
void setWholePalette(const uint8_t* entries);

// Fades every entry one step per pass toward black, 5 ms per pass, until a
// pass changes nothing; then clears the screen.
void fadeToBlack();
// One pass of the fade: lowers every non-zero component by one, then waits
// 5 ms. Returns how many components it lowered.
int fadePass();

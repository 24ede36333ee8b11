// Test hooks of the window backend (only in builds with SDL). They feed the
// backend's own event queue, so the events take the same road as real ones.
#pragma once

#include <cstdint>

bool sdlWindowShown();
bool sdlIsFullscreen();
// Pushes a key event with an SDL scancode (the USB HID usage number).
void sdlInjectKey(int scancode, bool down, bool repeat = false, bool alt = false);
void sdlInjectFocusLoss();
void sdlInjectQuit();
uint64_t sdlPresentCount();

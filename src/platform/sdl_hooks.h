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
// Opens the sound device now if it waits for the first picture, and waits
// until the opening has ended; returns whether a device is open.
bool sdlOpenSoundNow();

// F12 writes its screenshot into this folder (empty: the current directory).
void sdlSetScreenshotFolder(const char* folder);

// Virtual gamepads with a game controller's layout (SDL's virtual joysticks).
// Buttons and axes by SDL's game-controller numbers.
namespace padButton {
inline constexpr int south = 0, east = 1, start = 6, dpadUp = 11, dpadDown = 12, dpadLeft = 13, dpadRight = 14;
}
namespace padAxis {
inline constexpr int leftX = 0, leftY = 1;
}
// Plugs in a virtual pad; returns its handle, or -1 when SDL cannot make one.
int sdlAttachVirtualPad();
// The new values arrive as controller events at the next poll.
void sdlSetVirtualPadButton(int pad, int button, bool down);
void sdlSetVirtualPadAxis(int pad, int axis, int value);
void sdlDetachVirtualPad(int pad);
// The player (1 or 2) whose pad the virtual pad is, 0 for none.
int sdlPlayerOfVirtualPad(int pad);

// The key-state table: for every set-1 scan code, 1 while the key is down.
// Written by the keyboard layer from the platform's key events, read by
// polling everywhere else.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/key_codes.h"

extern std::atomic<uint8_t> keyState[128];
// The byte most recently received: code on a press, code + 128 on a release.
// Starts as the release of Enter, as if the Enter that started the game had
// just been let go.
extern std::atomic<uint8_t> lastKeyboardByte;

// The keys the game reads by name, from the key table.
namespace scan {
inline constexpr uint8_t esc = scanCodeNamed("ESC"), backspace = scanCodeNamed("BACKSPACE"),
                         tab = scanCodeNamed("TAB"), enter = scanCodeNamed("ENTER"), space = scanCodeNamed("SPACE"),
                         up = scanCodeNamed("UP"), left = scanCodeNamed("LEFT"), right = scanCodeNamed("RIGHT"),
                         down = scanCodeNamed("DOWN"), w = scanCodeNamed("W"), a = scanCodeNamed("A"),
                         s = scanCodeNamed("S"), d = scanCodeNamed("D"), p = scanCodeNamed("P"),
                         f1 = scanCodeNamed("F1");
}

inline bool keyDown(uint8_t code) { return keyState[code & 0x7F].load(std::memory_order_relaxed) == 1; }

// Every press (a key going down) is latched until a screen takes it, so a
// screen that reads the keys once a frame, or once after a wait, still sees
// a tap that went down and up again in between (an on-screen keyboard, a
// remote desktop or a quick finger sends exactly that).
// Whether the key went down since its press was last taken; takes it.
bool takeKeyPress(uint8_t code);
// Drops every latched press: a screen starts with the presses made on it.
void forgetKeyPresses();

// Handles one keyboard byte as the interrupt handler would.
void handleKeyboardByte(uint8_t byte);

void installKeyboard();
void removeKeyboard();
// Returns as soon as Esc, Space or Enter is down (at once if one already is).
void waitForConfirmKey();
// Returns once a release has been followed by a press.
void waitForFreshKeyPress();

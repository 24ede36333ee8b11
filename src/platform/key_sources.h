// Keys of the key-state table held by several sources at once: the keyboard
// and the gamepads of the two players. Each source counts the keys it holds;
// a key is let go in the table only when no pad holds it any more, so a pad
// and the keyboard (or two pads) pressing the same key do not cut each other
// off. With no pad in use, keyboard presses and releases pass through
// exactly as they come.
//
// What a pad's controls mean depends on where the game is:
//   in a match      directions: its player's steering keys (player 1 the
//                   arrows, player 2 W A S D); south button: the catch key
//                   (P, Tab); Start: Esc (the pause menu)
//   other screens   directions: the arrows; south button: Enter; east
//                   button and Start: Esc
// A control held while the game goes into or out of a match gives nothing
// until it is let go and pressed again, so a catch button held into the
// pause menu does not choose an item, and player 2's pad never types letters
// into a name or steers the menus with W A S D.
// Free of SDL: the window backend feeds it (sdl_pads.cpp).
#pragma once

#include <cstdint>

inline constexpr int keyboardSource = 0;  // the pads are sources 1 and 2, by player

// A source presses or lets go a key (set-1 code).
void sourcePressKey(int source, uint8_t code);
void sourceReleaseKey(int source, uint8_t code);

// The controls of one pad the game uses: the directions (D-pad or left
// stick), the south (A), east (B) and Start buttons.
struct PadControls {
    bool up = false, down = false, left = false, right = false;
    bool south = false, east = false, start = false;
};

// The key codes that the pad of player 1 or 2 holds with these controls, in a
// match or on the other screens, each once. Returns how many (at most 7).
int padKeyCodes(int player, const PadControls& controls, bool inMatch, uint8_t codes[7]);

// The pad of player 1 or 2 has these controls down now.
void padSetControls(int player, const PadControls& controls);
// Lets go every key of the pad (unplugged, or the window lost the focus); its
// controls count as up until they are pressed again.
void padReleaseAll(int player);
// The game goes into (true) or out of (false) a match.
void padsSetMatchRunning(bool running);
// No pad and no key held, out of a match (a fresh start of the backend).
void resetKeySources();

// Additions to the original game's look, each off unless the player turns it
// on, so that the picture stays the original's by default.
#pragma once

struct Extras {
    // While a paddle is outside the picture, a small arrow in its colour at
    // the top or bottom edge, at the paddle's column.
    bool arrows = false;
    // The same arrow for a person playing against the computer, on that
    // person's side only (with NUOLET off too), and at the first kick-off
    // "SINÄ" by that paddle for a moment.
    bool arrowsAgainstComputer = true;
};

inline Extras extras;

// What the parts of one frame of the rules share while the frame runs. Only
// the rules' own files include this header.
#pragma once

#include "rules/match_state.h"

struct Frame {
    MatchWorld& world;
    const FrameInput& input;
    FrameReport report;
    bool released[3];  // the player let go of a carried ball this frame
};

inline bool actionHeld(const Frame& f, int player, uint8_t bit) { return (f.input.actions[player] & bit) != 0; }

// Adds an event to the frame's report.
void report(Frame& f, MatchEventKind kind, int player, int value);
// The larger of the ball's two speed components.
int ballSpeed(const BallState& ball);

// Catching in random order, then the contacts in random order.
void contactPhase(Frame& f);

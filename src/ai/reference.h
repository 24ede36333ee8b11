// Two simple players, used to measure the computer player against and, the
// driver, as the computer's guess of what the other side will do.
//
// The chaser runs its paddle at the ball by the shortest way with the catch
// held, and once it carries the ball runs straight at the other goal and
// lets go when the ball is within 120 pixels of the goal line, or after a
// second and a half.
//
// The driver never catches: it goes to a point behind the ball, on the line
// from the middle of the other goal's mouth through the ball, and once
// there runs through the ball toward that mouth, pushing it on.
#pragma once

#include <cstdint>

#include "rules/match_state.h"

struct Chaser {
    int carried = 0;  // frames it has carried the ball
};

uint8_t chaserActions(Chaser& chaser, const MatchWorld& world, int player);
uint8_t driverActions(const MatchWorld& world, int player);

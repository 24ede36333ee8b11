// Simple players to measure the computer player against, and, the chaser,
// the computer's guess of what the other side will do.
//
// The chaser runs its paddle at the ball by the shortest way with the catch
// held, and once it carries the ball runs straight at the other goal and
// lets go when the ball is within 120 pixels of the goal line, or after a
// second and a half. It sees the match as it is.
//
// The driver never catches: it goes to a point behind the ball, on the line
// from the middle of the other goal's mouth through the ball, and once
// there runs through the ball toward that mouth, pushing it on.
//
// Two models stand for people at the keys. Both play only from what the
// screen showed a moment ago, draw from a generator of their own, and know
// nothing of how the computer plays.
//
// The casual player sees the match 12 frames (a fifth of a second) late and
// changes its keys at most every 6 frames. It steers at where the ball was
// when it looked, a little ahead of it along its motion, with the catch
// held, missing that point by up to 12 pixels either way. Once it sees that
// it carries the ball it steers at the other goal's mouth, at a point up to
// 20 pixels off its middle, and lets go when the ball is within 110 pixels
// of the goal line, or after a second and a half of carrying.
//
// The good player sees 9 frames late and changes its keys at most every 4
// frames; it misses by up to 5 pixels and aims up to 8 pixels off the
// middle. Carrying, it shoots when the goal is open (the other paddle not
// between the ball and the mouth) and it is within 110 pixels of the line,
// and shoots anyway within 90 pixels or after a second and a half.
#pragma once

#include <cstdint>

#include "common/random.h"
#include "rules/match_state.h"

struct Chaser {
    int carried = 0;  // frames it has carried the ball
};

uint8_t chaserActions(Chaser& chaser, const MatchWorld& world, int player);
uint8_t driverActions(const MatchWorld& world, int player);

enum class PersonKind : uint8_t { Casual, Good };

inline constexpr int personMaxDelay = 16;

struct Person {
    PersonKind kind = PersonKind::Casual;
    uint8_t player = 1;
    Random random;
    uint32_t frame = 0;
    MatchState seen[personMaxDelay];  // what the screen showed, by frame number
    uint8_t held = 0;
    int waitFor = 0;   // frames until it may change its keys
    int carried = 0;   // frames it has seen itself carry the ball
    int aimX = 160;    // where in the mouth it aims this carry
};

void personBegin(Person& person, PersonKind kind, int player, uint32_t seed);
uint8_t personActions(Person& person, const MatchWorld& world);

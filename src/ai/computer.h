// The computer player: one more source of frame inputs. Each frame it looks
// at the match world as the screen shows it (positions, speeds, heights,
// score and clock), a little late as a person sees it, and decides the five
// actions of its side. It thinks ahead by running copies of the world
// through matchFrame; every copy draws from the computer's own generator,
// never from the match's, so it cannot know a random draw before it happens.
#pragma once

#include <cstdint>

#include "common/random.h"
#include "rules/match_state.h"

enum class ComputerLevel : uint8_t { Easy = 1, Normal = 2, Hard = 3 };

inline constexpr int computerMaxDelay = 16;

struct ComputerPlayer {
    uint8_t player = 2;  // 1 top, 2 bottom
    ComputerLevel level = ComputerLevel::Normal;
    Random random;       // its own draws: mistakes and the copies it runs
    uint32_t frame = 0;  // frames seen since the kick-off of this match
    // What it saw and did in the last frames, oldest first by frame number.
    MatchWorld seen[computerMaxDelay];
    uint8_t did[computerMaxDelay] = {};
    uint8_t held = 0;        // the actions it holds now
    int thinkIn = 0;         // frames until it decides again
    int carried = 0;         // frames it has carried the ball
    int releaseIn = -1;      // a shot decided: frames until the catch is let go
    uint8_t releaseDirection = 0;
    int16_t aimX = 160;      // where in front of the goal it carries the ball
};

// A computer player for player 1 or 2 at the level; seed starts its generator.
void computerBegin(ComputerPlayer& computer, int player, ComputerLevel level, uint32_t seed);
// The actions for the coming frame, from the world as it is before it.
uint8_t computerActions(ComputerPlayer& computer, const MatchWorld& world);
// The paddle (1 to 16) the computer takes in the shop at its level.
int computerPaddleChoice(ComputerLevel level);

// The texts of the levels: "HELPPO", "NORMAALI", "VAIKEA" (CP437).
const char* computerLevelName(ComputerLevel level);

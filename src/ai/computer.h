// The computer player: one more source of frame inputs. It plays as a
// person does, from what the screen showed a moment ago: each frame it
// notes the match world, but it looks only at the one from `delay` frames
// before (12 at HELPPO, 9 at NORMAALI, 6 at VAIKEA), runs that on with its
// own model to guess the present, and changes its five actions at most every
// 8 frames (10 at HELPPO). It thinks ahead by running copies of the world
// through matchFrame, spread over the frames before each change; every copy
// draws from the computer's own generator, never from the match's, so it
// cannot know a random draw before it happens.
//
// The levels are points on one scale of strength (1 HELPPO, 2 NORMAALI, 3
// VAIKEA): the lower, the later it sees and takes in a kick-off, the more
// its aim wanders, the more it misjudges which plan plays out best, the
// more of its shots miss wide, and the sooner it shoots when pressed; at
// the top it guards close up to the ball. SOPIVA starts at 2 and moves along
// the scale, slowly, by the score and by where the play goes, as far down as
// 0 and up to 3. Ahead on the score it plays for time, keeping the ball and
// guarding its goal: NORMAALI soonest, SOPIVA from one goal up and, level,
// for a while before it goes for goal.
#pragma once

#include <cstdint>

#include "common/random.h"
#include "rules/match_state.h"

enum class ComputerLevel : uint8_t { Easy = 1, Normal = 2, Hard = 3, Suitable = 4 };

inline constexpr int computerMemory = 32;  // frames of the match it keeps in mind
inline constexpr int computerMaxPlans = 40;
// Its thinking is counted in frames simulated in copies of the world: one
// frame's call simulates at most this many (about 30 us of thread time on a
// quiet machine, two or three times that on a crowded one), whatever the
// plans, the level or the moment of the match.
inline constexpr int computerFrameBudget = 160;

// What one call of computerActions did: its work, for measuring.
struct ComputerWork {
    uint16_t frames = 0;    // frames simulated in copies of the world
    uint8_t plans = 0;      // plans weighed
    uint8_t began = 0;      // 1 if it began to think out a change (and guessed the world then)
    uint8_t decided = 0;    // 1 if a change of its keys took effect
    uint8_t unweighed = 0;  // plans the budget left unweighed when it decided
    uint8_t overBound = 0;  // plans that simulated more frames than the budget allowed them
};

struct ComputerPlayer {
    uint8_t player = 2;  // 1 top, 2 bottom
    ComputerLevel level = ComputerLevel::Normal;
    Random random;       // its own draws: mistakes and the copies it runs
    uint32_t frame = 0;  // frames seen since the kick-off of this match
    double strength = 2; // on the levels' scale; SOPIVA moves it
    // What it saw and did in the last frames, by frame number, and what the
    // match is played with.
    MatchState seen[computerMemory];
    MatchSetup setup;
    uint8_t did[computerMemory] = {};
    uint8_t held = 0;       // the actions it holds now
    uint32_t changeAt = 0;  // the frame its next decision takes effect
    // The decision being thought out for frame changeAt.
    bool thinking = false;
    bool carrying = false;  // whether it believes it carries the ball then
    MatchWorld guess;       // the world it expects at changeAt
    int planCount = 0, planDone = 0;
    uint8_t planKeys[computerMaxPlans] = {};
    uint8_t planSteps[computerMaxPlans] = {};  // carrying: frames before the shot
    uint8_t planThen[computerMaxPlans] = {};   // not carrying: what follows
    int planValue[computerMaxPlans] = {};
    int carried = 0;     // frames it has seen itself carry the ball
    int16_t aimNoise = 0;  // how far off its aim it carries the ball this time
    bool goalSeen = false; // the last frame it saw was after a goal
    int sinceKickOff = 0;  // frames since the last kick-off it saw
    int otherStill = 0;  // frames it has seen the other paddle stand still
    int lead = 0;        // the score as it last saw it, its goals minus the other's
    ComputerWork work;   // what the last call did
};

// A computer player for player 1 or 2 at the level; seed starts its
// generator (the caller draws it from a source of its own, never from the
// match's seeds).
void computerBegin(ComputerPlayer& computer, int player, ComputerLevel level, uint32_t seed);
// The actions for the coming frame; the world as it is before that frame is
// noted, and only what it was `delay` frames ago is looked at.
uint8_t computerActions(ComputerPlayer& computer, const MatchWorld& world);
// How many frames late it sees the match now.
int computerDelay(const ComputerPlayer& computer);
// The paddle (1 to 16) the computer takes in the shop at its level.
int computerPaddleChoice(ComputerLevel level);

// The texts of the levels: "HELPPO", "NORMAALI", "VAIKEA", "SOPIVA" (CP437).
const char* computerLevelName(ComputerLevel level);

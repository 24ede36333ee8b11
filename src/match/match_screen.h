// Composition of a match frame on the work page. The picture keeps its own
// state, apart from the match world: restoring a saved world never rewinds
// an animation.
#pragma once

#include <cstdint>

#include "rules/match_state.h"

struct MatchScreen {
    int16_t viewOffset = 0;      // the pitch row at the top of the window
    uint8_t clockFrame = 1;      // the clock picture's animation, 1 to 8
    uint8_t flickerPosition = 0; // where the ball's flicker pattern stands, 0 to 50
    // Beside the game's picture: the arrow to a side's paddle outside the
    // picture (with or without NUOLET), and the frames for which "SINÄ"
    // still marks the person's paddle (youPlayer) at the first kick-off.
    bool arrow[3] = {};
    uint8_t youPlayer = 0;
    uint16_t youFrames = 0;
};

extern uint8_t flickerPattern[51];

void makeFlickerPattern();
// Follows the frame's events: a kick-off starts the clock picture again.
void matchScreenFollow(MatchScreen& screen, const FrameReport& report);
// Pitch window from pitch row v (0 to 200), shadows, paddles, ball.
void composePitchView(const MatchWorld& world, MatchScreen& screen, int16_t v);
// The whole picture of the match world.
void drawMatchFrame(const MatchWorld& world, MatchScreen& screen);

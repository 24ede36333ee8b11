// Composition of a match frame on the work page.
#pragma once

#include <cstdint>

extern uint8_t flickerPattern[51];
extern uint8_t flickerPosition;

void makeFlickerPattern();
// Pitch window from pitch row v (0 to 200), shadows, paddles, ball.
void composePitchView(int16_t v);
// The whole picture of the current match state.
void drawMatchFrame();

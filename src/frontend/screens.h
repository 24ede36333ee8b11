// The screens of the front end.
#pragma once

#include <cstdint>
#include <functional>

// Start-up, main menu and exit sequence; never returns.
[[noreturn]] void runGame();
// The exit sequence's restoring steps without the fade, then exit code 0
// (closing the window, the end of a headless script).
[[noreturn]] void quitAtOnce();

void runPaddleShop();
void runArenaSelection();
void runOptionsMenu();
void runFinalScore();

// Shared by the shop and the arena selection.
void drawStatBar(uint8_t value, int16_t top);
// Maps W x H samples onto the work page around (cx, cy), rotated by angle
// (whole degrees) and scaled by 10 / zoom; sample(i, j) gives each colour.
void drawSpinningPreview(const std::function<uint8_t(int, int)>& sample, int w, int h, int16_t cx, int16_t cy,
                         uint8_t zoom, int angle);

// The screens of the front end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/rounding.h"
#include "common/shared_state.h"
#include "display/stores.h"

// The start-up up to the graphics mode: keyboard, defaults, flicker
// pattern, the loading line, font and sprites. A data file that failed to
// load stops the program there with its name.
void startUp();
// Start-up, main menu and exit sequence; never returns.
[[noreturn]] void runGame();
// The exit sequence's restoring steps without the fade, then exit code 0
// (closing the window, the end of a headless script).
[[noreturn]] void quitAtOnce();

// Both players in turn (a person before the computer), or only onlyPlayer
// (1 or 2). eachPass, when given, runs on every frame; when it returns false
// the screen is left at once and false returned (nothing chosen). Without
// eachPass Esc leaves the screen the same way (back to the screen before).
bool runPaddleShop(int onlyPlayer = 0, bool (*eachPass)() = nullptr);
bool runArenaSelection(bool (*eachPass)() = nullptr);
void runOptionsMenu();
void runFinalScore();
// The extras screen, reached from the main menu with F1.
void runExtrasScreen();
// Player 1's or 2's keys, chosen one by one.
void runKeysScreen(int player);
// "IHMINEN", "KONE: HELPPO", "KONE: NORMAALI", "KONE: VAIKEA" or "KONE: SOPIVA".
std::string controllerText(Controller controller);

// The main menu's line at its foot: the key to the extras screen and what
// it leads to.
// "LANGUAGE" stays English in the Finnish line: it is for those who read
// no Finnish.
inline constexpr std::string_view extrasHint = "F1: LISÄÄ - KONE, VERKKOPELI, NÄPPÄIMET, LANGUAGE"_cp437;
inline constexpr uint8_t extrasHintColour = 15;

// Text in a colour over its colour-0 shadow, one pixel right and one down.
inline void drawShadowedText(int16_t x, int16_t y, std::string_view text, uint8_t colour, Page page) {
    drawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), text, 0, page);
    drawText(x, y, text, colour, page);
}

// Shared by the shop and the arena selection.

// The zoom cycle's second half and the spin, one frame's worth: a growing
// preview shrinks its zoom by 3 down to the rest zoom 14, where the cycle
// ends; the angle turns by 10 degrees.
inline void growAndTurn(uint8_t& zoom, bool& changing, bool& growing, int& angle) {
    constexpr uint8_t restZoom = 14;
    if (growing) {
        if (zoom > restZoom) zoom = static_cast<uint8_t>(zoom - 3);
        if (zoom <= restZoom) {
            zoom = restZoom;
            changing = false;
            growing = false;
        }
    }
    angle += 10;
    if (angle > 359) angle = 0;
}

// Draws value blocks side by side on the top backdrop page: block k covers
// columns 11k to 11k + 9 and rows top to top + 12.
void drawStatBar(uint8_t value, int16_t top);

// Maps W x H samples onto the work page around (cx, cy), rotated by angle
// (whole degrees) and scaled by 10 / zoom; sample(i, j) gives each colour.
// Samples are mapped forward, rows top to bottom and each row left to right,
// so the last one to land on a pixel stays; every sample is plotted.
template <class Sample>
void drawSpinningPreview(Sample&& sample, int w, int h, int16_t cx, int16_t cy, uint8_t zoom, int angle) {
    const double s = zoom / 10.0;
    const int degree = ((angle % 360) + 360) % 360;
    const double sine = sineTable[degree];
    const double cosine = cosineTable[degree];
    const int halfW = w / 2;
    const int halfH = h / 2;
    for (int j = 0; j < h; ++j) {
        const int v = j - halfH;
        const double vSin = v * sine / s;
        const double vCos = v * cosine / s;
        for (int i = 0; i < w; ++i) {
            const int u = i - halfW;
            const int32_t x = cx + roundHalfEven(u * cosine / s - vSin);
            const int32_t y = cy + roundHalfEven(vCos + u * sine / s);
            plotWork(static_cast<int16_t>(x), static_cast<int16_t>(y), sample(i, j));
        }
    }
}

// Colour of the fading arena name once the zoom has reached zoom.
uint8_t arenaNameFadeColour(uint8_t zoom);
// Left edge of a text of the given width centred on a column: half the
// width, an exact half rounded to even, left of it.
inline int16_t centredX(int16_t column, int16_t width) {
    return static_cast<int16_t>(column - roundHalfEven(width / 2.0));
}

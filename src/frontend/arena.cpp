// The arena selection, and the stat bars the shop shares with it.
#include <string>

#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/rounding.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "display/stores.h"
#include "assets/loading.h"
#include "frontend/screens.h"
#include "rules/tables.h"
#include "platform/platform.h"

void drawStatBar(uint8_t value, int16_t top) {
    for (int k = 1; k <= value; ++k)
        for (int r = 0; r < 13; ++r)
            for (int c = 0; c < 10; ++c) {
                uint8_t colour = blockPixel(c, r);
                if (colour != 255) plotBackdrop(static_cast<int16_t>(11 * k + c), static_cast<int16_t>(top + r), colour);
            }
}

uint8_t arenaNameFadeColour(uint8_t zoom) {
    return static_cast<uint8_t>(15 - roundHalfEven((zoom - 14) / 2.0));
}

namespace {

constexpr uint8_t switchZoom = 39;

// Each arena's name stands at its own fixed column.
constexpr int16_t arenaNameX[arenaCount + 1] = {0, 120, 135, 134, 130};

// Draws text with its dark copy one pixel right and down.
void drawShadowed(int16_t x, int16_t y, std::string_view text) {
    drawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), text, 0, Page::BackdropTop);
    drawText(x, y, text, 15, Page::BackdropTop);
}

// Wipes the still picture and draws the texts and bars of the chosen arena.
void buildArenaStill() {
    copyPage(Page::BackdropBottom, Page::BackdropTop);
    std::string number = std::string("KENTTÄ "_cp437) + std::to_string(chosenArena) + "/4";
    drawShadowed(1, 1, number);
    drawText(120, 2, "BRUMMELIKASTO"_cp437, 0, Page::BackdropTop);
    drawText(120, 1, "BRUMMELIKASTO"_cp437, 47, Page::BackdropTop);
    drawShadowed(arenaNameX[chosenArena], 20, arenaName(chosenArena));
    drawShadowed(10, 65, "LIUKKAUS"_cp437);
    drawShadowed(10, 95, "PALLON VIERIMINEN"_cp437);
    drawShadowed(10, 125, "SEINIEN KIMMOISUUS"_cp437);
    drawShadowed(10, 155, "LAUKAUKSEN ONNISTUMINEN"_cp437);
    ArenaStats stats = arenaStats(chosenArena);
    drawStatBar(stats.slickness, 77);
    drawStatBar(stats.ballRolling, 107);
    drawStatBar(stats.wallBounce, 137);
    drawStatBar(stats.shotAccuracy, 167);
    drawText(1, 190, "VAIHDA KENTTÄÄ NUOLINÄPPÄIMILLÄ VASEN-OIKEA"_cp437, 15, Page::BackdropTop);
}

}  // namespace

bool runArenaSelection(bool (*eachPass)()) {
    loadPictureOrStop("kauppa.pcx", Page::BackdropTop);
    loadPictureOrStop("kauppa.pcx", Page::BackdropBottom);
    int asked = 1;
    chosenArena = 1;
    int angle = 0;
    uint8_t zoom = 14;  // at rest
    bool changing = false;
    bool growing = false;
    buildArenaStill();
    platformTouchScreen(TouchScreen::Browse);
    forgetKeyPresses();

    for (;;) {
        if (changing && !growing) {
            if (zoom < switchZoom) {
                zoom = static_cast<uint8_t>(zoom + 3);
                drawText(arenaNameX[chosenArena], 20, arenaName(chosenArena), arenaNameFadeColour(zoom),
                         Page::BackdropTop);
            }
            if (zoom >= switchZoom) {
                chosenArena = static_cast<uint8_t>(asked);
                growing = true;
                buildArenaStill();
            }
        }
        growAndTurn(zoom, changing, growing, angle);

        copyPage(Page::BackdropTop, Page::Work);
        const int arena = chosenArena;
        drawSpinningPreview([arena](int i, int j) { return spriteBank[thumbnailOffset(arena, i, j)]; }, 70, 90, 180,
                            100, zoom, angle);
        copyPage(Page::Work, Page::Screen);
        platformPaceFrame();
        if (eachPass && !eachPass()) return false;

        // Each key as it is now, or pressed and let go since the last frame.
        const bool enterPressed = takeKeyPress(scan::enter), leftPressed = takeKeyPress(scan::left),
                   rightPressed = takeKeyPress(scan::right);
        const bool enter = enterPressed || keyDown(scan::enter);
        const bool left = leftPressed || keyDown(scan::left);
        const bool right = rightPressed || keyDown(scan::right);
        if (enter) return true;
        // Esc goes back to the shop (between two machines only the other
        // side's leaving ends the screen).
        if (!eachPass && takeKeyPress(scan::esc)) return false;
        if (left && !changing && asked >= 2) {
            --asked;
            changing = true;
        }
        if (right && !changing && asked < arenaCount) {
            ++asked;
            changing = true;
        }
    }
}

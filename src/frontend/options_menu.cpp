// The options menu, the sprite options menu and the entry of the players' names.
#include <string>

#include "assets/font.h"
#include "common/cp437.h"
#include "common/language.h"
#include "common/key_codes.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "assets/loading.h"
#include "frontend/kept_settings.h"
#include "frontend/screens.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t nameLimit = 8;

// "KYLLÄ" in colour 47 for a flag that is on, "EI" in colour 8 otherwise,
// centred on column at row y of the screen.
void drawFlagValue(uint8_t flag, int16_t column, int16_t y) {
    std::string_view text = flag == 1 ? "KYLLÄ"_cp437 : "EI"_cp437;
    uint8_t colour = flag == 1 ? 47 : 8;
    drawText(centredX(column, textWidth(text)), y, text, colour, Page::Screen);
}

void toggle(uint8_t& flag) {
    flag = flag == 1 ? 0 : 1;
    keepOptionsAndNames();
}

void fillScreen(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    for (int16_t y = y1; y <= y2; ++y)
        for (int16_t x = x1; x <= x2; ++x) plotScreen(x, y, colour);
}

void drawEditedName(const std::string& text) {
    std::string shown = text + "_";
    drawText(centredX(159, textWidth(shown)), 160, shown, 15, Page::Screen);
}

void runSpriteOptionsMenu() {
    for (;;) {
        loadPictureOrStop("kauppa.pcx", Page::Screen);
        drawFlagValue(options.showClock, 70, 82);
        drawFlagValue(options.showReferee, 70, 92);
        drawFlagValue(options.showPaddles, 70, 102);
        uint8_t item = runMenu(100, 80, "KELLO"_cp437, "TUOMARI"_cp437, "MAILAT"_cp437, "POIS"_cp437, "", 0, 4);
        if (item >= 4) return;
        if (item == 1) toggle(options.showClock);
        if (item == 2) toggle(options.showReferee);
        if (item == 3) toggle(options.showPaddles);
    }
}

// Both names in turn, drawn over the options screen; there is no way out
// without accepting both.
void runNameEntry() {
    for (int player = 1; player <= 2; ++player) {
        platformWait(500);
        // The game's own name is edited on as the player reads it.
        std::string text = playerName[player];
        if (text == "PELAAJA1" || text == "PELAAJA2") {
            std::string scratch;
            text = std::string(inLanguage(text, scratch));
        }
        bool changed = false;
        fillScreen(125, 139, 193, 150, 19);
        drawText(135, 141, player == 1 ? "PELAAJA1"_cp437 : "PELAAJA2"_cp437, 15, Page::Screen);
        fillScreen(130, 159, 188, 170, 19);
        drawEditedName(text);
        platformTouchScreen(TouchScreen::NameEntry);
        for (;;) {
            platformPoll();
            if (!changed) {
                // Every letter down adds itself, in the order of the key table.
                for (const KeyCode& key : letterKeys)
                    if (keyDown(key.code)) {
                        text += key.name;
                        changed = true;
                    }
                if (keyDown(scan::backspace)) {
                    if (!text.empty()) text.pop_back();
                    changed = true;
                }
            }
            if (text.size() > nameLimit) text.resize(nameLimit);
            if (changed) {
                fillScreen(125, 159, 193, 170, 19);
                drawEditedName(text);
                changed = false;
                platformWait(250);
            }
            if (keyDown(scan::enter)) {
                playerName[player] = text;
                keepOptionsAndNames();
                break;
            }
        }
    }
}

}  // namespace

void runOptionsMenu() {
    for (;;) {
        loadPictureOrStop("kauppa.pcx", Page::Screen);
        drawFlagValue(options.showShadows, 40, 52);
        drawFlagValue(options.goalKick, 40, 62);
        uint8_t item = runMenu(70, 50, "VARJOT"_cp437, "MAALIPOTKU"_cp437, "SPRITET..."_cp437, "NIMET..."_cp437,
                               "POIS"_cp437, 0, 5);
        switch (item) {
            case 1: toggle(options.showShadows); break;
            case 2: toggle(options.goalKick); break;
            case 3: runSpriteOptionsMenu(); break;
            case 4: runNameEntry(); break;
            default:
                fadeToBlack();
                return;
        }
    }
}

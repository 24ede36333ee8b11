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

// The keys of name entry, each press counted once however quick; a held
// letter or Backspace repeats about four times a second after a moment.
constexpr uint64_t nameFirstRepeatMs = 400, nameRepeatMs = 250;

// The line under the name that tells how to accept and how to leave.
void drawNameEntryHint() {
    const std::string_view hint = "ENTER: HYVÄKSY   ESC: PERU"_cp437;
    const int16_t w = textWidth(hint);
    const int16_t x = centredX(159, w);
    fillScreen(static_cast<int16_t>(x - 5), 178, static_cast<int16_t>(x + w + 4), 189, 19);
    drawText(x, 180, hint, 15, Page::Screen);
}

// Both names in turn, drawn over the options screen. Enter accepts the
// name shown; Esc leaves at once, the name being edited as it was.
void runNameEntry() {
    for (int player = 1; player <= 2; ++player) {
        // The game's own name is edited on as the player reads it.
        std::string text = playerName[player];
        if (text == "PELAAJA1" || text == "PELAAJA2") {
            std::string scratch;
            text = std::string(inLanguage(text, scratch));
        }
        fillScreen(125, 139, 193, 150, 19);
        drawText(135, 141, player == 1 ? "PELAAJA1"_cp437 : "PELAAJA2"_cp437, 15, Page::Screen);
        fillScreen(130, 159, 188, 170, 19);
        drawEditedName(text);
        drawNameEntryHint();
        platformTouchScreen(TouchScreen::NameEntry);
        // An Enter still held from the last name or the menu accepts nothing.
        forgetKeyPresses();
        uint8_t held = 0;  // the key that repeats while held
        uint64_t nextRepeat = 0;
        for (;;) {
            platformPoll();
            const uint64_t now = platformElapsedMs();
            bool changed = false;
            auto apply = [&text](uint8_t code) {
                if (code == scan::backspace) {
                    if (!text.empty()) text.pop_back();
                    return;
                }
                for (const KeyCode& key : letterKeys)
                    if (key.code == code) text += key.name;
            };
            // Fresh presses in the order of the key table, Backspace last.
            for (const KeyCode& key : letterKeys)
                if (takeKeyPress(key.code)) {
                    apply(key.code);
                    held = key.code;
                    changed = true;
                }
            if (takeKeyPress(scan::backspace)) {
                apply(scan::backspace);
                held = scan::backspace;
                changed = true;
            }
            if (changed) {
                nextRepeat = now + nameFirstRepeatMs;
            } else if (held != 0 && !keyDown(held)) {
                held = 0;
            } else if (held != 0 && now >= nextRepeat) {
                apply(held);
                nextRepeat = now + nameRepeatMs;
                changed = true;
            }
            if (text.size() > nameLimit) text.resize(nameLimit);
            if (changed) {
                fillScreen(125, 159, 193, 170, 19);
                drawEditedName(text);
            }
            if (takeKeyPress(scan::esc)) return;
            if (takeKeyPress(scan::enter)) {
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

// A player's keys: the five match actions and the pause key, each with the
// key that plays it, chosen one at a time by pressing the key. Below them
// the keys the keyboard reports as held, live, so that two players can find
// out at once whether their keyboard drops a key in some combination.
#include <iterator>
#include <string>
#include <string_view>

#include "assets/font.h"
#include "common/cp437.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/kept_settings.h"
#include "assets/loading.h"
#include "frontend/screens.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

constexpr int16_t keysMenuX = 20, keysMenuY = 40;
constexpr int16_t keysValueColumn = 245;
constexpr int16_t heldY = 150;

enum Row : uint8_t { Up = 1, Down, Left, Right, Grab, Pause, Defaults, Back };
constexpr int actionRows = 6;

uint8_t& keyOf(PlayerKeys& keys, int row) {
    switch (row) {
        case Up: return keys.up;
        case Down: return keys.down;
        case Left: return keys.left;
        case Right: return keys.right;
        case Grab: return keys.grab;
        default: return keys.pause;
    }
}

// The picture back over a strip of the screen (a copy of it is kept on the
// top backdrop page).
void restore(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    for (int16_t y = y1; y <= y2; ++y)
        for (int16_t x = x1; x <= x2; ++x) plotScreen(x, y, backdropTop[y * pageWidth + x]);
}

// The value of a row, centred on the value column, over a cleared strip.
void drawValue(int row, std::string_view text, uint8_t colour) {
    const auto y = static_cast<int16_t>(keysMenuY + 2 + 10 * (row - 1));
    restore(180, y, 319, static_cast<int16_t>(y + 8));
    drawText(centredX(keysValueColumn, textWidth(text)), y, text, colour, Page::Screen);
}

// The keys held now, by name, on the line below the menu; redrawn only
// when they change.
std::string shownHeld;

void drawHeldKeys() {
    std::string held;
    for (uint8_t code = 1; code < 128; ++code)
        if (keyDown(code)) {
            const std::string name = keyFileName(code);
            if (name.empty() || held.size() + name.size() > 48) continue;
            held += (held.empty() ? "" : " ") + name;
        }
    if (held == shownHeld) return;
    shownHeld = held;
    restore(0, heldY + 10, 319, heldY + 19);
    drawText(centredX(159, textWidth(held)), heldY + 11, held, 15, Page::Screen);
    platformPresent();
}

// Waits for a fresh press of a key; 0 when Esc was pressed (the wait is
// left), the key's code otherwise. A key already down when the wait began
// counts once it has been let go and pressed again.
uint8_t waitForKeyToBind() {
    bool wasDown[128];
    for (uint8_t code = 0; code < 128; ++code) wasDown[code] = keyDown(code);
    for (;;) {
        platformPoll();
        drawHeldKeys();
        for (uint8_t code = 1; code < 128; ++code) {
            const bool down = keyDown(code);
            if (down && !wasDown[code]) return code == scan::esc ? 0 : code;
            wasDown[code] = down;
        }
    }
}

// Whether the key already plays another action of either player, or is M,
// which mutes the sound during a match.
bool taken(uint8_t code, int player, int row) {
    if (code == scanCodeNamed("M")) return true;
    for (int p = 1; p <= 2; ++p)
        for (int r = Up; r <= Pause; ++r) {
            if (p == player && r == row) continue;
            if (keyOf(playerKeys[p], r) == code) return true;
        }
    return false;
}

void drawScreen(int player) {
    loadPictureOrStop("kauppa.pcx", Page::BackdropTop);
    loadPictureOrStop("kauppa.pcx", Page::Screen);
    const std::string title = std::string("NÄPPÄIMET: PELAAJA "_cp437) + std::to_string(player);
    drawShadowedText(centredX(159, textWidth(title)), 20, title, 47, Page::Screen);
    for (int row = Up; row <= Pause; ++row) drawValue(row, keyFileName(keyOf(playerKeys[player], row)), 15);
    drawShadowedText(centredX(159, textWidth("PAINETUT NÄPPÄIMET"_cp437)), heldY, "PAINETUT NÄPPÄIMET"_cp437, 8, Page::Screen);
    shownHeld = "-";
    drawHeldKeys();
}

}  // namespace

void runKeysScreen(int player) {
    const std::string_view rows[] = {"YLÖS"_cp437, "ALAS", "VASEN", "OIKEA", "KOPPI", "TAUKO", "OLETUKSET", "POIS"};
    menuSelection = 1;
    drawScreen(player);
    for (;;) {
        const uint8_t row = runMenuOf(keysMenuX, keysMenuY, rows, static_cast<int>(std::size(rows)), 0, Back, 0, drawHeldKeys,
                                    true);
        if (row >= 1 && row <= actionRows) {
            drawValue(row, "PAINA NÄPPÄINTÄ"_cp437, 47);
            // By touch nothing but a way back: a tap on the menu's VALITSE
            // would bind Enter.
            platformTouchScreen(TouchScreen::KeyToBind);
            const uint8_t code = waitForKeyToBind();
            if (code != 0 && taken(code, player, row)) {
                drawValue(row, "VARATTU!"_cp437, 47);
                platformWait(1000);
            } else if (code != 0) {
                keyOf(playerKeys[player], row) = code;
                keepKeys();
            }
            drawValue(row, keyFileName(keyOf(playerKeys[player], row)), 15);
            continue;
        }
        if (row == Defaults) {
            playerKeys[player] = originalKeys(player);
            keepKeys();
            drawScreen(player);
            continue;
        }
        fadeToBlack();
        return;
    }
}

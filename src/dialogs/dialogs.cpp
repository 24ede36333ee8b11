// Bevelled panels, the message box and the menus, drawn straight onto the
// screen over whatever it shows. Nothing behind them is saved.
#include "dialogs/dialogs.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "assets/font.h"
#include "audio/mixer.h"
#include "common/language.h"
#include "common/random.h"
#include "common/rounding.h"
#include "input/keyboard.h"
#include "display/stores.h"
#include "platform/platform.h"

uint8_t menuSelection = 0;

namespace {

constexpr uint8_t fillColour = 12;
constexpr uint8_t innerLight = 14, innerDark = 8;
constexpr uint8_t outerLight = 248, outerDark = 0;
constexpr uint8_t itemColour = 248;

// Width assumed for a first character that the message box table lacks.
constexpr int unknownFirstWidth = 5;

// The menus' soft tick, noted in the headless event log as "- menu WHAT".
void menuTick(Effect effect, const char* what) {
    soundPlay(effect);
    if (platformLoggingEvents()) platformLogEvent(std::string("- menu ") + what);
}

void plot(int x, int y, uint8_t colour) {
    if (x < 0 || x >= pageWidth || y < 0 || y >= pageHeight) return;
    plotScreen(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
}

// Screen pixel, or -1 off the screen.
int screenPixel(int x, int y) {
    if (x < 0 || x >= pageWidth || y < 0 || y >= pageHeight) return -1;
    return screenStore[y * pageWidth + x];
}

// The panel in signed coordinates, so a box that reaches past the screen's
// edge is drawn in its visible part only.
void panel(int x1, int y1, int x2, int y2) {
    if (platformLoggingTexts())
        platformLogEvent("- panel " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                         std::to_string(y2));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) plot(x, y, fillColour);
    for (int x = x1 - 1; x <= x2; ++x) {
        plot(x, y1 - 1, innerLight);
        plot(x, y2 + 1, innerDark);
    }
    for (int x = x1 - 2; x <= x2 + 1; ++x) {
        plot(x, y1 - 2, outerLight);
        plot(x, y2 + 2, outerDark);
    }
    plot(x2 + 1, y1 - 1, innerDark);
    for (int y = y1 - 2; y <= y2 + 1; ++y) {
        plot(x1 - 2, y, outerLight);
        plot(x2 + 2, y + 1, outerDark);
    }
    plot(x2 + 2, y1 - 2, outerDark);
    for (int y = y1; y <= y2; ++y) {
        plot(x1 - 1, y, innerLight);
        plot(x2 + 1, y + 1, innerDark);
    }
    plot(x2 + 1, y1, innerDark);
}

// Message box width of one character, or 0 when the table lacks it.
int boxCharWidth(uint8_t ch) {
    switch (ch) {
        case 'I': case '.': case '!': case ':':
            return 2;
        case '1': case ',': case '(': case ')': case '-':
            return 3;
        case 'E': case 'F': case 'H': case 'J': case 'S': case '3': case '5': case '?': case '=': case '/': case '_':
            return 4;
        case 'B': case 'C': case 'D': case 'G': case 'K': case 'L': case 'N': case 'O': case 'P': case 'Q':
        case 'R': case 'T': case 'U': case 'V': case 'Y': case 'Z': case 0x99: case '2': case '4': case '6':
        case '7': case '8': case '9': case '0': case ' ':
            return 5;
        case 'A': case 'M': case 'W': case 'X': case 0x8F: case 0x8E: case '@':
            return 6;
        default:
            return 0;
    }
}

// Text in the message box style: an edge in 15 one pixel down and right,
// then the text itself in 8.
void boxLine(int x, int y, std::string_view text) {
    drawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), text, 15, Page::Screen);
    drawText(static_cast<int16_t>(x), static_cast<int16_t>(y), text, 8, Page::Screen);
}

}  // namespace

void drawPanel(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) { panel(x1, y1, x2, y2); }

int messageBoxLineWidth(std::string_view line) {
    std::string scratch;
    line = inLanguage(line, scratch);
    if (line.size() > 60) line = line.substr(0, 60);
    int sum = 0;
    int width = unknownFirstWidth;
    for (char c : line) {
        // A character the table lacks counts as wide as the one before it.
        if (int w = boxCharWidth(static_cast<uint8_t>(c)); w != 0) width = w;
        sum += width + 1;
    }
    return sum;
}

void showMessageBox(std::string_view line1, std::string_view line2, std::string_view line3) {
    drawMessageBox(line1, line2, line3);
    waitForConfirmKey();
}

void drawMessageBox(std::string_view line1, std::string_view line2, std::string_view line3) {
    // As wide as its widest line: the game's own boxes have the first line
    // widest, and a longer second line (a message of online play, say)
    // stays inside.
    const int w = std::max({messageBoxLineWidth(line1), messageBoxLineWidth(line2), messageBoxLineWidth(line3)});
    const int extra = !line3.empty() ? 2 : !line2.empty() ? 1 : 0;
    const int boxWidth = w + 20;
    const int boxHeight = 12 * extra + 17;
    const int left = 160 - roundHalfEven(boxWidth / 2.0);
    const int right = left + boxWidth;
    const int top = 100 - roundHalfEven(boxHeight / 2.0);
    const int bottom = top + boxHeight;

    panel(left, top, right, bottom);
    boxLine(left + 10, top + 4, line1);
    if (extra >= 1) boxLine(left + 10, top + 16, line2);
    if (extra == 2) boxLine(left + 10, top + 28, line3);
}

uint8_t runMenu(uint16_t x, uint16_t y, std::string_view item1, std::string_view item2, std::string_view item3,
                std::string_view item4, std::string_view item5, uint8_t resetSelection, uint8_t escapeItem,
                uint8_t extraKey) {
    int count = 5;
    if (item3.empty())
        count = 2;
    else if (item4.empty())
        count = 3;
    else if (item5.empty())
        count = 4;
    const std::string_view items[5] = {item1, item2, item3, item4, item5};
    return runMenuOf(x, y, items, count, resetSelection, escapeItem, extraKey);
}

namespace {
// Set by closeMenuWith from a menu's eachPass.
uint8_t menuClosing = 0;

constexpr uint64_t firstRepeatMs = 300, repeatMs = 100;

// Up and Down for a menu's bar: the steps they ask for as time goes on.
// A steady bar (a screen where keys are held to try them) moves only on a
// tap: Up or Down let go within the first repeat's wait, with no other key
// down meanwhile, and never repeats.
struct BarKeys {
    int held = 0;  // -1 Up, 1 Down, 0 neither
    uint64_t pressedAt = 0, nextRepeat = 0;
    bool steady = false;
    bool tap = false;  // steady: the held key may still be a tap

    static uint8_t codeOf(int direction) { return direction < 0 ? scan::up : scan::down; }

    // Whether no key but the one is down.
    static bool alone(uint8_t code) {
        for (uint8_t other = 1; other < 128; ++other)
            if (other != code && keyDown(other)) return false;
        return true;
    }

    void start(uint64_t now, bool steadyBar) {
        steady = steadyBar;
        held = keyDown(scan::up) ? -1 : keyDown(scan::down) ? 1 : 0;
        // On a steady bar a key held since before is no tap.
        if (steady && held != 0) takeKeyPress(codeOf(held));
        tap = false;
        pressedAt = now;
        nextRepeat = now + firstRepeatMs;
    }

    // -1, 1 or 0: the step to take now.
    int step(uint64_t now) {
        const bool upPressed = takeKeyPress(scan::up);
        const bool downPressed = takeKeyPress(scan::down);
        if (steady) return steadyStep(now, upPressed, downPressed);
        if (upPressed || downPressed) {
            held = upPressed ? -1 : 1;
            nextRepeat = now + firstRepeatMs;
            return held;
        }
        if (held == 0) return 0;
        if (!keyDown(codeOf(held))) {
            held = 0;
            return 0;
        }
        if (now < nextRepeat) return 0;
        nextRepeat = now + repeatMs;
        return held;
    }

    int steadyStep(uint64_t now, bool upPressed, bool downPressed) {
        if (upPressed || downPressed) {
            held = upPressed ? -1 : 1;
            pressedAt = now;
            tap = true;
        }
        if (held == 0) return 0;
        if (!alone(codeOf(held)) || now - pressedAt >= firstRepeatMs) tap = false;
        if (keyDown(codeOf(held))) return 0;
        const int direction = tap ? held : 0;
        held = 0;
        return direction;
    }
};
}  // namespace

uint8_t runMenuOf(uint16_t x, uint16_t y, const std::string_view* items, int count, uint8_t resetSelection,
                  uint8_t escapeItem, uint8_t extraKey, void (*eachPass)(), bool steady) {
    const int height = 10 * count;
    menuClosing = 0;

    if (resetSelection == 1)
        menuSelection = 1;
    else if (menuSelection > count)
        menuSelection = static_cast<uint8_t>(count);

    const int left = x, top = y;
    panel(left, top, left + 150, top + height + 1);
    for (int k = 1; k <= count; ++k)
        drawText(static_cast<int16_t>(left + 5), static_cast<int16_t>(top + 2 + 10 * (k - 1)), items[k - 1],
                 itemColour, Page::Screen);

    // An Esc already down when the menu came (the one that opened it) acts
    // only once let go and pressed again.
    bool escapeWasUp = !keyDown(scan::esc);
    // Up or Down: a fresh press moves the bar once at once, however short;
    // a key still held after a moment moves it on ten rows a second. A key
    // already held when the menu came counts as held since then, and on a
    // steady bar is no tap. The first read of the keys waits a moment, so a
    // key let go just as the menu came (the Enter that opened it) is up.
    forgetKeyPresses();
    BarKeys bar;
    bool first = true;
    for (;;) {
        // Wipe the old bar: its colours go back to the panel fill.
        for (int py = top; py <= top + height + 1; ++py)
            for (int px = left; px <= left + 150; ++px) {
                const int c = screenPixel(px, py);
                if (c >= 211 && c <= 216) plot(px, py, fillColour);
            }
        // A grainy bar behind the selected item, leaving its text alone.
        const int barTop = top + 10 * menuSelection - 9;
        for (int py = barTop; py <= barTop + 9; ++py)
            for (int px = left + 1; px <= left + 149; ++px) {
                const int c = screenPixel(px, py);
                if (c >= 0 && c != itemColour) plot(px, py, static_cast<uint8_t>(214 - randomBelow(menuRandom, 3)));
            }
        platformTouchMenu(left + 1, top + 1, 149, 10, count, menuSelection, extraKey);
        if (first) {
            platformWait(100);
            takeKeyPress(scan::enter);  // Enter counts only while the menu reads the keys
            bar.start(platformElapsedMs(), steady);
            first = false;
        }

        for (;;) {
            // A tap on another item moves the bar there.
            if (const int picked = platformTouchMenuPick(); picked >= 1 && picked <= count && picked != menuSelection) {
                menuSelection = static_cast<uint8_t>(picked);
                menuTick(Effect::MenuMove, "move");
                break;
            }
            if (const int step = bar.step(platformElapsedMs()); step != 0) {
                const int to = menuSelection + step;
                if (to >= 1 && to <= count) {
                    menuSelection = static_cast<uint8_t>(to);
                    menuTick(Effect::MenuMove, "move");
                    break;
                }
            }
            if (keyDown(scan::enter) || takeKeyPress(scan::enter)) {
                menuTick(Effect::MenuConfirm, "confirm");
                platformWait(500);
                return menuSelection;
            }
            if (!keyDown(scan::esc)) {
                escapeWasUp = true;
            } else if (escapeWasUp && escapeItem != 0) {
                platformWait(500);
                return escapeItem;
            }
            if (extraKey != 0 && keyDown(extraKey)) {
                // Held on, the key would open its screen again on the way back.
                while (keyDown(extraKey)) platformPoll();
                return 0;
            }
            if (eachPass) eachPass();
            if (menuClosing != 0) {
                const uint8_t item = menuClosing;
                menuClosing = 0;
                return item;
            }
            platformPoll();
        }
    }
}

void closeMenuWith(uint8_t item) { menuClosing = item; }

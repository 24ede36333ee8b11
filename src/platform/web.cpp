// The browser backend. The screen store goes through the palette onto the
// page's canvas (web.js); keys come from the page's key events by their
// physical position as set-1 bytes. The game's main line blocks as it does
// everywhere: every poll, wait and paced frame sleeps with emscripten_sleep,
// which hands the browser its turn (the build unwinds and rewinds the stack
// around the sleep), so the page stays responsive and key events arrive.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/mixer.h"
#include "platform/backend.h"
#include "platform/browser_keys.h"
#include "platform/key_batch.h"
#include "platform/key_sources.h"
#include "platform/present.h"

extern "C" {
// The page half, web.js.
int webPageStart();
void webPageStop();
int webPageNextEvent(char* code, int size);
int webPageFrameFree();
void webPageShow(const uint32_t* pixels);
void webPageClear();
void webPageKeepFile(const char* path);
int webPagePad(int slot, int32_t* out);
void webPageWantSound();
int webPageSoundRate();
void webPageTouchScreen(int screen);
void webPageTextsLanguage(const char* code);
void webPageTouchMenu(int x, int y, int width, int itemHeight, int count, int selected, const char* extraKey);
void webPageTouchPlayer(int player, int person, const char* keys, int colour);
int webPageWantsEvents();
int webPageWantsTexts();
void webPageLogEvent(double ms, const char* line);
}

namespace {

// When the main line first left effects waiting for the mix (page time in
// ms, -1: none waits), and that time for the block just mixed if it started
// them: what the page's test measures the latency from.
double soundAskedMs = -1, blockAskedMs = -1;

}  // namespace

// The page's audio worklet is fed blocks of the mix through this, between
// the main line's sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE float* webSoundMix(int frames) {
    static float buffer[4096];
    const uint64_t started = soundStartedCount();
    soundMix(buffer, std::min(frames, 4096));
    blockAskedMs = soundStartedCount() > started ? soundAskedMs : -1;
    if (soundPending() == 0) soundAskedMs = -1;
    return buffer;
}

extern "C" EMSCRIPTEN_KEEPALIVE double webSoundBlockAskedMs() { return blockAskedMs; }

namespace {

// MenuPick: a tap moved the menu's bar to the item its code names.
enum PageEvent : int { NoEvent = 0, KeyPress = 1, KeyRelease = 2, KeyboardLost = 3, MenuPick = 4 };

// The longest single sleep of a wait: changes still show about every frame.
constexpr double longestSleepMs = 16;
// After half a second without an event or a new picture a screen is waiting
// for a key: its polls then sleep longer, which keeps the page near idle.
constexpr double idleAfterMs = 500;
constexpr double idlePollSleepMs = 8;

struct Page {
    bool running = false;
    double startMs = 0;
    double lastActivityMs = 0;  // the last event or new picture
    // Presents
    bool presented = false;
    bool mustRedraw = false;
    uint64_t presentCount = 0;
    uint8_t shownScreen[64000] = {};
    uint8_t shownPalette[768] = {};
    uint8_t tablePalette[768] = {};
    bool tableBuilt = false;
    uint32_t table[256] = {};  // palette entries as canvas pixels
    uint32_t pixels[64000] = {};
    // Pacing
    double deadline = 0;
    bool pacing = false;
    KeyBatch keys;  // by HID usage number
    bool padConnected[3] = {};  // by player
    bool soundWanted = false;  // the mixer opens once the page's audio runs
    int menuPick = 0;  // the item a tap asked for, until the menu takes it
    bool loggingEvents = false;  // the page asked for the event log at the start
};

Page page;

double nowMs() { return emscripten_get_now(); }

// Hands the browser its turn for about ms milliseconds.
void sleepMs(double ms) {
    // Effects asked for since the last sleep are mixed from now on.
    if (soundAskedMs < 0 && soundPending() > 0) soundAskedMs = emscripten_get_now();
    emscripten_sleep(ms > 0 ? static_cast<unsigned>(std::ceil(ms)) : 0);
}

// The canvas takes red, green, blue, alpha bytes: the window's 0xAARRGGBB
// words with red and blue swapped.
void buildCanvasTable(const uint8_t* palette6) {
    buildColourTable(palette6, page.table);
    for (uint32_t& c : page.table) c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
    std::memcpy(page.tablePalette, palette6, sizeof page.tablePalette);
    page.tableBuilt = true;
}

void present() {
    if (!platformShared.screen || !platformShared.palette) return;
    std::memcpy(page.shownScreen, platformShared.screen, sizeof page.shownScreen);
    std::memcpy(page.shownPalette, platformShared.palette, sizeof page.shownPalette);
    page.presented = true;
    page.mustRedraw = false;
    ++page.presentCount;
    page.lastActivityMs = nowMs();
    if (!page.tableBuilt || std::memcmp(page.tablePalette, page.shownPalette, sizeof page.tablePalette) != 0)
        buildCanvasTable(page.shownPalette);
    convertWithTable(page.shownScreen, page.table, page.pixels);
    webPageShow(page.pixels);
}

bool changed() {
    if (!platformShared.screen || !platformShared.palette) return false;
    if (!page.presented || page.mustRedraw) return true;
    return std::memcmp(page.shownScreen, platformShared.screen, sizeof page.shownScreen) != 0 ||
           std::memcmp(page.shownPalette, platformShared.palette, sizeof page.shownPalette) != 0;
}

// Polls and waits show a change at most once per animation frame.
void presentIfDue() {
    if (!platformShared.graphics || !webPageFrameFree()) return;
    if (changed()) present();
}

// The browser's gamepads as the players' pads: the first connected plays
// the player the settings give (player 1 unless changed), the second the
// other.
void pollPads() {
    const int first = platformShared.config.firstPadPlayer == 2 ? 2 : 1;
    for (int slot = 0; slot < 2; ++slot) {
        const int player = slot == 0 ? first : 3 - first;
        int32_t v[7] = {};
        if (!webPagePad(slot, v)) {
            if (page.padConnected[player]) padReleaseAll(player);
            page.padConnected[player] = false;
            continue;
        }
        page.padConnected[player] = true;
        PadControls c;
        c.up = v[0] != 0;
        c.down = v[1] != 0;
        c.left = v[2] != 0;
        c.right = v[3] != 0;
        c.south = v[4] != 0;
        c.east = v[5] != 0;
        c.start = v[6] != 0;
        padSetControls(player, c);
    }
}

void handleEvents() {
    if (page.soundWanted && !soundIsOpen())
        if (int rate = webPageSoundRate()) soundOpen(rate);
    keyBatchBegin(page.keys);
    pollPads();
    char code[40];
    for (;;) {
        int kind = webPageNextEvent(code, sizeof code);
        if (kind == NoEvent) return;
        page.lastActivityMs = nowMs();
        if (kind == KeyboardLost) {
            keyBatchReleaseAll(page.keys);
            continue;
        }
        if (kind == MenuPick) {
            page.menuPick = std::atoi(code);
            continue;
        }
        int usage = usageForKeyCode(code);
        if (kind == KeyPress)
            keyBatchPress(page.keys, usage);
        else
            keyBatchRelease(page.keys, usage);
    }
}

// Handles events and shows changes until the deadline, sleeping at least
// once.
void runUntil(double deadline) {
    do {
        sleepMs(std::min(deadline - nowMs(), longestSleepMs));
        handleEvents();
        presentIfDue();
    } while (nowMs() < deadline);
}

}  // namespace

// --- The live backend (backend.h) ---

bool liveStart(const PlatformConfig& config, std::string& error) {
    if (!webPageStart()) {
        error = "the page has no canvas to draw on";
        return false;
    }
    page.soundWanted = config.sound;
    if (config.sound) webPageWantSound();
    page.loggingEvents = webPageWantsEvents() != 0;
    if (page.loggingEvents && webPageWantsTexts()) platformShared.config.logTexts = true;
    page.running = true;
    page.startMs = nowMs();
    page.lastActivityMs = page.startMs;
    page.presented = false;
    page.presentCount = 0;
    page.mustRedraw = false;
    page.pacing = false;
    keyBatchReset(page.keys);
    if (platformShared.graphics) liveSetGraphics(true);
    return true;
}

void liveStop() {
    if (!page.running) return;
    page.running = false;
    webPageStop();
    soundClose();
}

void liveSetGraphics(bool on) {
    if (!page.running) return;
    if (on) {
        page.mustRedraw = true;
        presentIfDue();
    } else {
        keyBatchReleaseAll(page.keys);
        page.presented = false;
        webPageClear();
    }
}

void livePoll() {
    handleEvents();
    presentIfDue();
    sleepMs(nowMs() - page.lastActivityMs > idleAfterMs ? idlePollSleepMs : 1);
}

void liveWait(uint32_t ms) {
    double deadline = nowMs() + ms;
    for (;;) {
        handleEvents();
        presentIfDue();
        double remaining = deadline - nowMs();
        if (remaining <= 0) return;
        sleepMs(std::min(remaining, longestSleepMs));
    }
}

void livePaceFrame() {
    int fps = platformShared.config.fps;
    if (fps <= 0) {
        // Unpaced: one poll, still giving the browser its turn.
        handleEvents();
        presentIfDue();
        sleepMs(0);
        return;
    }
    handleEvents();
    if (platformShared.graphics && changed()) present();
    double period = 1000.0 / fps;
    double now = nowMs();
    if (!page.pacing || now > page.deadline + period) {
        // The first frame, or one more than a frame late: start afresh.
        page.deadline = now + period;
        page.pacing = true;
    } else {
        page.deadline += period;
    }
    runUntil(page.deadline);
}

void livePresentIfChanged() {
    if (platformShared.graphics && changed()) present();
}

uint64_t liveElapsedMs() { return static_cast<uint64_t>(nowMs() - page.startMs); }

void liveKeepFile(const std::string& path) { webPageKeepFile(path.c_str()); }

bool liveLoggingEvents() { return page.loggingEvents; }

void liveLogEvent(std::string_view what) {
    if (!page.loggingEvents) return;
    const std::string line(what);
    webPageLogEvent(nowMs() - page.startMs, line.c_str());
}

void liveExit(int code) {
    liveStop();
    // Ends the runtime for good: the page's onExit shows its closing state,
    // and no sleeping main line or timer of the game wakes up again.
    emscripten_force_exit(code);
}

// --- Touch controls (platform.h): the page's own script (touch.js) shows them ---

void liveTextsLanguage(const char* code) { webPageTextsLanguage(code); }

void liveTouchScreen(TouchScreen screen) {
    page.menuPick = 0;
    webPageTouchScreen(static_cast<int>(screen));
}

void liveTouchMenu(int x, int y, int width, int itemHeight, int count, int selected, uint8_t extraKey) {
    const std::string extra(keyCodeForSetOneCode(extraKey));
    webPageTouchMenu(x, y, width, itemHeight, count, selected, extra.c_str());
}

int liveTouchMenuPick() {
    const int picked = page.menuPick;
    page.menuPick = 0;
    return picked;
}

void liveTouchPlayer(int player, bool person, const uint8_t keys[6], uint8_t colour) {
    // The key names, one after another with a space between.
    std::string names;
    for (int k = 0; k < 6; ++k) {
        if (k) names += ' ';
        names += keyCodeForSetOneCode(keys[k]);
    }
    webPageTouchPlayer(player, person ? 1 : 0, names.c_str(), colour);
}

// The platform's front: every call goes to the backend that runs, the
// headless one or the build's live one (backend.h). Until platformStart the
// headless backend runs, with virtual time.
#include "platform/platform.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/cp437.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/key_sources.h"

PlatformShared platformShared;

void platformDeliverKeyByte(uint8_t byte) {
    if (platformShared.keyHandler) platformShared.keyHandler(byte);
}

void platformRequestQuit() {
    platformShared.quitting = true;
    if (platformShared.quitHandler) platformShared.quitHandler();
    platformExit(0);
}

namespace {

// SIGTERM and SIGINT are taken like closing the window: the next poll or
// wait runs the quit handler, so a match being recorded is finished first.
volatile std::sig_atomic_t stopSignal = 0;

void catchStopSignals() {
#if !defined(__EMSCRIPTEN__)
    auto onStopSignal = [](int) { stopSignal = 1; };
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Past a limit on the size of files (ulimit -f) a write fails like on a
    // full disk instead of ending the program with the match unsaved.
    signal(SIGXFSZ, SIG_IGN);
#endif
}

void quitOnStopSignal() {
    if (!stopSignal || platformShared.quitting) return;
    stopSignal = 0;
    platformRequestQuit();
}

}  // namespace

bool platformStart(const PlatformConfig& config, std::string& error) {
    platformShared.config = config;
    if (config.headless) {
        platformShared.live = false;
        if (!headlessStart(config, error)) return false;
    } else {
        if (!liveStart(config, error)) return false;
        platformShared.live = true;
    }
    // After the window's start, which may set handlers of its own.
    catchStopSignals();
    return true;
}

void platformStop() {
    if (platformShared.live)
        liveStop();
    else
        headlessStop();
    platformShared.live = false;
}

void platformAttachDisplay(const uint8_t* screen, const uint8_t* palette) {
    platformShared.screen = screen;
    platformShared.palette = palette;
}

void platformSetGraphics(bool on) {
    platformShared.graphics = on;
    if (platformShared.live) liveSetGraphics(on);
}

void platformPoll() {
    quitOnStopSignal();
    if (platformShared.live) return livePoll();
    headlessPoll();
}

void platformWait(uint32_t ms) {
    quitOnStopSignal();
    if (platformShared.live) return liveWait(ms);
    headlessWait(ms);
}

namespace {
MatchFrameSink matchFrameSink = nullptr;
}  // namespace

void platformSetMatchFrameSink(MatchFrameSink sink) { matchFrameSink = sink; }

void platformSetSoundSink(SoundSink sink) { platformShared.soundSink = sink; }

void platformMixTheRest() {
    if (!platformShared.live) headlessMixTheRest();
}

void platformPaceFrame() {
    quitOnStopSignal();
    if (matchFrameSink && platformShared.matchRunning && platformShared.screen && platformShared.palette)
        matchFrameSink(platformShared.screen, platformShared.palette);
    if (platformShared.live) return livePaceFrame();
    headlessPaceFrame();
}

void platformPresent() {
    quitOnStopSignal();
    if (platformShared.live) return livePresentIfChanged();
    headlessPresentIfChanged();
}

uint32_t localTimeOfDayMs() {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
                                 ts.tv_nsec / 1000000) % (24u * 3600u * 1000u);
}

uint32_t platformTimeOfDayMs() {
    // The window and the browser follow the machine's clock; headless runs
    // keep a virtual one.
    return platformShared.live ? localTimeOfDayMs() : headlessTimeOfDayMs();
}

uint64_t platformElapsedMs() { return platformShared.live ? liveElapsedMs() : headlessNowMs(); }

void platformSetKeyHandler(KeyByteHandler handler) { platformShared.keyHandler = handler; }

bool platformLoggingEvents() { return platformShared.live ? liveLoggingEvents() : headlessLoggingEvents(); }

bool platformLoggingTexts() { return platformShared.config.logTexts && platformLoggingEvents(); }

void platformLogEvent(std::string_view what) {
    if (platformShared.live)
        liveLogEvent(what);
    else
        headlessLogEvent(what);
}

void platformSetQuitHandler(QuitHandler handler) { platformShared.quitHandler = handler; }

QuitHandler platformQuitHandler() { return platformShared.quitHandler; }

void platformSetMatchRunning(bool running) {
    platformShared.matchRunning = running;
    padsSetMatchRunning(running);
    if (platformShared.live) liveTouchScreen(running ? TouchScreen::Match : TouchScreen::Other);
}

void platformConsoleClear() {
    // A terminal is left as it is: the player's scrollback stays.
}

void platformConsoleWrite(std::string_view line) {
    std::string text = cp437::toUtf8(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void platformConsoleError(std::string_view line) {
    std::string text = cp437::toUtf8(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void platformExit(int code) {
    platformStop();
    std::fflush(stdout);
    std::fflush(stderr);
    // The page stays: it shows its closing state instead of a frozen picture.
    liveExit(code);
    std::exit(code);
}

const PlatformConfig& platformConfig() { return platformShared.config; }

void platformFileKept(const std::string& path) {
    if (platformShared.live) liveKeepFile(path);
}

void platformSetFullscreenHandler(FullscreenHandler handler) { platformShared.fullscreenHandler = handler; }

void platformTextsLanguage(const char* code) {
    if (platformShared.live) liveTextsLanguage(code);
}

void platformTouchScreen(TouchScreen screen) {
    if (platformShared.live) liveTouchScreen(screen);
}

void platformTouchMenu(int x, int y, int width, int itemHeight, int count, int selected, uint8_t extraKey) {
    if (platformShared.live) liveTouchMenu(x, y, width, itemHeight, count, selected, extraKey);
}

int platformTouchMenuPick() { return platformShared.live ? liveTouchMenuPick() : 0; }

void platformTouchPlayer(int player, bool person, const uint8_t keys[6], uint8_t colour) {
    if (platformShared.live) liveTouchPlayer(player, person, keys, colour);
}

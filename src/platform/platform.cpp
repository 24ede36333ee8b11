// The platform's front: every call goes to the backend that runs, the
// headless one or the build's live one (backend.h). Until platformStart the
// headless backend runs, with virtual time.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/cp437.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/pads.h"

PlatformShared platformShared;

void platformDeliverKeyByte(uint8_t byte) {
    if (platformShared.keyHandler) platformShared.keyHandler(byte);
}

void platformRequestQuit() {
    platformShared.quitting = true;
    if (platformShared.quitHandler) platformShared.quitHandler();
    platformExit(0);
}

bool platformStart(const PlatformConfig& config, std::string& error) {
    platformShared.config = config;
    if (config.headless) {
        platformShared.live = false;
        return headlessStart(config, error);
    }
    if (!liveStart(config, error)) return false;
    platformShared.live = true;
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
    if (platformShared.live) return livePoll();
    headlessPoll();
}

void platformWait(uint32_t ms) {
    if (platformShared.live) return liveWait(ms);
    headlessWait(ms);
}

void platformPaceFrame() {
    if (platformShared.live) return livePaceFrame();
    headlessPaceFrame();
}

void platformPresent() {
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

bool platformLoggingEvents() { return !platformShared.live && headlessLoggingEvents(); }

void platformLogEvent(std::string_view what) {
    if (!platformShared.live) headlessLogEvent(what);
}

void platformSetQuitHandler(QuitHandler handler) { platformShared.quitHandler = handler; }

void platformSetMatchRunning(bool running) {
    platformShared.matchRunning = running;
    padsSetMatchRunning(running);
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

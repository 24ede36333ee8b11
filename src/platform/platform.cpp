// The platform's front: every call goes to the backend that runs. Until
// platformStart the headless backend runs, with virtual time.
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
        platformShared.backend = Backend::Headless;
        return headlessStart(config, error);
    }
#if defined(__EMSCRIPTEN__)
    if (!webStart(config, error)) return false;
    platformShared.backend = Backend::Web;
    return true;
#endif
#if BRUMMELIKASTO_HAVE_SDL
    if (!sdlStart(config, error)) return false;
    platformShared.backend = Backend::Sdl;
    return true;
#else
    error = "this build has no window support (SDL2 was missing); use --headless";
    return false;
#endif
}

void platformStop() {
#if BRUMMELIKASTO_HAVE_SDL
    if (platformShared.backend == Backend::Sdl) sdlStop();
#endif
#if defined(__EMSCRIPTEN__)
    if (platformShared.backend == Backend::Web) webStop();
#endif
    platformShared.backend = Backend::Headless;
}

void platformAttachDisplay(const uint8_t* screen, const uint8_t* palette) {
    platformShared.screen = screen;
    platformShared.palette = palette;
}

void platformSetGraphics(bool on) {
    platformShared.graphics = on;
#if BRUMMELIKASTO_HAVE_SDL
    if (platformShared.backend == Backend::Sdl) sdlSetGraphics(on);
#endif
#if defined(__EMSCRIPTEN__)
    if (platformShared.backend == Backend::Web) webSetGraphics(on);
#endif
}

void platformPoll() {
#if BRUMMELIKASTO_HAVE_SDL
    if (platformShared.backend == Backend::Sdl) return sdlPoll();
#endif
#if defined(__EMSCRIPTEN__)
    if (platformShared.backend == Backend::Web) return webPoll();
#endif
    headlessPoll();
}

void platformWait(uint32_t ms) {
#if BRUMMELIKASTO_HAVE_SDL
    if (platformShared.backend == Backend::Sdl) return sdlWait(ms);
#endif
#if defined(__EMSCRIPTEN__)
    if (platformShared.backend == Backend::Web) return webWait(ms);
#endif
    headlessWait(ms);
}

void platformPaceFrame() {
#if BRUMMELIKASTO_HAVE_SDL
    if (platformShared.backend == Backend::Sdl) return sdlPaceFrame();
#endif
#if defined(__EMSCRIPTEN__)
    if (platformShared.backend == Backend::Web) return webPaceFrame();
#endif
    headlessPaceFrame();
}

void platformPresent() {
#if BRUMMELIKASTO_HAVE_SDL
    if (platformShared.backend == Backend::Sdl) return sdlPresentIfChanged();
#endif
#if defined(__EMSCRIPTEN__)
    if (platformShared.backend == Backend::Web) return webPresentIfChanged();
#endif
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
    if (platformShared.backend == Backend::Headless) return headlessTimeOfDayMs();
    return localTimeOfDayMs();
}

uint64_t platformElapsedMs() {
#if BRUMMELIKASTO_HAVE_SDL
    if (platformShared.backend == Backend::Sdl) return sdlElapsedMs();
#endif
#if defined(__EMSCRIPTEN__)
    if (platformShared.backend == Backend::Web) return webElapsedMs();
#endif
    return headlessNowMs();
}

void platformSetKeyHandler(KeyByteHandler handler) { platformShared.keyHandler = handler; }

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
#if defined(__EMSCRIPTEN__)
    // The page stays: it shows its closing state instead of a frozen picture.
    webExit(code);
#endif
    std::exit(code);
}

const PlatformConfig& platformConfig() { return platformShared.config; }

// What the platform's front (platform.cpp) and its backends share. Only the
// platform layer includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

enum class Backend : uint8_t { Headless, Sdl, Web };

struct PlatformShared {
    Backend backend = Backend::Headless;
    PlatformConfig config;
    const uint8_t* screen = nullptr;   // 64000 bytes
    const uint8_t* palette = nullptr;  // 768 bytes, 0 to 63
    bool graphics = false;
    KeyByteHandler keyHandler = nullptr;
    QuitHandler quitHandler = nullptr;
    bool quitting = false;
    bool matchRunning = false;  // platformSetMatchRunning
};
extern PlatformShared platformShared;

// A key byte from the running backend, handed to the keyboard layer.
void platformDeliverKeyByte(uint8_t byte);
// The user closed the window or the script ended: the quit handler runs, or
// without one the program ends with exit code 0.
[[noreturn]] void platformRequestQuit();

// 6-bit colour component to 8 bits (63 -> 255).
constexpr uint8_t scaleComponent(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// The headless backend (headless.cpp).
bool headlessStart(const PlatformConfig& config, std::string& error);
void headlessPoll();
void headlessWait(uint32_t ms);
void headlessPaceFrame();
void headlessPresentIfChanged();
uint32_t headlessTimeOfDayMs();
// Local time of day from the machine's clock, milliseconds since midnight.
uint32_t localTimeOfDayMs();

#if BRUMMELIKASTO_HAVE_SDL
// The window backend (sdl.cpp).
bool sdlStart(const PlatformConfig& config, std::string& error);
void sdlStop();
void sdlSetGraphics(bool on);
void sdlPoll();
void sdlWait(uint32_t ms);
void sdlPaceFrame();
void sdlPresentIfChanged();
uint64_t sdlElapsedMs();
#endif

#if defined(__EMSCRIPTEN__)
// The browser backend (web.cpp).
bool webStart(const PlatformConfig& config, std::string& error);
void webStop();
void webSetGraphics(bool on);
void webPoll();
void webWait(uint32_t ms);
void webPaceFrame();
void webPresentIfChanged();
uint64_t webElapsedMs();
// Hands the page its closing state and stops the main line for good.
[[noreturn]] void webExit(int code);
#endif

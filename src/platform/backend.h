// What the platform's front (platform.cpp) and its backends share. Only the
// platform layer includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

struct PlatformShared {
    bool live = false;  // the live backend runs; otherwise the headless one
    PlatformConfig config;
    const uint8_t* screen = nullptr;   // 64000 bytes
    const uint8_t* palette = nullptr;  // 768 bytes, 0 to 63
    bool graphics = false;
    KeyByteHandler keyHandler = nullptr;
    QuitHandler quitHandler = nullptr;
    FullscreenHandler fullscreenHandler = nullptr;
    bool quitting = false;
    bool matchRunning = false;  // platformSetMatchRunning
    SoundSink soundSink = nullptr;  // platformSetSoundSink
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
void headlessStop();
void headlessMixTheRest();
void headlessPoll();
void headlessWait(uint32_t ms);
void headlessPaceFrame();
void headlessPresentIfChanged();
uint32_t headlessTimeOfDayMs();
bool headlessLoggingEvents();
void headlessLogEvent(std::string_view what);
// Local time of day from the machine's clock, milliseconds since midnight.
uint32_t localTimeOfDayMs();

// The live backend: what platformStart opens without --headless, the
// window (sdl.cpp), the browser page (web.cpp) or, in a build with neither,
// none (no_window.cpp, whose start fails with the reason). The build links
// exactly one of them (CMakeLists.txt), so every call to it is direct: in
// the page nothing that sleeps may be reached through a function pointer
// (web/web.cmake).
bool liveStart(const PlatformConfig& config, std::string& error);
void liveStop();
void liveSetGraphics(bool on);
void livePoll();
void liveWait(uint32_t ms);
void livePaceFrame();
void livePresentIfChanged();
uint64_t liveElapsedMs();
// A file the game keeps between runs has been written (the page copies it
// into its own storage; the window's files stay where they are).
void liveKeepFile(const std::string& path);
// The event log of the live backend (platformLogEvent): the page keeps its
// lines when it asks for them; the window and the no-window build keep none.
bool liveLoggingEvents();
void liveLogEvent(std::string_view what);
// The program ends, the backends already stopped, whichever of them ran: the
// page shows its closing state and stops the main line for good; the others
// return.
void liveExit(int code);
// Touch controls (platform.h): the page shows them; the window's and the
// no-window build's backend take the calls and do nothing (touch_none.cpp).
void liveTouchScreen(TouchScreen screen);
void liveTouchMenu(int x, int y, int width, int itemHeight, int count, int selected, uint8_t extraKey);
int liveTouchMenuPick();
void liveTouchPlayer(int player, bool person, const uint8_t keys[6], uint8_t colour);
void liveTextsLanguage(const char* code);

// The thin layer through which the game reaches the machine: a window (SDL),
// a scripted run without a window (headless), a browser page. Nothing
// above this header knows which backend runs.
//
// The game's main line is blocking. Every busy loop calls platformPoll() on
// each pass and every fixed wait calls platformWait(); both handle pending
// events, show the screen store through the palette whenever either changed
// (at most once per display refresh) and sleep briefly, so a waiting screen
// costs almost no CPU. Animated screens end each frame with platformPaceFrame().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct PlatformConfig {
    bool headless = false;
    int scale = 0;            // window scale; 0 picks one that fits the desktop
    bool fullscreen = false;
    int fps = 60;             // frames per second of paced screens; 0 = unpaced
    std::string scriptPath;   // headless: the key script
    uint32_t clockStartMs = 12u * 3600u * 1000u;  // headless: time of day at start
    bool keepRunningWithoutScript = false;  // headless: no script does not end the run at once
    std::string frameLogPath;  // headless: one checksum line per frame a match shows
    uint8_t firstPadPlayer = 1;  // the player (1 or 2) the first gamepad plays
    bool sound = true;         // false: no audio device is opened (--no-sound)
    std::string soundOutPath;  // headless: the mix of the whole run as a WAV file
    std::string eventLogPath;  // headless: platformLogEvent lines with their virtual time
    bool realTime = false;     // headless: virtual time keeps to the machine's clock (--real-time)
    bool logTexts = false;     // the event log also notes each text drawn (--log-texts; the page: #texts)
};

// Starts the chosen backend. On failure returns false with a one-line reason.
bool platformStart(const PlatformConfig& config, std::string& error);
void platformStop();

// Where the display layer keeps the screen store (64000 bytes) and the
// palette (256 entries of red, green, blue, each 0 to 63).
void platformAttachDisplay(const uint8_t* screen, const uint8_t* palette);
// The display switched to graphics (true) or back to the text console (false).
void platformSetGraphics(bool on);

// Handles pending events, shows changes, sleeps about 1 ms (headless: 1 ms of
// virtual time).
void platformPoll();
// Waits ms milliseconds while handling events and showing changes.
void platformWait(uint32_t ms);
// Shows the screen now and waits for the next frame boundary of the paced
// screens; boundaries are fixed in time, so a late frame does not make the
// next ones rush. Unpaced (fps 0) it only polls.
void platformPaceFrame();
// Shows the screen store and palette now if they changed.
void platformPresent();

// Milliseconds since midnight, local time of day (headless: virtual).
uint32_t platformTimeOfDayMs();
// Milliseconds since the platform started (headless: virtual).
uint64_t platformElapsedMs();

// The keyboard layer receives every key event as the byte the PC keyboard
// would send: the set-1 scan code on a press, code + 128 on a release.
using KeyByteHandler = void (*)(uint8_t byte);
void platformSetKeyHandler(KeyByteHandler handler);

// The match loop tells when match frames run (true) and when a menu or
// another screen has the keys (false): gamepads steer the paddles or work the
// menus, and a headless frame log notes the match's frames.
void platformSetMatchRunning(bool running);

// Called with the screen store and the palette of every frame a match shows
// (at platformPaceFrame while match frames run): a video export writes them.
using MatchFrameSink = void (*)(const uint8_t* screen, const uint8_t* palette);
void platformSetMatchFrameSink(MatchFrameSink sink);
// Called with the headless mix as it is made, the very samples --sound-out
// writes (16 bits at headlessSoundRate, from the start of the run): a video
// export takes them. Set before platformStart, which then opens the mixer
// even without --sound-out (unless --no-sound).
inline constexpr int headlessSoundRate = 48000;
using SoundSink = void (*)(const int16_t* samples, int count);
void platformSetSoundSink(SoundSink sink);
// Headless: mixes what still sounds to its end, as if time went on (the
// final whistle after a replay's last frame). Nothing in a live backend.
void platformMixTheRest();

// A line for the headless event log (--event-log), stamped with the virtual
// time in microseconds; elsewhere nothing.
bool platformLoggingEvents();
void platformLogEvent(std::string_view what);
// The event log also notes every text drawn, where and how wide, for the
// tests that check what a player reads.
bool platformLoggingTexts();

// Called when the user closes the window or a headless script ends; it runs
// the game's restoring steps and ends the program.
// SIGTERM and SIGINT end the program the same way.
using QuitHandler = void (*)();
void platformSetQuitHandler(QuitHandler handler);
QuitHandler platformQuitHandler();

// The text console. Lines are CP437 texts; the terminal gets UTF-8.
void platformConsoleClear();
void platformConsoleWrite(std::string_view line);
void platformConsoleError(std::string_view line);

// Ends the program with the exit code, after shutting the backend down.
[[noreturn]] void platformExit(int code);

const PlatformConfig& platformConfig();

// Called when the player switches full screen on (true) or off in the window.
using FullscreenHandler = void (*)(bool on);
void platformSetFullscreenHandler(FullscreenHandler handler);

// A file the game keeps between runs (the settings) has been written; in the
// browser the page keeps a copy in its storage.
void platformFileKept(const std::string& path);

// Touch controls, which the page shows on a phone or a tablet: the screens
// tell what they read, so the page shows the fitting controls, and the
// controls press the same keys as the keyboard. The window and headless runs
// ignore all of it.
enum class TouchScreen : uint8_t {
    Other = 0,   // nothing to show (fades, loading)
    Menu,        // platformTouchMenu tells the items
    FreshPress,  // waits for a fresh press of any key
    ConfirmKey,  // waits for Enter, Space or Esc
    NameEntry,   // letters, Backspace and Enter
    Browse,      // Left, Right and Enter (the shop, the arena selection)
    Match,       // told by platformSetMatchRunning
    CodeEntry,   // letters, digits, Backspace and Enter (an online room code)
    KeyToBind,   // waits for the key to bind: only Esc, which leaves the key as it was
};
void platformTouchScreen(TouchScreen screen);
// A menu on the 320 x 200 picture: count items of itemHeight rows each, the
// first from (x, y), width columns wide; selected from 1. extraKey: the
// set-1 code of the menu's extra key (0 for none).
void platformTouchMenu(int x, int y, int width, int itemHeight, int count, int selected, uint8_t extraKey);
// The item a tap moved the menu's bar to (1 to count), once; 0 when none.
int platformTouchMenuPick();
// A side's touch controls: whether a person plays it, the set-1 codes its
// controls press (up, down, left, right, catch, pause) and the palette index
// of the colour its label is drawn in.
void platformTouchPlayer(int player, bool person, const uint8_t keys[6], uint8_t colour);
// The language the game's texts are in ("fi" or "en"): the page's touch
// controls and its own lines follow it.
void platformTextsLanguage(const char* code);

// Controls of the headless backend for tests and for the runner's own use.
// Before platformStart the platform already runs headless, with virtual time
// at 12:00:00 and no script, so unit tests can use it directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Back to a fresh headless state: virtual time 0 ms since start, time of day
// clockMs, no script, no key down, nothing presented yet.
void headlessReset(uint32_t clockMs = 12u * 3600u * 1000u);

// Parses a key script (the --script format); false with "line N: reason".
// Reads the key script at path whole; false with a one-line reason (a
// folder, a missing or unreadable file).
bool headlessReadScript(const std::string& path, std::string& text, std::string& error);
bool headlessLoadScript(std::string_view text, std::string& error);
// From now on the end of the loaded script ends the run (the quit handler
// is called), as with --script; until the next reset.
void headlessEndAtScriptEnd();

// Sets the virtual time of day directly (milliseconds since midnight).
void headlessSetTimeOfDayMs(uint32_t ms);

// Virtual milliseconds since start.
uint64_t headlessNowMs();

// How many times the screen was shown, and a checksum of the last shown frame
// (pixels and palette), for tests that compare runs.
uint64_t headlessPresentCount();
uint64_t headlessLastFrameChecksum();
// The checksum of a frame as the frame log writes it: FNV-1a over the
// 64000 pixels, then the 768 palette components (0 to 63).
uint64_t headlessFrameChecksum(const uint8_t* screen, const uint8_t* palette);

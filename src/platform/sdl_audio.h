// The window's sound: an SDL audio device that pulls the mixer's samples.
// A machine without a working device plays silently, after one line on the
// console saying why.
#pragma once

#include <cstdint>

// Opens the device (SDL's video is already up); returns whether it did.
bool sdlAudioStart();
void sdlAudioStop();
// Frames the device has pulled since it opened, and its buffer in frames
// (for tests).
uint64_t sdlAudioPulledFrames();
int sdlAudioBufferFrames();

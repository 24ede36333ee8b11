// The window's sound: an SDL audio device that pulls the mixer's samples.
// A machine without a working device plays silently, after one line on the
// console saying why.
#pragma once

#include <cstdint>

// Starts opening the device on a thread of its own (SDL's video is already
// up); the mixer opens once the device has, and until then the game plays
// silently.
void sdlAudioStart();
// Waits until the opening begun has ended; returns whether a device is open.
bool sdlAudioWaitOpened();
void sdlAudioStop();
// Frames the device has pulled since it opened, and its buffer in frames
// (for tests).
uint64_t sdlAudioPulledFrames();
int sdlAudioBufferFrames();

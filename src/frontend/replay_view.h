// Watching a recorded match: the program runs the replay instead of the game.
#pragma once

#include <string>

#include "platform/platform.h"

// Reads the replay file before the platform starts and fits the platform's
// settings to it: its pace unless fpsGiven, and a headless run without a
// script runs through to the end. False with a one-line reason.
bool loadReplayToWatch(const std::string& path, PlatformConfig& config, bool fpsGiven, std::string& error);

// Start-up, the recorded match, its final score, the exit. Exit code 0, or 1
// when the match went differently from the recording.
[[noreturn]] void watchReplay();

// Makes the folder for --record (with its parents) if it does not exist;
// false with a one-line reason.
bool prepareRecordFolder(const std::string& folder, std::string& error);

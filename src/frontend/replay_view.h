// Watching a recorded match: the program runs the replay instead of the game.
#pragma once

#include <string>

#include "platform/platform.h"

// Reads the replay file before the platform starts and fits the platform's
// settings to it: its pace unless fpsGiven, and a headless run without a
// script runs through to the end. False with a one-line reason.
bool loadReplayToWatch(const std::string& path, PlatformConfig& config, bool fpsGiven, std::string& error);

// Starts the video file that the replay loaded to watch is written into
// (--export-video) at the platform's scale and the replay's pace; watchReplay
// then renders it. False with a one-line reason.
bool prepareVideoExport(const std::string& path, const PlatformConfig& config, std::string& error);

// The exit code of a playback that went differently from its recording.
inline constexpr int replayWentDifferentlyExitCode = 3;

// Start-up, the recorded match, its final score, the exit; with a video
// export, the match into the video with a progress bar on a terminal (exit
// code 1 when the video cannot be finished). Exit code 0, or
// replayWentDifferentlyExitCode when the match went differently from the
// recording. A recording cut short plays to where it stops and ends with 0.
[[noreturn]] void watchReplay();

// Makes the folder for --record (with its parents) if it does not exist, and
// checks that a replay file can be written there and that the disk has room
// for one; false with a one-line reason.
bool prepareRecordFolder(const std::string& folder, std::string& error);

// The command line: what the player or a test runner asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct CommandLine {
    PlatformConfig platform;
    std::string dataFolder;  // --data: the only folder searched; empty = the defaults
    std::string recordFolder;  // --record: every match is saved there as a replay
    std::string replayPath;    // --replay: show this replay instead of playing
    std::string videoPath;     // --export-video: write the replay as a video file, headless
    bool fpsGiven = false;     // --fps was on the command line
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On a bad argument returns
// false with a one-line reason.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// The text of --help.
std::string usageText();

// The command line: what the player or a test runner asked for.
#pragma once

#include <string>
#include <vector>

#include "common/language.h"
#include "common/shared_state.h"
#include "platform/platform.h"

struct CommandLine {
    PlatformConfig platform;
    std::string dataFolder;  // --data: the only folder searched; empty = the defaults
    std::string recordFolder;  // --record: every match is saved there as a replay
    std::string replayPath;    // --replay: show this replay instead of playing
    std::string videoPath;     // --export-video: write the replay as a video file, headless
    bool fpsGiven = false;     // --fps was on the command line
    bool scaleGiven = false;
    bool fullscreenGiven = false;
    bool controllerGiven[3] = {};
    bool defaults = false;     // --defaults: the original's settings, no settings file
    std::string configPath;    // --config: the settings file to read and write
    // --player1, --player2: a person or the computer at a level
    Controller controller[3] = {Controller::Person, Controller::Person, Controller::Person};
    bool arrows = false;       // --arrows: arrows to the paddles outside the picture
    Language language = Language::Finnish;  // --language fi|en: the texts' language
    bool languageGiven = false;
    // --host [PORT], --join HOST[:PORT]: online play straight after the greeting
    bool host = false;
    int hostPort = 0;          // 0: the kept or default port
    std::string joinAddress;
    int inputDelay = -1;       // --input-delay: frames 0 to 4; -1 the kept setting
    bool testDesync = false;   // --test-desync: headless, this side's online world starts apart
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On a bad argument returns
// false with a one-line reason.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// The text of --help.
std::string usageText();

// The program's entry: the command line, the platform, then the game.
#include <cstdio>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "common/extras.h"
#include "common/language.h"
#include "common/log.h"
#include "common/shared_state.h"
#include "frontend/cli.h"
#include "frontend/kept_settings.h"
#include "frontend/online.h"
#include "frontend/replay_view.h"
#include "frontend/screens.h"
#include "match/match_loop.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

// A bad script stops the program before it starts, with exit code 2.
bool checkScript(const std::string& path, std::string& error) {
    std::string text;
    if (!headlessReadScript(path, text, error)) return false;
    std::string reason;
    if (!headlessLoadScript(text, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace

// Bad input ends with exit code 2 before platformStart is called, and only a failed platform start
// gives 1, so a new check of the arguments belongs above that call.
int main(int argc, char** argv) {
#if defined(__EMSCRIPTEN__)
    // The page's data files are packaged in /data and its kept settings put
    // in /settings; the page passes the folder its matches are recorded in,
    // or a replay dropped onto it to play.
    std::vector<std::string> args = {"--data", "/data", "--config", "/settings/settings.toml"};
    args.insert(args.end(), argv + 1, argv + argc);
#else
    std::vector<std::string> args(argv + 1, argv + argc);
#endif
    CommandLine commandLine;
    std::string error;
    if (!parseCommandLine(args, commandLine, error)) {
        logError(error);
        return 2;
    }
    // Tested before the version, so giving both prints the usage; neither reads a script, replay
    // or folder.
    if (commandLine.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (commandLine.version) {
        std::puts("brummelikasto " BRUMMELIKASTO_VERSION);
        return 0;
    }
    if (!commandLine.platform.scriptPath.empty() && !checkScript(commandLine.platform.scriptPath, error)) {
        logError(error);
        return 2;
    }
    // Kept for the end of main: the replay is loaded here, but watchReplay has to wait until the
    // platform runs.
    const bool watching = !commandLine.replayPath.empty();
    if (watching &&
        !loadReplayToWatch(commandLine.replayPath, commandLine.platform, commandLine.fpsGiven, error)) {
        logError(error);
        return 2;
    }
    if (!commandLine.videoPath.empty() && !prepareVideoExport(commandLine.videoPath, commandLine.platform, error)) {
        logError(error);
        return 2;
    }
    // An online match keeps a folder set here; recordOnlineMatch turns to the default replay
    // folder only when none is set.
    if (!commandLine.recordFolder.empty()) {
        if (!prepareRecordFolder(commandLine.recordFolder, error)) {
            logError(error);
            return 2;
        }
        recordMatchesInto(commandLine.recordFolder);
    }
    if (!commandLine.dataFolder.empty()) {
        if (!dataFolderUsable(commandLine.dataFolder, error)) {
            logError("--data " + error);
            return 2;
        }
        // Must come before runGame, whose startUp loads the font and sprites.
        setDataFolders({commandLine.dataFolder});
    }
    openKeptSettings(commandLine);
    // Index 1 is the top player and 2 the other. An online game sets both to Person and gives
    // these values back afterwards.
    playerController[1] = commandLine.controller[1];
    playerController[2] = commandLine.controller[2];
    extras.arrows = commandLine.arrows;
    language = commandLine.language;
    // Nothing connects yet: runGame calls runPendingOnline after the greeting. Without hosting or
    // an address nothing is pending, port 0 means the kept port, and a negative delay the kept
    // delay.
    startOnlineAfterGreeting(commandLine.host, commandLine.hostPort, commandLine.joinAddress, commandLine.inputDelay);
    setOnlineStartApart(commandLine.testDesync);
    if (!platformStart(commandLine.platform, error)) {
        logError(error);
        return 1;
    }
    // Unlike the menu's way out, this handler leaves without a fade.
    platformSetQuitHandler(quitAtOnce);
    platformTextsLanguage(languageName(language));
    platformSetFullscreenHandler(keepFullscreen);
    if (watching) watchReplay();
    // Does not return: its menu loop ends only through platformExit, so no exit code follows here.
    runGame();
}

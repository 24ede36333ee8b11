#include "frontend/replay_view.h"

#include <filesystem>
#include <system_error>

#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/log.h"
#include "common/shared_state.h"
#include "display/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/screens.h"
#include "match/match_loop.h"
#include "match/replay.h"

namespace {

Replay watched;
std::string watchedPath;

// "2 - 1, time up" or "0 - 0, left".
std::string scoreText(int score1, int score2, MatchOutcome outcome) {
    return std::to_string(score1) + " - " + std::to_string(score2) +
           (outcome == MatchOutcome::TimeUp ? ", time up" : ", left");
}

}  // namespace

bool loadReplayToWatch(const std::string& path, PlatformConfig& config, bool fpsGiven, std::string& error) {
    std::string reason;
    if (!readReplayFile(path, watched, reason)) {
        error = path + ": " + reason;
        return false;
    }
    watchedPath = path;
    if (!fpsGiven) config.fps = watched.fps;
    if (config.headless && config.scriptPath.empty()) config.keepRunningWithoutScript = true;
    return true;
}

void watchReplay() {
    // The start-up of the game without the logo and the greeting.
    startUp();

    playBackReplay(watched);
    const MatchOutcome outcome = runMatch();
    const bool left = playbackLeftByViewer();
    const bool asRecorded = playbackEndedAsRecorded();
    if (!left) {
        const std::string shown = scoreText(matchWorld.state.score[1], matchWorld.state.score[2], outcome);
        if (asRecorded)
            logNote(watchedPath + ": " + shown + ", as recorded");
        else
            logError(watchedPath + ": the match went differently from its recording (" + shown + "; recorded " +
                     scoreText(watched.score[1], watched.score[2], watched.outcome) + ")");
        // A headless run without a script has nobody to close the final score.
        const PlatformConfig& config = platformConfig();
        if (!(config.headless && config.scriptPath.empty())) runFinalScore();
    }
    setTextMode();
    removeKeyboard();
    platformExit(left || asRecorded ? 0 : 1);
}

bool prepareRecordFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!ec && std::filesystem::is_directory(folder, ec)) return true;
    error = "--record " + folder + ": cannot make the folder" + (ec ? ": " + ec.message() : std::string(" (a file is in the way)"));
    return false;
}

#include "frontend/replay_view.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/log.h"
#include "common/new_file.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/screens.h"
#include "match/match_loop.h"
#include "match/replay.h"
#include "platform/present.h"
#include "video/video_export.h"

namespace {

// A match's replay file while it is written takes twice the finished file at
// the most (a few KB); this leaves room for the blocks of a long one.
constexpr uint64_t recordFolderRoom = 256u * 1024u;

Replay watched;
std::string watchedPath;

// --- Exporting the replay as a video ---

VideoExport video;
bool exporting = false;
std::string videoError;  // the first frame or sound that could not be written

// "1:05" from frames at the pace.
std::string playingTime(uint64_t frames, int fps) {
    const uint64_t seconds = frames / static_cast<uint64_t>(fps > 0 ? fps : 60);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

// A bar of the frames written against the replay's, redrawn in place on a
// terminal at each per cent.
void showProgress(bool last) {
    static int shown = -1;
    if (!::isatty(STDERR_FILENO)) return;
    const uint64_t total = watched.frames.size();
    const int percent = last ? 100 : static_cast<int>(std::min<uint64_t>(99, video.frames * 100 / total));
    if (percent == shown) return;
    shown = percent;
    std::string bar(40, '-');
    for (int i = 0; i < percent * 40 / 100; ++i) bar[static_cast<std::size_t>(i)] = '#';
    std::fprintf(stderr, "\r%s [%s] %3d%%  %s of %s%s", video.path.c_str(), bar.c_str(), percent,
                 playingTime(last ? total : video.frames, video.fps).c_str(), playingTime(total, video.fps).c_str(),
                 last ? "\n" : "");
    std::fflush(stderr);
}

void writeVideoFrame(const uint8_t* screen, const uint8_t* palette) {
    if (!videoError.empty()) return;
    uint32_t colours[256];
    buildColourTable(palette, colours);
    if (!videoExportFrame(video, screen, colours, videoError)) return;
    showProgress(false);
}

// The mix from the first frame of the match on: the video's sound starts
// with its picture, and the sounds of a frame with that frame.
void writeVideoSound(const int16_t* samples, int count) {
    if (!videoError.empty() || video.frames == 0) return;
    videoExportSound(video, samples, count, videoError);
}

// Closing the program during an export leaves no half-written video.
void stopExport() {
    videoExportAbandon(video);
    logError(video.path + ": the export was stopped; no video was written");
    setTextMode();
    removeKeyboard();
    platformExit(1);
}

// After the match: the video finished and told, or the reason it failed.
bool finishVideo() {
    platformSetMatchFrameSink(nullptr);
    // The final whistle sounds on after the last frame.
    platformMixTheRest();
    platformSetSoundSink(nullptr);
    std::string error = videoError;
    if (error.empty() && videoExportFinish(video, error)) {
        showProgress(true);
        logNote(video.path + ": " + std::to_string(video.frames) + " frames (" + playingTime(video.frames, video.fps) +
                " at " + std::to_string(video.fps) + " frames a second), " + std::to_string(video.width) + " x " +
                std::to_string(video.height) + ", " + video.codec +
                (video.soundCodec.empty() ? ", no sound" : " with " + video.soundCodec + " sound"));
        return true;
    }
    videoExportAbandon(video);
    logError(error.rfind(video.path, 0) == 0 ? error : video.path + ": " + error);
    return false;
}

// "2 - 1, time up", "0 - 0, left" or "1 - 1, closed".
std::string scoreText(int score1, int score2, MatchOutcome outcome) {
    return std::to_string(score1) + " - " + std::to_string(score2) +
           (outcome == MatchOutcome::TimeUp ? ", time up" : outcome == MatchOutcome::Quit ? ", left" : ", closed");
}

std::string recordedText(const Replay& r) {
    return r.complete ? scoreText(r.score[1], r.score[2], r.outcome) : "an incomplete recording";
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

bool prepareVideoExport(const std::string& path, const PlatformConfig& config, std::string& error) {
    // --scale 3 (the default) is blocks of 5 x 6, 6 of 10 x 12, and so on.
    const int blocks = std::clamp(config.scale / 3, 1, 4);
    if (!videoExportOpen(video, path, blocks, watched.fps, config.sound ? headlessSoundRate : 0, error)) return false;
    if (config.sound) platformSetSoundSink(writeVideoSound);
    exporting = true;
    return true;
}

void watchReplay() {
    // The start-up of the game without the logo and the greeting.
    startUp();

    if (exporting) {
        platformSetQuitHandler(stopExport);
        platformSetMatchFrameSink(writeVideoFrame);
    }
    playBackReplay(watched);
    const MatchOutcome outcome = runMatch();
    if (exporting && !finishVideo()) {
        setTextMode();
        removeKeyboard();
        platformExit(1);
    }
    const bool left = playbackLeftByViewer();
    const bool asRecorded = playbackEndedAsRecorded();
    if (!left) {
        const std::string score = std::to_string(matchWorld.state.score[1]) + " - " +
                                  std::to_string(matchWorld.state.score[2]);
        const std::string shown = scoreText(matchWorld.state.score[1], matchWorld.state.score[2], outcome);
        if (asRecorded && !watched.complete)
            logNote(watchedPath + ": " + score + " where the recording stops: an incomplete recording, the game "
                                              "ended before the match did");
        else if (asRecorded)
            logNote(watchedPath + ": " + scoreText(matchWorld.state.score[1], matchWorld.state.score[2],
                                                   watched.outcome) + ", as recorded");
        else
            logError(watchedPath + ": the match went differently from its recording (" + shown + "; recorded " +
                     recordedText(watched) + ")");
        // A headless run without a script has nobody to close the final score.
        const PlatformConfig& config = platformConfig();
        if (!(config.headless && config.scriptPath.empty())) runFinalScore();
    }
    setTextMode();
    removeKeyboard();
    platformExit(left || asRecorded ? 0 : replayWentDifferentlyExitCode);
}

bool prepareRecordFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        error = "--record " + folder + ": cannot make the folder" +
                (ec ? ": " + ec.message() : std::string(" (a file is in the way)"));
        return false;
    }
    // A file must be creatable there (permissions, a read-only disk, a
    // folder like /proc), and there must be room for a whole match.
    const std::string probe = folder + "/.brummelikasto-" + std::to_string(::getpid()) + ".probe";
    int fd = -1;
    std::string reason;
    const NewFileResult made = openNewFile(probe, fd, reason);
    if (made != NewFileResult::Written) {
        error = "--record " + folder + ": cannot write there" +
                (made == NewFileResult::Failed ? ": " + reason : std::string(" (a file is in the way)"));
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) == 0) {
        const uint64_t free = uint64_t{disk.f_bavail} * disk.f_frsize;
        if (free < recordFolderRoom) {
            error = "--record " + folder + ": no room for a replay (" + std::to_string(free / 1024) +
                    " KB free, " + std::to_string(recordFolderRoom / 1024) + " KB needed)";
            return false;
        }
    }
    return true;
}

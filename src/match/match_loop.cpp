// One match on the screen: the pitch of the chosen arena, then frame after
// frame of inputs, rules, picture and pause key until time runs out or a
// player leaves.
#include "match/match_loop.h"

#include <cerrno>
#include <cstring>

#include "ai/computer.h"
#include "assets/font.h"
#include "audio/match_sounds.h"
#include "audio/mixer.h"
#include "common/cp437.h"
#include "common/extras.h"
#include "common/log.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "assets/loading.h"
#include "match/match_core.h"
#include "match/match_input.h"
#include "rules/tables.h"
#include "platform/platform.h"

MatchWorld matchWorld = programStartWorld();
MatchScreen matchScreen;

namespace {

struct MatchLoop {
    InputSource source[3] = {InputSource::Keys, InputSource::Keys, InputSource::Keys};
    ComputerPlayer computer[3];
    // Recording
    std::string folder;
    Recorder recorder;
    std::string lastWritten;
    QuitHandler outerQuit = nullptr;  // the program's quit handler, during a recorded match
    // Playing back
    const Replay* replay = nullptr;
    Playback playback;
    bool leftByViewer = false;
    bool asRecorded = false;
    // Sound: the frames heard, counted from the kick-off of the match.
    MatchSounds sounds;
    int64_t frame = 0;
    bool muteKeyWasDown = false;
};

const std::string_view pauseItems[] = {"TAKAISIN PELIIN"_cp437, "POIS PELISTÄ"_cp437};

// M mutes and unmutes the sound during a match.
constexpr uint8_t muteKey = scanCodeNamed("M");

MatchLoop loop;

bool playing() { return loop.replay != nullptr; }

}  // namespace

MatchSetup setupFromChoices() {
    MatchSetup setup;
    setup.arena = chosenArena;
    setup.paddle[1] = chosenPaddle[1];
    setup.paddle[2] = chosenPaddle[2];
    setup.options = options;
    setSetupName(setup, 1, shownName(1));
    setSetupName(setup, 2, shownName(2));
    return setup;
}

namespace {

// The next frame's input from each player's source; false when a replay
// has run out of frames.
bool nextInput(FrameInput& input) {
    FrameInput recorded;
    if (playing() && !playbackInput(loop.playback, recorded)) return false;
    if (playing()) {
        input = recorded;
    } else {
        input = FrameInput{};
        input.second = liveSecond();
        input.kickOffSeed = liveKickOffSeed();
    }
    for (int p = 1; p <= 2; ++p) {
        switch (loop.source[p]) {
            case InputSource::Keys: input.actions[p] = liveActions(p); break;
            case InputSource::Replay: input.actions[p] = recorded.actions[p]; break;
            case InputSource::Computer: input.actions[p] = computerActions(loop.computer[p], matchWorld); break;
        }
    }
    return true;
}

// The headless event log's line for each event of the frame.
void logEvents(const FrameReport& report, int64_t frame) {
    if (!platformLoggingEvents()) return;
    static constexpr const char* names[] = {"goal", "wall", "paddle", "catch", "shot", "kickoff", "second", "timeup"};
    for (int i = 0; i < report.eventCount; ++i) {
        const MatchEvent& e = report.events[i];
        platformLogEvent(std::to_string(frame) + " " + names[static_cast<int>(e.kind)] + " " +
                         std::to_string(e.player) + " " + std::to_string(e.value));
    }
}

void followMuteKey() {
    const bool down = keyDown(muteKey);
    if (down && !loop.muteKeyWasDown) soundMuted = !soundMuted;
    loop.muteKeyWasDown = down;
}

// The replay file of the match is finished; a write that failed is told on
// the console and, after a match on the screen, in a message box.
void finishRecording(MatchOutcome outcome, bool onScreen) {
    if (!loop.recorder.active) return;
    platformSetQuitHandler(loop.outerQuit);
    std::string error;
    const std::string path = recorderEnd(loop.recorder, outcome, matchWorld.state, error);
    if (!path.empty()) {
        loop.lastWritten = path;
        return;
    }
    const bool kept = loop.recorder.file.frames > 0;
    logError("cannot save the replay: " + error + (kept ? " (the match up to then stays readable)" : ""));
    if (!onScreen) return;
    const int failure = loop.recorder.file.failure;
    // The first line is the widest: the box takes its width.
    showMessageBox("UUSINNAN TALLENNUS KESKEYTYI:"_cp437,
                   failure == ENOSPC || failure == EFBIG || failure == EDQUOT ? "LEVY ON TÄYNNÄ."_cp437
                                                                               : "KIRJOITUS EPÄONNISTUI."_cp437,
                   kept ? "OTTELUN ALKU ON TALLESSA."_cp437 : "");
}

// Closing the game during a recorded match (the window, SIGTERM, SIGINT, the
// end of a headless script) finishes its replay, then quits as before.
void closeDuringMatch() {
    finishRecording(MatchOutcome::Closed, false);
    if (loop.outerQuit) loop.outerQuit();
}

// The computer's own generator is seeded from a sequence of its own, apart
// from the kick-off seeds (the time of day), so that nothing it draws tells
// it how the match's draws will go. Its matches are kept as the keys it
// pressed, so a replay needs none of its draws.
uint32_t computerSeed() {
    static Random seeds = [] {
        Random r;
        seedRandom(r, 0x4B4F4E45u);
        return r;
    }();
    return randomBelow(seeds, 0xFFFFFFFFu);
}

// Each side's source: the replay being played back, or the computer or the
// keys as chosen.
void chooseSources() {
    for (int p = 1; p <= 2; ++p) {
        if (playing()) {
            loop.source[p] = InputSource::Replay;
        } else if (playerController[p] != Controller::Person) {
            loop.source[p] = InputSource::Computer;
            computerBegin(loop.computer[p], p, static_cast<ComputerLevel>(playerController[p]), computerSeed());
        } else {
            loop.source[p] = InputSource::Keys;
        }
    }
}

// A person against the computer: the arrow to the person's paddle, and
// "SINÄ" by it for the first seconds, so that the person finds it at the
// first kick-off, when the picture shows the ball and not the paddles.
void markThePerson() {
    constexpr uint16_t youSeconds = 3;
    matchScreen.arrow[1] = matchScreen.arrow[2] = false;
    matchScreen.youPlayer = 0;
    matchScreen.youFrames = 0;
    if (playing() || !extras.arrowsAgainstComputer) return;
    for (int p = 1; p <= 2; ++p)
        if (loop.source[p] == InputSource::Keys && loop.source[3 - p] == InputSource::Computer) {
            matchScreen.arrow[p] = true;
            matchScreen.youPlayer = static_cast<uint8_t>(p);
            const int fps = platformConfig().fps > 0 ? platformConfig().fps : 60;
            matchScreen.youFrames = static_cast<uint16_t>(youSeconds * fps);
        }
}

}  // namespace

// --- What every match does, offline or online (match_core.h) ---

void matchLoadBackdrops() {
    loadPictureOrStop(arenaTopBackdrop(chosenArena), Page::BackdropTop);
    loadPictureOrStop(arenaBottomBackdrop(chosenArena), Page::BackdropBottom);
}

void matchBegin(const FrameReport& start, int fps, uint32_t seed) {
    if (playing()) playbackFollow(loop.playback, start);
    matchScreenFollow(matchScreen, start);
    matchSoundsBegin(loop.sounds);
    loop.frame = 0;
    logEvents(start, 0);
    matchSoundsFollow(loop.sounds, 0, start);
    if (!loop.folder.empty()) {
        recorderBegin(loop.recorder, matchWorld, matchScreen.flickerPosition, fps, seed, loop.folder);
        loop.outerQuit = platformQuitHandler();
        platformSetQuitHandler(closeDuringMatch);
    }
    platformSetMatchRunning(true);
}

void matchShowFrame(const FrameReport& report, int64_t frame) {
    matchScreenFollow(matchScreen, report);
    matchSoundsFollow(loop.sounds, frame, report);
}

void matchKeepFrame(const FrameInput& input, const FrameReport& report, int64_t frame) {
    recorderFrame(loop.recorder, input, report);
    logEvents(report, frame);
}

void matchPresent() {
    copyPage(Page::Work, Page::Screen);
    platformPaceFrame();
    followMuteKey();
}

uint8_t matchPauseMenu(void (*eachPass)()) {
    platformSetMatchRunning(false);
    recorderFlush(loop.recorder);
    const uint8_t choice = runMenuOf(100, 80, pauseItems, 2, 1, 1, 0, eachPass);
    if (choice != 2) platformSetMatchRunning(true);
    return choice;
}

MatchOutcome matchEnd(MatchOutcome outcome) {
    platformSetMatchRunning(false);
    finishRecording(outcome, true);
    if (playing()) {
        loop.asRecorded = !loop.leftByViewer && playbackAsRecorded(loop.playback, outcome, matchWorld.state);
        loop.replay = nullptr;
    }
    fadeToBlack();
    return outcome;
}

void matchBeginLive() {
    loop.replay = nullptr;
    // Nobody plays the computer online: no marks from a match before.
    matchScreen.arrow[1] = matchScreen.arrow[2] = false;
    matchScreen.youPlayer = 0;
    matchScreen.youFrames = 0;
}

// --- The match on this machine ---

MatchOutcome runMatch() {
    matchWorld.setup = setupFromChoices();
    matchLoadBackdrops();
    uint32_t seed = liveKickOffSeed();
    if (playing()) {
        playbackBegin(loop.playback, *loop.replay);
        seed = playbackSeed(loop.playback);
    }
    chooseSources();
    markThePerson();
    matchBegin(startMatch(matchWorld, seed), platformConfig().fps, seed);

    for (;;) {
        FrameInput input;
        // A replay ends with its last recorded frame.
        if (!nextInput(input)) return matchEnd(MatchOutcome::Quit);
        const FrameReport report = matchFrame(matchWorld, input);
        ++loop.frame;
        matchKeepFrame(input, report, loop.frame);
        if (playing()) playbackFollow(loop.playback, report);
        matchShowFrame(report, loop.frame);
        if (report.result == FrameResult::TimeUp) return matchEnd(MatchOutcome::TimeUp);
        // The kick-off positions are not shown: the next frame moves on from them.
        if (report.result == FrameResult::Restart) continue;
        drawMatchFrame(matchWorld, matchScreen);
        matchPresent();

        if (keyDown(playerKeys[1].pause) || keyDown(playerKeys[2].pause) || (playing() && keyDown(scan::esc))) {
            if (playing()) {
                // Watching a replay, Esc leaves it.
                loop.leftByViewer = true;
                return matchEnd(MatchOutcome::Quit);
            }
            if (matchPauseMenu(nullptr) == 2) return matchEnd(MatchOutcome::Quit);
        }
    }
}

void recordMatchesInto(const std::string& folder) { loop.folder = folder; }

const std::string& recordFolder() { return loop.folder; }

const std::string& lastRecordedReplayPath() { return loop.lastWritten; }

void playBackReplay(const Replay& replay) {
    loop.replay = &replay;
    loop.leftByViewer = false;
    loop.asRecorded = false;
    options = replay.options;
    playerName[1] = replay.name[1];
    playerName[2] = replay.name[2];
    chosenArena = replay.arena;
    for (int p = 1; p <= 2; ++p) {
        chosenPaddle[p] = replay.paddle[p];
        loadPaddleSpriteOrStopLater(p, replay.paddle[p]);
    }
    replayCarryOver(replay, matchWorld.state);
    matchScreen.flickerPosition = replay.flickerPosition;
}

bool playbackLeftByViewer() { return loop.leftByViewer; }

bool playbackEndedAsRecorded() { return loop.asRecorded; }

void resetMatchLoop() {
    loop = MatchLoop{};
    matchWorld = programStartWorld();
    matchScreen = MatchScreen{};
}

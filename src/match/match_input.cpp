#include "match/match_input.h"

#include <cstdio>

#include "assets/sprites.h"
#include "common/random.h"
#include "common/shared_state.h"
#include "display/keyboard.h"
#include "match/match_screen.h"
#include "match/match_state.h"
#include "match/tables.h"
#include "platform/platform.h"

namespace {

enum class Mode : uint8_t { Live, Record, PlayBack };

struct InputState {
    Mode mode = Mode::Live;
    // Recording
    std::string folder;
    bool recording = false;  // between the begin and the end of a match
    Replay record;
    std::string lastWritten;
    // Playing back
    Replay replay;
    bool playing = false;  // between the begin and the end of the match
    std::size_t nextFrame = 0;
    std::size_t nextSeed = 0;
    std::size_t nextState = 0;
    uint16_t frameKeys = 0;
    bool ranOut = false;  // a kick-off found no seed left
    bool asRecorded = false;
    bool leftByViewer = false;
};

InputState input;

uint16_t liveSecond() { return static_cast<uint16_t>(platformTimeOfDayMs() / 1000 % 60); }

}  // namespace

bool matchKeyDown(uint8_t code) {
    if (input.playing) {
        const int bit = replayKeyBit(code);
        return bit >= 0 && (input.frameKeys >> bit) & 1;
    }
    const bool down = keyDown(code);
    if (input.recording && down && !input.record.frames.empty()) {
        const int bit = replayKeyBit(code);
        if (bit >= 0) input.record.frames.back() = static_cast<uint16_t>(input.record.frames.back() | (1u << bit));
    }
    return down;
}

uint16_t matchClockSecond() {
    if (input.playing) {
        if (input.nextFrame >= input.replay.frames.size()) {
            // Past the recording: nothing held, the clock stands still.
            input.frameKeys = 0;
            return match.lastSecond;
        }
        const std::vector<ReplayRandomState>& states = input.replay.randomStates;
        if (input.nextState < states.size() && states[input.nextState].frame == input.nextFrame)
            setRandomState(states[input.nextState++].state);
        const uint16_t frame = input.replay.frames[input.nextFrame++];
        input.frameKeys = replayFrameKeys(frame);
        return replayFrameSecond(frame);
    }
    const uint16_t second = liveSecond();
    if (input.recording) input.record.frames.push_back(replayFrame(0, second));
    return second;
}

void matchReseed() {
    if (input.playing) {
        const std::vector<uint32_t>& seeds = input.replay.seeds;
        if (input.nextSeed < seeds.size()) {
            seedRandom(seeds[input.nextSeed++]);
        } else {
            input.ranOut = true;
            seedRandom(seeds.empty() ? 0 : seeds.back());
        }
        return;
    }
    reseedRandom();
    if (input.recording) input.record.seeds.push_back(lastRandomSeed());
}

void resetMatchInput() { input = InputState{}; }

void recordMatchesInto(const std::string& folder) {
    input.mode = Mode::Record;
    input.folder = folder;
}

void playBackReplay(const Replay& replay) {
    input.mode = Mode::PlayBack;
    input.replay = replay;
    input.asRecorded = false;
    input.leftByViewer = false;
    options = replay.options;
    playerName[1] = replay.name[1];
    playerName[2] = replay.name[2];
    chosenArena = replay.arena;
    for (int p = 1; p <= 2; ++p) {
        chosenPaddle[p] = replay.paddle[p];
        loadPaddleSprite(p, replay.paddle[p]);
        match.paddle[p].catchHeld = replay.catchHeld[p];
        match.paddle[p].carrying = replay.carrying[p];
    }
    match.lastSecond = replay.lastSecond;
    match.paddleFrictionCount = replay.paddleFrictionCount;
    match.ballRollCount = replay.ballRollCount;
    flickerPosition = replay.flickerPosition;
}

bool playingBack() { return input.mode == Mode::PlayBack; }

void matchInputBegin() {
    if (input.mode == Mode::Record) {
        Replay& r = input.record;
        r = Replay{};
        r.arena = chosenArena;
        r.paddle[1] = chosenPaddle[1];
        r.paddle[2] = chosenPaddle[2];
        r.options = options;
        r.name[1] = playerName[1];
        r.name[2] = playerName[2];
        const int fps = platformConfig().fps;
        r.fps = static_cast<uint16_t>(fps < 0 ? 0 : fps > 1000 ? 1000 : fps);
        r.lastSecond = match.lastSecond;
        r.paddleFrictionCount = match.paddleFrictionCount;
        r.ballRollCount = match.ballRollCount;
        for (int p = 1; p <= 2; ++p) {
            r.catchHeld[p] = match.paddle[p].catchHeld ? 1 : 0;
            r.carrying[p] = match.paddle[p].carrying ? 1 : 0;
        }
        r.flickerPosition = flickerPosition;
        input.recording = true;
    } else if (input.mode == Mode::PlayBack) {
        input.playing = true;
        input.nextFrame = input.nextSeed = input.nextState = 0;
        input.frameKeys = 0;
        input.ranOut = false;
    }
}

bool matchInputExhausted() { return input.playing && input.nextFrame >= input.replay.frames.size(); }

void matchInputResumed() {
    // The pause menu drew random numbers between two frames.
    if (input.recording)
        input.record.randomStates.push_back({static_cast<uint32_t>(input.record.frames.size()), randomState()});
}

void matchInputLeftByViewer() {
    if (input.playing) input.leftByViewer = true;
}

void matchInputEnd(MatchOutcome outcome) {
    if (input.recording) {
        input.recording = false;
        Replay& r = input.record;
        r.outcome = outcome;
        r.score[1] = match.score[1];
        r.score[2] = match.score[2];
        std::string error;
        const std::string path = writeReplayFile(input.folder, r, error);
        if (path.empty())
            std::fprintf(stderr, "brummelikasto: cannot save the replay: %s\n", error.c_str());
        else
            input.lastWritten = path;
        r = Replay{};
    }
    if (input.playing) {
        input.playing = false;
        const Replay& r = input.replay;
        input.asRecorded = !input.leftByViewer && !input.ranOut && outcome == r.outcome &&
                           input.nextFrame == r.frames.size() && input.nextSeed == r.seeds.size() &&
                           input.nextState == r.randomStates.size() && match.score[1] == r.score[1] &&
                           match.score[2] == r.score[2];
    }
}

bool playbackEndedAsRecorded() { return input.asRecorded; }

bool playbackLeftByViewer() { return input.leftByViewer; }

const Replay& playbackReplay() { return input.replay; }

const std::string& lastRecordedReplayPath() { return input.lastWritten; }

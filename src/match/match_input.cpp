/*
 * Turns live keys or a stored replay into the per-frame inputs of the match rules, and gathers
 * such inputs into a new replay. In playback, playbackBegin comes first and playbackSeed gives the
 * opening seed; after that playbackFollow must see the report of each frame run from
 * playbackInput, because only the report tells whether a seed was used. In recording,
 * recorderBegin opens the stream, recorderFrame collects frames and seeds in memory and flushes
 * them now and then, and recorderEnd closes the file.
 */
#include "match/match_input.h"

#include <cstdlib>

#include "input/keyboard.h"
#include "platform/platform.h"

namespace {

bool hasEvent(const FrameReport& report, MatchEventKind kind) {
    for (int k = 0; k < report.eventCount; ++k)
        if (report.events[k].kind == kind) return true;
    return false;
}

}  // namespace

// Opposite directions held together are both reported. Pause is not an action: the match loop
// reads that key itself.
uint8_t liveActions(int player) {
    const PlayerKeys& k = playerKeys[player];
    uint8_t actions = 0;
    if (keyDown(k.up)) actions |= action::up;
    if (keyDown(k.down)) actions |= action::down;
    if (keyDown(k.left)) actions |= action::left;
    if (keyDown(k.right)) actions |= action::right;
    if (keyDown(k.grab)) actions |= action::grab;
    return actions;
}

// The second within the minute, 0 to 59: 61500 ms gives 61, then 1.
uint8_t liveSecond() { return static_cast<uint8_t>(platformTimeOfDayMs() / 1000 % 60); }

uint32_t liveKickOffSeed() { return platformTimeOfDayMs(); }

// --- Playing back ---

MatchSetup replaySetup(const Replay& replay) {
    MatchSetup setup;
    setup.arena = replay.arena;
    setup.paddle[1] = replay.paddle[1];
    setup.paddle[2] = replay.paddle[2];
    setup.options = replay.options;
    setSetupName(setup, 1, replay.name[1]);
    setSetupName(setup, 2, replay.name[2]);
    return setup;
}

// Sets the same fields that recorderBegin stores. They must be in the state before the match
// starts, or the playback can drift from the recording.
void replayCarryOver(const Replay& replay, MatchState& state) {
    for (int p = 1; p <= 2; ++p) {
        state.paddle[p].catchHeld = replay.catchHeld[p];
        state.paddle[p].carrying = replay.carrying[p];
    }
    state.lastSecond = replay.lastSecond;
    state.paddleFrictionCount = replay.paddleFrictionCount;
    state.ballRollCount = replay.ballRollCount;
}

// Only the address is kept, so the replay must outlive the playback.
void playbackBegin(Playback& playback, const Replay& replay) {
    playback = Playback{};
    playback.replay = &replay;
}

// Looks without advancing; playbackFollow moves on. Past the end it repeats the last seed, or
// gives 0 if there are none.
uint32_t playbackSeed(Playback& playback) {
    const std::vector<uint32_t>& seeds = playback.replay->seeds;
    if (playback.nextSeed < seeds.size()) return seeds[playback.nextSeed];
    return seeds.empty() ? 0 : seeds.back();
}

bool playbackInput(Playback& playback, FrameInput& input) {
    const Replay& r = *playback.replay;
    if (playback.nextFrame >= r.frames.size()) return false;
    input = FrameInput{};
    // Frames count from 0 here, and the entries must be in ascending order: one whose frame has
    // passed would block those after it.
    if (playback.nextState < r.randomStates.size() && r.randomStates[playback.nextState].frame == playback.nextFrame) {
        input.hasRandomState = 1;
        input.randomState = r.randomStates[playback.nextState++].state;
    }
    const uint16_t frame = r.frames[playback.nextFrame++];
    replayActionsOf(replayFrameKeys(frame), input.actions);
    input.second = static_cast<uint8_t>(replayFrameSecond(frame));
    // Filled in for each frame, as it isn't known beforehand whether the rules will kick off.
    input.kickOffSeed = playbackSeed(playback);
    return true;
}

// With two seeds, the start and the first restart use them up; a third kick-off sets ranOut.
void playbackFollow(Playback& playback, const FrameReport& report) {
    if (!hasEvent(report, MatchEventKind::KickOff)) return;
    if (playback.nextSeed < playback.replay->seeds.size())
        ++playback.nextSeed;
    else
        playback.ranOut = true;
}

bool playbackAsRecorded(const Playback& playback, MatchOutcome outcome, const MatchState& state) {
    const Replay& r = *playback.replay;
    // A match left or closed, and a recording cut short, end with the last
    // recorded frame; only a complete recording knows its score.
    const MatchOutcome expected = r.complete && r.outcome == MatchOutcome::TimeUp ? MatchOutcome::TimeUp : MatchOutcome::Quit;
    // A seed left over means too few kick-offs, ranOut too many; either way the playback diverged.
    return !playback.ranOut && outcome == expected && playback.nextFrame == r.frames.size() &&
           playback.nextSeed == r.seeds.size() && playback.nextState == r.randomStates.size() &&
           (!r.complete || (state.score[1] == r.score[1] && state.score[2] == r.score[2]));
}

// --- Recording ---

void recorderBegin(Recorder& recorder, const MatchWorld& world, uint8_t flickerPosition, int fps,
                   uint32_t firstSeed, const std::string& folder) {
    Replay& r = recorder.record;
    r = Replay{};
    const MatchSetup& setup = world.setup;
    const MatchState& m = world.state;
    r.arena = setup.arena;
    r.paddle[1] = setup.paddle[1];
    r.paddle[2] = setup.paddle[2];
    r.options = setup.options;
    r.name[1] = std::string(setupName(setup, 1));
    r.name[2] = std::string(setupName(setup, 2));
    // Clamped to fit the 16-bit field: -5 becomes 0, 5000 becomes 1000.
    r.fps = static_cast<uint16_t>(fps < 0 ? 0 : fps > 1000 ? 1000 : fps);
    r.lastSecond = m.lastSecond;
    r.paddleFrictionCount = m.paddleFrictionCount;
    r.ballRollCount = m.ballRollCount;
    for (int p = 1; p <= 2; ++p) {
        r.catchHeld[p] = m.paddle[p].catchHeld ? 1 : 0;
        r.carrying[p] = m.paddle[p].carrying ? 1 : 0;
    }
    r.flickerPosition = flickerPosition;
    // The opening kick-off never passes through recorderFrame, so its seed is stored here.
    r.seeds.push_back(firstSeed);
    recorder.error.clear();
    recorder.active = true;
    // If this fails, the recorder stays active with error set: flushes do nothing and recorderEnd
    // reports the reason.
    replayStreamOpen(recorder.file, folder, r, recorder.error);
}

void recorderFrame(Recorder& recorder, const FrameInput& input, const FrameReport& report) {
    if (!recorder.active) return;
    Replay& r = recorder.record;
    // A frame that ends at the clock step or in a kick-off reads no actions:
    // the file keeps only what the rules read.
    const uint16_t keys = report.result == FrameResult::Play ? replayKeysOf(input.actions) : 0;
    // A frame without actions still gets an entry, which keeps the frame count and the seconds in
    // step for playback.
    const uint16_t frame = replayFrame(keys, input.second);
    // A new second of the clock: the frames before it go into the file.
    if (!r.frames.empty() && replayFrameSecond(r.frames.back()) != input.second) recorderFlush(recorder);
    // Added after the flush, so when the second goes from 12 to 13, the first frame of 13 waits
    // for the next flush.
    r.frames.push_back(frame);
    if (hasEvent(report, MatchEventKind::KickOff)) r.seeds.push_back(input.kickOffSeed);
}

void recorderFlush(Recorder& recorder) {
    // After a failed write nothing more is appended, which keeps the first error.
    if (!recorder.active || !recorder.error.empty()) return;
    replayStreamAppend(recorder.file, recorder.record, recorder.error);
}

std::string recorderEnd(Recorder& recorder, MatchOutcome outcome, const MatchState& state, std::string& error) {
    // A second call ends here and leaves error untouched.
    if (!recorder.active) return "";
    recorder.active = false;
    Replay& r = recorder.record;
    r.outcome = outcome;
    r.score[1] = state.score[1];
    r.score[2] = state.score[2];
    std::string path;
    if (!recorder.error.empty())
        replayStreamClose(recorder.file);
    else if (replayStreamFinish(recorder.file, r, recorder.error))
        path = recorder.file.path;
    error = recorder.error;
    // Only the record is emptied; the caller still reads the frame count and failure code from
    // recorder.file.
    r = Replay{};
    return path;
}

std::string defaultReplayFolder() {
    // A variable set to an empty string counts as unset; otherwise the path would start at the
    // root directory.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/brummelikasto/replays";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/brummelikasto/replays";
    return "";
}

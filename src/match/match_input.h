// Where a match's frame inputs come from, and where they go: the live keys
// (the keyboard by physical key, and the gamepads, which press keys of the
// same table), a replay being played back, and the recorder that writes the
// inputs of a match into a replay file. The rules see none of this: they get
// one FrameInput per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/shared_state.h"
#include "rules/match_state.h"
#include "match/replay_stream.h"

// --- Live keys ---

// The actions the player's keys (playerKeys, common/shared_state.h) hold now.
uint8_t liveActions(int player);
// The time-of-day second the clock step sees in live play.
uint8_t liveSecond();
// A live kick-off's seed: the time of day in milliseconds.
uint32_t liveKickOffSeed();

// --- Playing back ---

struct Playback {
    const Replay* replay = nullptr;
    std::size_t nextFrame = 0;
    std::size_t nextSeed = 0;
    std::size_t nextState = 0;
    bool ranOut = false;  // a kick-off found no seed left
};

// The setup a recorded match was played with, and the state it took over
// from the match before it.
MatchSetup replaySetup(const Replay& replay);
void replayCarryOver(const Replay& replay, MatchState& state);

void playbackBegin(Playback& playback, const Replay& replay);
// The seed of the next kick-off.
uint32_t playbackSeed(Playback& playback);
// The next recorded frame's input; false once every frame has been played.
bool playbackInput(Playback& playback, FrameInput& input);
// After a frame (or the start of the match): a kick-off used up its seed.
void playbackFollow(Playback& playback, const FrameReport& report);
// Whether the playback ran through every recorded frame, kick-off and random
// state and ended as the recording did, with the same score.
bool playbackAsRecorded(const Playback& playback, MatchOutcome outcome, const MatchState& state);

// --- Recording ---

// The replay file is written as the match goes: created at the kick-off,
// the frames appended whenever the clock's second changes (so at least once
// a second) and when the pause menu opens, finished at the end.
struct Recorder {
    bool active = false;
    Replay record;
    ReplayStream file;
    std::string error;  // the first write that failed, empty while all went well
};

// The match has begun with the kick-off seeded from firstSeed: its setup and
// the state it carried over from before. The file is created in the folder.
void recorderBegin(Recorder& recorder, const MatchWorld& world, uint8_t flickerPosition, int fps,
                   uint32_t firstSeed, const std::string& folder);
// One frame of the rules: the inputs the rules read and the seed of a kick-off.
void recorderFrame(Recorder& recorder, const FrameInput& input, const FrameReport& report);
// The frames so far go into the file now.
void recorderFlush(Recorder& recorder);
// The match is over: the file is finished. Returns its path, or an empty
// string with the reason in error (the frames written before stay in it).
std::string recorderEnd(Recorder& recorder, MatchOutcome outcome, const MatchState& state, std::string& error);
// The game's own folder of replays (online matches are recorded there when
// no other folder is given): $XDG_DATA_HOME/brummelikasto/replays or
// ~/.local/share/brummelikasto/replays; empty when neither is set.
std::string defaultReplayFolder();

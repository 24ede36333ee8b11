// What the rules take from outside the match state: the keys, the second of
// the time of day, and the reseed at a kick-off. In live play these read the
// key-state table and the clock as they are; while a match is recorded they
// also note what they saw, and a match played back from a replay is fed from
// the recording instead.
#pragma once

#include <cstdint>
#include <string>

#include "match/match_loop.h"
#include "match/replay.h"

// Whether the key is down for the rules.
bool matchKeyDown(uint8_t code);
// The second (0 to 59) of the time of day for the clock step. Called once
// per frame, before anything else of the frame: a frame's record starts here.
uint16_t matchClockSecond();
// Reseeds the random generator for a kick-off.
void matchReseed();

// --- Recording and playing back ---

// Back to live play, nothing recorded or played back.
void resetMatchInput();
// Every match from now on is written as a replay file into the folder.
void recordMatchesInto(const std::string& folder);
// The next match is played back from the replay: its choices, options, names,
// paddle sprites and carried-over match state are set now.
void playBackReplay(const Replay& replay);
bool playingBack();

// Called by the match loop.
// The match begins (before its reset and kick-off).
void matchInputBegin();
// While playing back: every recorded frame has been run.
bool matchInputExhausted();
// The pause menu closed and the match goes on.
void matchInputResumed();
// The match is over; a recorded match is written out here (a failure is
// reported on the console and the game goes on).
void matchInputEnd(MatchOutcome outcome);
// While playing back: the viewer left with Esc before the end.
void matchInputLeftByViewer();

// After a playback: whether it ran through every recorded frame, kick-off and
// random state and ended as the recording did, with the same score.
bool playbackEndedAsRecorded();
bool playbackLeftByViewer();
// The replay being played back.
const Replay& playbackReplay();
// The path of the replay file written last, empty if none was.
const std::string& lastRecordedReplayPath();

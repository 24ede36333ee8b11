// One match on the screen, from kick-off to the end, and the program-wide
// state that goes from one match to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "match/match_screen.h"
#include "rules/match_state.h"

struct Replay;

// Where a player's frame inputs come from.
enum class InputSource : uint8_t { Keys, Replay, Computer };

// The match world and its picture. A match takes over from the match
// before it the fields that the kick-off does not set.
extern MatchWorld matchWorld;
extern MatchScreen matchScreen;

// The match with the front end's choices, options and names; each side's
// inputs from the replay being played back, the computer, or the keys.
MatchOutcome runMatch();

// Every match from now on is written as a replay file into the folder.
void recordMatchesInto(const std::string& folder);
// The folder matches are recorded in, empty when they are not.
const std::string& recordFolder();
// The path of the replay file written last, empty if none was.
const std::string& lastRecordedReplayPath();

// The next match is played back from the replay: its choices, options,
// names, paddle sprites and carried-over state are set now. The replay must
// stay in place until the match is over.
void playBackReplay(const Replay& replay);
// After a playback: whether the viewer left it with Esc, and whether it
// ran through every recorded frame and ended as the recording did.
bool playbackLeftByViewer();
bool playbackEndedAsRecorded();

// Back to the state of a program that has just started: live keys for both
// players, nothing recorded or played back, the world as at start-up.
void resetMatchLoop();

// What a player hears of a match: the effects for the events of each frame
// the match reports. Frames are numbered from the kick-off of startMatch
// (frame 0); a frame is heard once, the first time it is followed, so a
// match that runs frames again (a rollback in online play) does not sound
// them twice.
#pragma once

#include <cstdint>

#include "rules/match_state.h"

struct MatchSounds {
    int64_t lastHeard = -1;  // the newest frame that has sounded
};

// A new match: its frames are numbered from 0 again.
void matchSoundsBegin(MatchSounds& sounds);
// The variant of the effect of an event of the kind in the frame: from the
// two alone, so that a replay always sounds the same.
int effectVariantOf(int64_t frame, MatchEventKind kind);

// The effects of the frame's events, unless that frame was heard already.
void matchSoundsFollow(MatchSounds& sounds, int64_t frame, const FrameReport& report);

// What every match does, on this machine or against another one: the pitch,
// the kick-off, the sounds, the recorder and its quit handler, the picture
// and its pace, the pause menu, the end. The loops (runMatch in
// match_loop.cpp, runOnlineMatch in online_match.cpp) add only where their
// frames come from.
#pragma once

#include <cstdint>

#include "match/match_loop.h"

// The setup of a match from the front end's choices, options and names.
MatchSetup setupFromChoices();
// The chosen arena's two backdrops, from the data files.
void matchLoadBackdrops();
// The next match is played live (no replay), online: no person is marked.
void matchBeginLive();
// After startMatch(matchWorld, seed): the kick-off is shown and heard, the
// recording begins (when matches are recorded), and the match runs.
void matchBegin(const FrameReport& start, int fps, uint32_t seed);
// A frame run (counted from the kick-off, 1 for the first): the picture and
// the sound follow its events.
void matchShowFrame(const FrameReport& report, int64_t frame);
// A frame that holds (offline every frame, online the confirmed ones): the
// recorder takes it and the event log tells its events.
void matchKeepFrame(const FrameInput& input, const FrameReport& report, int64_t frame);
// The drawn work page on the screen, at the frame's pace; the mute key.
void matchPresent();
// The pause menu (1: go on, 2: leave), with the replay written so far in its
// file; eachPass as for runMenuOf. The match runs again unless 2 was chosen.
uint8_t matchPauseMenu(void (*eachPass)());
// The match is over: the replay file finished, the playback judged, the
// picture faded out.
MatchOutcome matchEnd(MatchOutcome outcome);

// One match on the screen, from kick-off to the end, and the program-wide
// state that goes from one match to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "match/match_screen.h"
#include "rules/match_state.h"
#include "net/rollback.h"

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

// How an online match ended: the time ran out, this side or the other left
// from the pause, the other side fell silent or closed the link, or the two
// machines' worlds went apart.
enum class OnlineEnd : uint8_t { TimeUp, LeftHere, LeftThere, Lost, Desync };

// What a side has said before the match (its hello, its paddle, the arena):
// each went once on the reliable channel, and is repeated on the frames
// channel every tenth of a second until the other side's first frame packet
// shows that it is in the match too. A reliable message that is lost is
// resent ever later, and each of these only states a fact.
struct OnlineSaid {
    uint8_t bytes[4][128];
    std::size_t size[4] = {};
    int count = 0;
    uint64_t lastRepeatMs = 0;
};
// Keeps the message's bytes (while there is room), and sends the whole lot
// again on the frames channel when a tenth of a second has passed.
void onlineSaidKeep(OnlineSaid& said, const uint8_t* bytes, std::size_t size);
void onlineSaidRepeat(OnlineSaid& said);

struct OnlineMatch {
    NetSessionSetup setup;
    OnlineSaid said;
    // For tests: this side's world starts one unused byte apart, which only
    // the exchanged checksums can see.
    bool startApart = false;
    // After the match:
    OnlineEnd end = OnlineEnd::TimeUp;
    NetStats stats;
    int64_t confirmedFrames = 0;
    uint64_t elapsedMs = 0;
    uint64_t bytesSent = 0, bytesReceived = 0;
    int64_t desyncFrame = 0;
    uint32_t localChecksum = 0, remoteChecksum = 0;
};

// The match against the other machine over the open link (platform/
// net_link.h), with the front end's choices, options and names; the local
// side plays setup.localPlayer with either player's keys. It is recorded
// like any other match when matches are recorded.
MatchOutcome runOnlineMatch(OnlineMatch& online);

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

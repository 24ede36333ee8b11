// The match against another machine: the match loop's core (match_core.h)
// with the frames of a rollback session, the link kept up through the
// online peer (net/peer.h), and the pause shared by both sides.
#pragma once

#include <cstdint>

#include "match/match_loop.h"
#include "net/peer.h"
#include "net/rollback.h"

// How an online match ended: the time ran out, this side or the other left
// from the pause, the other side fell silent or closed the link, or the two
// machines' worlds went apart.
enum class OnlineEnd : uint8_t { TimeUp, LeftHere, LeftThere, Lost, Desync };

struct OnlineMatch {
    NetSessionSetup setup;
    Peer* peer = nullptr;  // the other side, as the screens before the match left it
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

// The match against the other machine over the open link, with the front
// end's choices, options and names; the local side plays setup.localPlayer
// with either player's keys. It is recorded like any other match when
// matches are recorded.
MatchOutcome runOnlineMatch(OnlineMatch& online);

// The other machine of an online game as this side knows it: the one place
// that pumps the link (net/link.h), sends to it, keeps what this side said
// and what the other side said, and hands frame packets to the rollback
// session during the match. The screens before the match and the online
// match loop both go through it.
//
// Like the session it reads no clock: the caller gives the time. The link's
// own code (ENet natively, WebRTC in the browser) is linked with the game.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/link.h"
#include "net/protocol.h"
#include "net/rollback.h"

// What a side has said before the match (its hello, its paddle, the arena):
// each went once on the reliable channel, and is repeated on the frames
// channel every tenth of a second until the other side's first frame packet
// shows that it is in the match too. A reliable message that is lost is
// resent ever later, and each of these only states a fact.
struct PeerSaid {
    uint8_t bytes[4][128];
    std::size_t size[4] = {};
    int count = 0;
    uint64_t lastRepeatMs = 0;
};

// What the other side has said so far.
struct PeerHeard {
    bool hello = false;
    NetHello helloMessage;
    bool refused = false;
    NetRefusal refusal{};
    uint8_t paddle = 0;
    uint8_t arena = 0;
    bool left = false;
    bool resumed = false;  // went on from the pause (cleared by the match loop when it opens one)
};

struct Peer {
    PeerSaid said;
    PeerHeard heard;
    // The link went (closed, failed, or in the match silent past the limit).
    bool lost = false;
    // During the match: the session that takes the frame packets.
    NetSession* session = nullptr;
    uint32_t silenceLimitMs = 5000;
    uint64_t lastPacketMs = 0;
    // This side went on from the pause at this frame: the resume is repeated
    // on the frames channel until the other side's inputs past it confirm a
    // frame (it went on too); -1 while none is owed.
    int64_t resumedAt = -1;
    uint64_t lastResumeMs = 0;
    uint8_t buffer[linkMaxDatagram];
};

// A fresh peer for a new online game.
void peerBegin(Peer& peer);
// The message on the reliable channel; what is not a leave is also kept to
// be repeated until the other side is in the match.
void peerSay(Peer& peer, const NetMessage& message);
// One message without a field (resume, leave) on the channel.
void peerSend(NetMessageKind kind, LinkChannel channel = LinkChannel::Messages);
// Does the link's work and takes in what it brought: the other side's
// messages on either channel, and during the match its frame packets for the
// session (before the match they are left alone: they come again until
// acknowledged). Also repeats what is owed: what was said, a resume.
void peerPump(Peer& peer, uint64_t nowMs);
// Whether the other side has gone: it left, refused, or the link is lost.
bool peerGone(const Peer& peer);

// The match: frame packets go to the session from now on (and are taken
// from it until peerEndMatch).
void peerStartMatch(Peer& peer, NetSession& session);
void peerEndMatch(Peer& peer);
// Sends the session's packet; unless forced, at most once in 15 ms (the
// menus and waits poll more often than frames are shown).
void peerSendFrames(Peer& peer, uint64_t nowMs, bool force);
// This side went on from the pause: told once reliably and repeated on the
// frames channel until the other side's inputs show it went on too.
void peerResume(Peer& peer);

// The other machine of an online game: one pump and one way to send for the
// screens before the match and for the match itself.
#include "net/peer.h"

#include <cstring>

namespace {

// Keeps the encoded bytes, so a repeat needs no second encoding. There is room for four messages
// of up to 128 bytes; one beyond that is left out without a sign, though peerSay has already sent
// it once.
void keep(PeerSaid& said, const uint8_t* bytes, std::size_t size) {
    if (said.count >= 4 || size > sizeof said.bytes[0]) return;
    std::memcpy(said.bytes[said.count], bytes, size);
    said.size[said.count++] = size;
}

// What was said before the match, again on the frames channel once a tenth
// of a second has passed, until the other side's first frame packet.
void repeatSaid(Peer& peer, uint64_t nowMs) {
    if (peer.session && peer.session->stats.packetsReceived > 0) return;
    if (nowMs - peer.said.lastRepeatMs < 100) return;
    peer.said.lastRepeatMs = nowMs;
    for (int k = 0; k < peer.said.count; ++k) linkSend(LinkChannel::Frames, peer.said.bytes[k], peer.said.size[k]);
}

// The resume stays owed until the session's confirmed frame passes the one peerResume noted: with
// resumedAt 500, a confirmed frame of 500 keeps the repeats going and 501 ends them.
void repeatResume(Peer& peer, uint64_t nowMs) {
    if (peer.resumedAt < 0 || !peer.session) return;
    if (netSessionConfirmedFrame(*peer.session) > peer.resumedAt) {
        peer.resumedAt = -1;
        return;
    }
    if (nowMs - peer.lastResumeMs < 50) return;
    peer.lastResumeMs = nowMs;
    peerSend(NetMessageKind::Resume, LinkChannel::Frames);
}

// Each case stores values and counts nothing, so a hello, paddle or arena that comes again through
// the other side's repeats writes the same values once more.
void heard(PeerHeard& heard, const NetMessage& m) {
    switch (m.kind) {
        case NetMessageKind::Hello:
            heard.hello = true;
            heard.helloMessage = m.hello;
            break;
        case NetMessageKind::Refuse:
            heard.refused = true;
            heard.refusal = m.refusal;
            break;
        case NetMessageKind::Shop: heard.paddle = m.paddle; break;
        case NetMessageKind::Arena: heard.arena = m.arena; break;
        case NetMessageKind::Leave: heard.left = true; break;
        case NetMessageKind::Resume: heard.resumed = true; break;
    }
}

}  // namespace

void peerBegin(Peer& peer) { peer = Peer{}; }

void peerSay(Peer& peer, const NetMessage& message) {
    // As long as a slot of PeerSaid, so whatever encodes here also passes the size test in keep.
    uint8_t bytes[128];
    const std::size_t n = encodeNetMessage(message, bytes, sizeof bytes);
    if (n == 0) return;
    linkSend(LinkChannel::Messages, bytes, n);
    if (message.kind != NetMessageKind::Leave) keep(peer.said, bytes, n);
}

void peerSend(NetMessageKind kind, LinkChannel channel) {
    NetMessage message;
    message.kind = kind;
    uint8_t bytes[64];
    const std::size_t n = encodeNetMessage(message, bytes, sizeof bytes);
    if (n > 0) linkSend(channel, bytes, n);
}

void peerPump(Peer& peer, uint64_t nowMs) {
    linkService();
    repeatSaid(peer, nowMs);
    repeatResume(peer, nowMs);
    LinkChannel channel;
    int n;
    while ((n = linkReceive(channel, peer.buffer, sizeof peer.buffer)) >= 0) {
        const std::size_t size = static_cast<std::size_t>(n);
        NetMessage message;
        // Messages are tried first on both channels, because the repeats come on Frames. A frame
        // packet cannot be mistaken for one: its kind byte is no message kind, so decodeNetMessage
        // refuses it.
        if (decodeNetMessage(peer.buffer, size, message))
            heard(peer.heard, message);
        else if (channel == LinkChannel::Frames && peer.session)
            netSessionReceive(*peer.session, peer.buffer, size, static_cast<uint32_t>(nowMs));
    }
    const LinkState state = linkState();
    // In the match any state but Open means the other side is lost. Before it, Waiting and
    // Connecting are normal, so only Lost and Failed count. Once set, lost stays set until
    // peerBegin.
    if (peer.session) {
        if (state != LinkState::Open ||
            netSessionSilentMs(*peer.session, static_cast<uint32_t>(nowMs)) > peer.silenceLimitMs)
            peer.lost = true;
    } else if (state == LinkState::Lost || state == LinkState::Failed) {
        peer.lost = true;
    }
}

bool peerGone(const Peer& peer) { return peer.heard.left || peer.lost || peer.heard.refused; }

// The session is borrowed and must live until peerEndMatch. What was said is not cleared, since
// repeatSaid goes on into the match until the session has received its first packet.
void peerStartMatch(Peer& peer, NetSession& session) {
    peer.session = &session;
    peer.lastPacketMs = 0;
    peer.resumedAt = -1;
    peer.lastResumeMs = 0;
    peer.heard.resumed = false;
}

void peerEndMatch(Peer& peer) { peer.session = nullptr; }

void peerSendFrames(Peer& peer, uint64_t nowMs, bool force) {
    if (!peer.session) return;
    if (!force && nowMs - peer.lastPacketMs < 15) return;
    peer.lastPacketMs = nowMs;
    const std::size_t n = netSessionPacket(*peer.session, peer.buffer, sizeof peer.buffer, static_cast<uint32_t>(nowMs));
    if (n > 0) linkSend(LinkChannel::Frames, peer.buffer, n);
}

// The confirmed frame is noted at this moment as the mark repeatResume compares with; without a
// session nothing is repeated.
void peerResume(Peer& peer) {
    peerSend(NetMessageKind::Resume);
    peer.resumedAt = peer.session ? netSessionConfirmedFrame(*peer.session) : -1;
}

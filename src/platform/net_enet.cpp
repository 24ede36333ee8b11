// The native link (net/link.h) over ENet. ENet rather than bare UDP: on one
// socket it gives the connection handshake, the time-outs of a silent peer,
// and reliable ordered messages beside unreliable unordered datagrams, which
// is all the link needs and what we would otherwise write ourselves.
//
// One link per program: the state below is the whole of it. The link runs on
// the real clock (ENet's own), also when the game runs headless on virtual
// time.
#include "net/link.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <chrono>
#include <cstring>

namespace {

// What a disconnect carries as its data, so the other side can tell why.
constexpr enet_uint32 byeCode = 0x42594531;     // closed by the other side's linkClose
constexpr enet_uint32 busyCode = 0x42555359;    // the host already has its player
constexpr enet_uint32 strangerCode = 0x53545247;  // the connect did not come from this game
// Sent with the connect: a host takes only peers that bring it.
constexpr enet_uint32 connectCode = 0x4252554d;

constexpr std::size_t channelCount = 2;
constexpr std::size_t queueCapacity = 256;
constexpr std::size_t maximumNameLength = 253;  // the longest DNS name
// How long after opening ENet's first estimate of the round trip (its default)
// has surely been replaced by a measured one: pings go every half second.
constexpr enet_uint32 roundTripSettleMs = 2 * ENET_PEER_PING_INTERVAL;
constexpr uint32_t closeFlushMs = 250;

struct Datagram {
    LinkChannel channel;
    uint16_t size;
    uint8_t bytes[linkMaxDatagram];
};

struct Link {
    bool enetStarted = false;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;  // the one other player (joining: the host)
    bool hosting = false;
    LinkState state = LinkState::Closed;
    std::string error;
    uint32_t timeoutMs = 5000;
    enet_uint32 lastSentMs = 0;  // the last datagram sent on Frames or Messages
    // A datagram of the game's came since the link opened: until one has, the
    // other side may still be finishing its half of the handshake.
    bool heardSinceOpen = false;
    enet_uint32 heardMs = 0;  // the last datagram of the game's (or keep-alive) from the other side
    enet_uint32 connectStartMs = 0;  // joining: when the connect was sent
    enet_uint32 openedMs = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t dropped = 0;
    // A ring of received datagrams.
    Datagram queue[queueCapacity];
    std::size_t queueFirst = 0;
    std::size_t queueCount = 0;
};

Link theLink;

std::string seconds(uint32_t ms) {
    uint32_t tenths = (ms + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// The state a fresh link starts in; the ENet host stays as it is.
void resetCounts() {
    theLink.bytesSent = 0;
    theLink.bytesReceived = 0;
    theLink.dropped = 0;
    theLink.queueFirst = 0;
    theLink.queueCount = 0;
    theLink.error.clear();
}

void fail(LinkState state, const std::string& why) {
    theLink.state = state;
    theLink.error = why;
    theLink.peer = nullptr;
}

bool startEnet(std::string& error) {
    if (!theLink.enetStarted) {
        if (enet_initialize() != 0) {
            error = "the network library could not start";
            return false;
        }
        theLink.enetStarted = true;
    }
    return true;
}

// Limits on what a peer can make ENet hold for it: nothing larger than one
// datagram is ever put together, and little waits in its buffers.
void limitHost(ENetHost* host) {
    host->maximumPacketSize = linkMaxDatagram;
    host->maximumWaitingData = queueCapacity * linkMaxDatagram;
}

// ENet's own time-out counts the resends of one reliable datagram, whose
// waits double after each loss: on a link that loses a third of everything
// one of its pings can go unanswered for seconds while datagrams keep coming.
// Silence is watched in checkTimeouts instead; ENet's limit stays far off.
void watchPeer(ENetPeer* peer) {
    enet_peer_timeout(peer, 0, 6 * theLink.timeoutMs, 6 * theLink.timeoutMs);
}

// A connection is given longer than the silence limit: its handshake is
// resent the same way, and under heavy loss can take several seconds.
uint32_t connectLimitMs() { return 3 * theLink.timeoutMs; }

void destroyHost() {
    if (theLink.host) enet_host_destroy(theLink.host);
    theLink.host = nullptr;
    theLink.peer = nullptr;
}

void takeDatagram(const ENetEvent& event) {
    ENetPacket* packet = event.packet;
    if (event.peer == theLink.peer) {
        theLink.heardSinceOpen = true;
        theLink.heardMs = enet_time_get();
    }
    // An empty datagram is the other side's keep-alive: heard, not handed up.
    if (packet->dataLength == 0 && event.channelID == 0) return;
    if (event.peer != theLink.peer || theLink.state != LinkState::Open || event.channelID >= channelCount ||
        packet->dataLength > linkMaxDatagram || theLink.queueCount == queueCapacity) {
        theLink.dropped++;
        return;
    }
    Datagram& slot = theLink.queue[(theLink.queueFirst + theLink.queueCount) % queueCapacity];
    slot.channel = event.channelID == 0 ? LinkChannel::Frames : LinkChannel::Messages;
    slot.size = static_cast<uint16_t>(packet->dataLength);
    std::memcpy(slot.bytes, packet->data, packet->dataLength);
    theLink.queueCount++;
    theLink.bytesReceived += packet->dataLength;
}

void connected(ENetPeer* peer, enet_uint32 data) {
    if (theLink.hosting) {
        // Only one player, and only this game: any other is sent away at once.
        if (theLink.peer != nullptr || theLink.state != LinkState::Waiting) {
            enet_peer_disconnect(peer, busyCode);
            return;
        }
        if (data != connectCode) {
            enet_peer_disconnect(peer, strangerCode);
            return;
        }
        theLink.peer = peer;
        watchPeer(peer);
    } else if (peer != theLink.peer || theLink.state != LinkState::Connecting) {
        return;
    }
    // ENet's throttle never lowered: it would drop frames at this end when
    // the round trip wavers, and every frame counts for the rollback while
    // each is only a few bytes.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    theLink.state = LinkState::Open;
    theLink.openedMs = enet_time_get();
    theLink.heardSinceOpen = false;
}

void disconnected(ENetPeer* peer, enet_uint32 data) {
    if (peer != theLink.peer) return;  // a refused extra peer going away
    if (theLink.state == LinkState::Connecting) {
        fail(LinkState::Failed, "no answer from the host within " + seconds(connectLimitMs()));
        return;
    }
    if (theLink.state != LinkState::Open) return;
    // A refusal arrives just after the connection opened: the link never
    // really was open.
    if (data == busyCode)
        fail(LinkState::Failed, "the host is already playing with someone else");
    else if (data == strangerCode)
        fail(LinkState::Failed, "the host is not this game");
    else if (data == byeCode)
        fail(LinkState::Lost, "the other player closed the link");
    else
        fail(LinkState::Lost, "no answer from the other player");
}

void handle(const ENetEvent& event) {
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: connected(event.peer, event.data); break;
    case ENET_EVENT_TYPE_DISCONNECT: disconnected(event.peer, event.data); break;
    case ENET_EVENT_TYPE_RECEIVE:
        takeDatagram(event);
        enet_packet_destroy(event.packet);
        break;
    case ENET_EVENT_TYPE_NONE: break;
    }
}

// Our own watch beside ENet's: no connection within the time-out, or no word
// from the other side for longer than it.
void checkTimeouts() {
    enet_uint32 now = enet_time_get();
    if (theLink.state == LinkState::Connecting && ENET_TIME_DIFFERENCE(now, theLink.connectStartMs) > connectLimitMs()) {
        enet_peer_reset(theLink.peer);
        fail(LinkState::Failed, "no answer from the host within " + seconds(connectLimitMs()));
        return;
    }
    if (theLink.state != LinkState::Open) return;
    // ENet's own lastReceiveTime moves only with acknowledgements of reliable
    // datagrams, which under loss can wait for seconds: the link keeps the
    // time of every datagram it takes in itself (the keep-alives among them).
    const enet_uint32 heard = theLink.heardSinceOpen ? theLink.heardMs : theLink.openedMs;
    const uint32_t limit = theLink.heardSinceOpen ? theLink.timeoutMs : connectLimitMs();
    if (ENET_TIME_DIFFERENCE(now, heard) > limit) {
        enet_peer_reset(theLink.peer);
        fail(LinkState::Lost, "no answer from the other player for " + seconds(theLink.timeoutMs));
    }
}

// "HOST" or "HOST:PORT" into its parts; false with the reason.
bool splitWhere(const std::string& where, std::string& name, uint16_t& port, std::string& error) {
    if (where.size() > maximumNameLength + 6) {
        error = "the address is too long";
        return false;
    }
    name = where;
    port = linkDefaultPort;
    std::size_t colon = where.find(':');
    if (colon != std::string::npos && where.find(':', colon + 1) != std::string::npos) {
        error = "only a name or an IPv4 address can be joined";
        return false;
    }
    if (colon != std::string::npos) {
        name = where.substr(0, colon);
        std::string digits = where.substr(colon + 1);
        uint32_t value = 0;
        bool good = !digits.empty() && digits.size() <= 5;
        for (char c : digits) {
            if (c < '0' || c > '9') good = false;
            else value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (!good || value == 0 || value > 65535) {
            error = "the port must be a number from 1 to 65535";
            return false;
        }
        port = static_cast<uint16_t>(value);
    }
    if (name.empty()) {
        error = "no host given";
        return false;
    }
    if (name.size() > maximumNameLength) {
        error = "the address is too long";
        return false;
    }
    for (char c : name) {
        bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
        if (!fits) {
            error = "the host is neither a name nor an IPv4 address";
            return false;
        }
    }
    return true;
}

}  // namespace

bool linkHost(uint16_t port, const LinkSettings& settings, std::string& error) {
    linkClose();
    resetCounts();
    if (port == 0) {
        error = "no port given";
        return false;
    }
    if (!startEnet(error)) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // One peer to play with, one more slot to refuse a second joiner politely.
    theLink.host = enet_host_create(&address, 2, channelCount, 0, 0);
    if (!theLink.host) {
        error = "cannot listen on UDP port " + std::to_string(port) + " (is it in use?)";
        return false;
    }
    limitHost(theLink.host);
    theLink.hosting = true;
    theLink.timeoutMs = settings.timeoutMs;
    theLink.state = LinkState::Waiting;
    return true;
}

bool linkJoin(const std::string& where, const LinkSettings& settings, std::string& error) {
    linkClose();
    resetCounts();
    std::string name;
    uint16_t port = 0;
    if (!splitWhere(where, name, port, error)) return false;
    if (!startEnet(error)) return false;
    ENetAddress address{};
    // A dotted address needs no lookup; a name is looked up (and that may
    // take a moment).
    if (enet_address_set_host_ip(&address, name.c_str()) != 0 && enet_address_set_host(&address, name.c_str()) != 0) {
        error = "cannot find the host " + name;
        return false;
    }
    if (address.host == ENET_HOST_ANY || address.host == ENET_HOST_BROADCAST) {
        error = "that is not the address of a host";
        return false;
    }
    address.port = port;
    theLink.host = enet_host_create(nullptr, 1, channelCount, 0, 0);
    if (!theLink.host) {
        error = "cannot open a UDP socket";
        return false;
    }
    limitHost(theLink.host);
    theLink.peer = enet_host_connect(theLink.host, &address, channelCount, connectCode);
    if (!theLink.peer) {
        destroyHost();
        error = "cannot start the connection";
        return false;
    }
    theLink.hosting = false;
    theLink.timeoutMs = settings.timeoutMs;
    watchPeer(theLink.peer);
    theLink.connectStartMs = enet_time_get();
    theLink.state = LinkState::Connecting;
    linkService();  // the connect leaves now
    return true;
}

namespace {

constexpr enet_uint32 keepAliveMs = 100;

// While nothing else is sent (the menus before a match, a pause), an empty
// unreliable datagram every tenth of a second: ENet's own pings wait behind
// a reliable message that is being resent, and under heavy loss those waits
// grow to seconds, which the other side would take for silence.
void keepAlive() {
    if (theLink.state != LinkState::Open) return;
    const enet_uint32 now = enet_time_get();
    if (ENET_TIME_DIFFERENCE(now, theLink.lastSentMs) < keepAliveMs) return;
    theLink.lastSentMs = now;
    ENetPacket* packet = enet_packet_create(nullptr, 0, ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet && enet_peer_send(theLink.peer, 0, packet) != 0) enet_packet_destroy(packet);
}

}  // namespace

void linkService() {
    if (!theLink.host) return;
    ENetEvent event;
    // Each call takes one event; bounded so a flood cannot hold the game.
    for (std::size_t i = 0; i < 4 * queueCapacity; i++) {
        int got = enet_host_service(theLink.host, &event, 0);
        if (got <= 0) break;
        handle(event);
    }
    checkTimeouts();
    keepAlive();
    enet_host_flush(theLink.host);
}

LinkState linkState() { return theLink.state; }

std::string linkError() { return theLink.error; }

LinkFailure linkFailure() { return LinkFailure::None; }

std::string linkRoomCode() { return {}; }

bool linkSend(LinkChannel channel, const uint8_t* data, std::size_t size) {
    if (theLink.state != LinkState::Open || size > linkMaxDatagram || (size > 0 && data == nullptr)) return false;
    bool frames = channel == LinkChannel::Frames;
    ENetPacket* packet = enet_packet_create(data, size, frames ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return false;
    if (enet_peer_send(theLink.peer, frames ? 0 : 1, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    theLink.bytesSent += size;
    theLink.lastSentMs = enet_time_get();
    return true;
}

int linkReceive(LinkChannel& channel, uint8_t* buffer, std::size_t capacity) {
    while (theLink.queueCount > 0) {
        const Datagram& slot = theLink.queue[theLink.queueFirst];
        theLink.queueFirst = (theLink.queueFirst + 1) % queueCapacity;
        theLink.queueCount--;
        if (slot.size > capacity) {
            theLink.dropped++;
            continue;
        }
        std::memcpy(buffer, slot.bytes, slot.size);
        channel = slot.channel;
        return slot.size;
    }
    return -1;
}

bool linkUsesRooms() { return false; }

std::string linkShareAddress() { return ""; }

std::string linkRoomFromAddress() { return ""; }

uint32_t linkRoundTripMs() {
    if (theLink.state != LinkState::Open) return 0;
    // Until a reliable command was acknowledged ENet reports its default.
    bool measured = theLink.peer->roundTripTime != ENET_PEER_DEFAULT_ROUND_TRIP_TIME ||
                    ENET_TIME_DIFFERENCE(enet_time_get(), theLink.openedMs) >= roundTripSettleMs;
    return measured ? theLink.peer->roundTripTime : 0;
}

uint64_t linkBytesSent() { return theLink.bytesSent; }
uint64_t linkBytesReceived() { return theLink.bytesReceived; }
uint64_t linkDropped() { return theLink.dropped; }

void linkClose() {
    if (theLink.host && theLink.peer && theLink.state == LinkState::Open) {
        // After what is queued; the other side acknowledges, or the quarter
        // second is over.
        enet_peer_disconnect_later(theLink.peer, byeCode);
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            if (spent.count() >= closeFlushMs) {
                enet_peer_reset(theLink.peer);
                break;
            }
            ENetEvent event;
            int got = enet_host_service(theLink.host, &event, 10);
            if (got < 0) break;
            if (got == 0) continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == theLink.peer) break;
        }
    } else if (theLink.host && theLink.peer && theLink.state == LinkState::Connecting) {
        enet_peer_disconnect_now(theLink.peer, byeCode);
    }
    destroyHost();
    theLink.state = LinkState::Closed;
    theLink.hosting = false;
    theLink.queueFirst = 0;
    theLink.queueCount = 0;
}

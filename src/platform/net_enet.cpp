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

#include <arpa/inet.h>
#include <linux/filter.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <vector>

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
// A host's slots: its player, and room for others' connections being made
// (an honest joiner among strangers' attempts), each of which lasts at most
// halfMadeLimitMs, at most one per address.
constexpr std::size_t hostSlots = 32;
constexpr enet_uint32 halfMadeLimitMs = 4000;
// Joining: a connection attempt that is not through within this long is
// made again (ENet's own resends wait ever longer), until connectLimitMs.
constexpr enet_uint32 attemptMs = 1500;
// Once ENet's connection is made on the joiner's side, the host may still be
// resending its answer until this side's acknowledgement gets through: the
// joiner waits to hear it for longer than a host keeps a connection being
// made, and tries again only then (the host has surely let the old one go).
constexpr enet_uint32 madeWaitMs = halfMadeLimitMs + 1000;
// How long linkService may spend taking in datagrams, so that a flood of
// junk cannot fill the socket's buffer between two frames nor hold the game.
constexpr auto drainBudget = std::chrono::microseconds(3000);
// The socket's receive buffer (the system may give less).
constexpr int receiveBuffer = 4 << 20;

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
    enet_uint32 connectStartMs = 0;  // joining: when the first connect was sent
    enet_uint32 attemptStartMs = 0;  // joining: when the latest one was
    ENetAddress hostAddress{};       // joining: where to
    // ENet's connection to the other side is made (theLink.peer), but the
    // link opens only once the other side has been heard on it: until then
    // it may not know of the connection (its acknowledgement can still be
    // on the way), and what was sent could go nowhere. Both sides send
    // keep-alives meanwhile.
    bool made = false;
    enet_uint32 madeMs = 0;
    // Hosting: since when each slot holds a connection being made, and which.
    enet_uint32 halfMadeSince[hostSlots] = {};
    enet_uint32 halfMadeId[hostSlots] = {};
    bool halfMade[hostSlots] = {};
    uint64_t strangerDatagrams = 0;  // dropped before ENet: not from a peer's address
    // Hosting with a player: the addresses the system's filter lets in.
    ENetAddress filtered[8] = {};
    std::size_t filterCount = 0;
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
    theLink.made = false;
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

int ENET_CALLBACK screenDatagram(ENetHost* host, ENetEvent* event);
void filterForHost();

// Once the other side is known, the system itself drops what comes from any
// other address, before it takes room in the socket's buffer: a flood of a
// third party's datagrams then cannot push the peer's out between two
// frames. A host still lets in what looks like a connection attempt (ENet's
// CONNECT has no peer number yet), and whatever comes from the addresses of
// the few others it is refusing, so that a second joiner is refused
// politely; screenDatagram checks those. The filter sees the UDP header
// (source port first), and the IPv4 header through SKF_NET_OFF.
constexpr std::size_t filterAddresses = 8;

void keepOnly(ENetSocket socket, const ENetAddress* addresses, std::size_t count, bool letConnectsIn) {
    std::vector<sock_filter> code;
    for (std::size_t k = 0; k < count; ++k) {
        code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF + 12)));  // source address
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(addresses[k].host), 0, 3));
        code.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0));  // source port
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, addresses[k].port, 0, 1));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xffff));
    }
    if (letConnectsIn) {
        const uint32_t mask = static_cast<uint16_t>(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
        code.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 8));  // ENet's peer number, with its flags
        code.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, mask));
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ENET_PROTOCOL_MAXIMUM_PEER_ID, 0, 1));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xffff));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
}

// Limits on what a peer can make ENet hold for it: nothing larger than one
// datagram is ever put together, and little waits in its buffers.
void limitHost(ENetHost* host) {
    host->maximumPacketSize = linkMaxDatagram;
    host->maximumWaitingData = queueCapacity * linkMaxDatagram;
    host->intercept = screenDatagram;
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, receiveBuffer);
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

void opened() {
    theLink.state = LinkState::Open;
    theLink.openedMs = enet_time_get();
    theLink.heardSinceOpen = false;
}

void takeDatagram(const ENetEvent& event) {
    ENetPacket* packet = event.packet;
    // The other side's first word on a connection made opens the link.
    if (event.peer == theLink.peer && theLink.made && theLink.state != LinkState::Open) opened();
    if (event.peer == theLink.peer) {
        theLink.heardSinceOpen = true;
        theLink.heardMs = enet_time_get();
    }
    // An empty datagram is the other side's keep-alive: heard, not handed
    // up. On the messages channel it means nothing (and has no bytes at all).
    if (packet->dataLength == 0) return;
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
        filterForHost();
    } else if (peer != theLink.peer || theLink.state != LinkState::Connecting) {
        return;
    }
    // ENet's throttle never lowered: it would drop frames at this end when
    // the round trip wavers, and every frame counts for the rollback while
    // each is only a few bytes.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    // The link opens with the other side's first datagram (a keep-alive
    // goes at once both ways).
    theLink.made = true;
    theLink.madeMs = enet_time_get();
    theLink.attemptStartMs = theLink.madeMs;
}

// Hosting: the connection made went before a word came (or the joiner made
// a fresh one): back to waiting, and anyone may connect again.
void unmake() {
    if (theLink.peer) enet_peer_reset(theLink.peer);
    theLink.peer = nullptr;
    theLink.made = false;
    setsockopt(theLink.host->socket, SOL_SOCKET, SO_DETACH_FILTER, nullptr, 0);
    theLink.filterCount = 0;
}

void disconnected(ENetPeer* peer, enet_uint32 data) {
    if (peer != theLink.peer) return;  // a refused extra peer going away
    if (theLink.hosting && theLink.state == LinkState::Waiting) {
        unmake();
        return;
    }
    if (theLink.state != LinkState::Open && theLink.state != LinkState::Connecting) return;
    // A refusal arrives just after the connection was made: the link never
    // really was open.
    if (data == busyCode)
        fail(LinkState::Failed, "the host is already playing with someone else");
    else if (data == strangerCode)
        fail(LinkState::Failed, "the host is not this game");
    else if (theLink.state == LinkState::Connecting)
        theLink.made = false;  // made again by checkTimeouts until the limit is over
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

// Joining: a fresh connection attempt from the same socket. The host takes
// it in place of the one before (one connection being made per address).
bool attemptAgain() {
    if (theLink.peer) enet_peer_reset(theLink.peer);
    theLink.made = false;
    theLink.peer = enet_host_connect(theLink.host, &theLink.hostAddress, channelCount, connectCode);
    if (!theLink.peer) return false;
    watchPeer(theLink.peer);
    theLink.attemptStartMs = enet_time_get();
    return true;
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
    if (theLink.state == LinkState::Connecting &&
        ENET_TIME_DIFFERENCE(now, theLink.attemptStartMs) > (theLink.made ? madeWaitMs : attemptMs) &&
        !attemptAgain()) {
        fail(LinkState::Failed, "cannot start the connection");
        return;
    }
    if (theLink.hosting && theLink.made && theLink.state == LinkState::Waiting &&
        ENET_TIME_DIFFERENCE(now, theLink.madeMs) > connectLimitMs()) {
        unmake();  // the joiner never said a word: wait for another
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
        fail(LinkState::Lost, "no answer from the other player for " + seconds(limit));
    }
}

// --- Strangers ---

bool halfMadeState(const ENetPeer& p) {
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           p.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

void dropHalfMade(std::size_t slot) {
    enet_peer_reset(&theLink.host->peers[slot]);
    theLink.halfMade[slot] = false;
}

// A host with its player: the system's filter lets in the player's
// address and those of the peers ENet still has (being refused), and
// connection attempts. Set again when that set changes.
void filterForHost() {
    if (!theLink.hosting || !theLink.host || !theLink.peer) return;
    ENetAddress wanted[filterAddresses];
    std::size_t count = 0;
    wanted[count++] = theLink.peer->address;
    for (std::size_t k = 0; k < theLink.host->peerCount && count < filterAddresses; ++k) {
        const ENetPeer& p = theLink.host->peers[k];
        if (&p != theLink.peer && p.state != ENET_PEER_STATE_DISCONNECTED) wanted[count++] = p.address;
    }
    bool same = count == theLink.filterCount;
    for (std::size_t k = 0; same && k < count; ++k)
        same = wanted[k].host == theLink.filtered[k].host && wanted[k].port == theLink.filtered[k].port;
    if (same) return;
    for (std::size_t k = 0; k < count; ++k) theLink.filtered[k] = wanted[k];
    theLink.filterCount = count;
    keepOnly(theLink.host->socket, wanted, count, true);
}

// The slots' connections being made: each is timed from when it was first
// seen, and goes once it is older than halfMadeLimitMs.
void sweepHalfMade() {
    if (!theLink.hosting || !theLink.host) return;
    const enet_uint32 now = enet_time_get();
    for (std::size_t k = 0; k < theLink.host->peerCount && k < hostSlots; ++k) {
        ENetPeer& p = theLink.host->peers[k];
        if (!halfMadeState(p)) {
            theLink.halfMade[k] = false;
            continue;
        }
        if (!theLink.halfMade[k] || theLink.halfMadeId[k] != p.connectID) {
            theLink.halfMade[k] = true;
            theLink.halfMadeId[k] = p.connectID;
            theLink.halfMadeSince[k] = now;
        } else if (ENET_TIME_DIFFERENCE(now, theLink.halfMadeSince[k]) > halfMadeLimitMs) {
            dropHalfMade(k);
        }
    }
}

// A host's CONNECT, before ENet takes it: a resend of an attempt under way
// goes on; a new attempt from an address replaces that address's attempt
// under way; and when no slot is free the oldest attempt makes room.
int screenConnect(ENetHost* host, const ENetProtocolConnect& connect) {
    if (!theLink.hosting) return 1;
    sweepHalfMade();
    const ENetAddress& from = host->receivedAddress;
    // The player's own socket tries again before a word of it came: its
    // side never knew the connection was made (the acknowledgement that made
    // it on this side came after it gave up on it). The new attempt is the
    // player; nothing was sent on the old one, the link not being open.
    ENetPeer* player = theLink.peer;
    if (player && theLink.made && theLink.state == LinkState::Waiting && player->address.host == from.host &&
        player->address.port == from.port && player->connectID != connect.connectID)
        unmake();
    std::size_t free = 0, oldest = hostSlots;
    for (std::size_t k = 0; k < host->peerCount && k < hostSlots; ++k) {
        ENetPeer& p = host->peers[k];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            free++;
            continue;
        }
        if (!halfMadeState(p) || &p == theLink.peer) continue;
        if (p.address.host == from.host) {
            if (p.address.port == from.port && p.connectID == connect.connectID) return 0;
            dropHalfMade(k);
            free++;
            continue;
        }
        if (theLink.halfMade[k] && (oldest == hostSlots ||
                                    ENET_TIME_DIFFERENCE(theLink.halfMadeSince[oldest], theLink.halfMadeSince[k]) > 0))
            oldest = k;
    }
    if (free == 0 && oldest != hostSlots) dropHalfMade(oldest);
    return 0;
}

// Every datagram, before ENet reads it (ENet's intercept): only what comes
// from the address of a peer ENet has, or a connection attempt to a host,
// is ENet's to read; the rest (a third party's junk, spoofed or not) is
// dropped here at the cost of a comparison.
int ENET_CALLBACK screenDatagram(ENetHost* host, ENetEvent*) {
    const std::size_t size = host->receivedDataLength;
    if (size < sizeof(enet_uint16)) return 1;
    enet_uint16 word;
    std::memcpy(&word, host->receivedData, sizeof word);
    const enet_uint16 header = ntohs(word);
    const enet_uint16 peerId = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    const ENetAddress& from = host->receivedAddress;
    if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        if (peerId < host->peerCount) {
            const ENetPeer& p = host->peers[peerId];
            if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == from.host && p.address.port == from.port)
                return 0;
        }
        theLink.strangerDatagrams++;
        return 1;
    }
    // No peer yet: only a CONNECT, uncompressed (this game never compresses).
    const std::size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
    ENetProtocolConnect connect;
    if ((header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) || size < at + sizeof connect) {
        theLink.strangerDatagrams++;
        return 1;
    }
    std::memcpy(&connect, host->receivedData + at, sizeof connect);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) {
        theLink.strangerDatagrams++;
        return 1;
    }
    const int verdict = screenConnect(host, connect);
    if (verdict != 0) theLink.strangerDatagrams++;
    return verdict;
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
    // The player, and room for connections being made by others (a second
    // joiner is refused politely; strangers' attempts time out).
    theLink.host = enet_host_create(&address, hostSlots, channelCount, 0, 0);
    if (!theLink.host) {
        error = "cannot listen on UDP port " + std::to_string(port) + " (is it in use?)";
        return false;
    }
    limitHost(theLink.host);
    theLink.hosting = true;
    theLink.timeoutMs = settings.timeoutMs;
    theLink.state = LinkState::Waiting;
    for (bool& h : theLink.halfMade) h = false;
    theLink.filterCount = 0;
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
    theLink.hostAddress = address;
    theLink.host = enet_host_create(nullptr, 1, channelCount, 0, 0);
    if (!theLink.host) {
        error = "cannot open a UDP socket";
        return false;
    }
    limitHost(theLink.host);
    keepOnly(theLink.host->socket, &address, 1, false);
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
    theLink.attemptStartMs = theLink.connectStartMs;
    theLink.made = false;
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
    // Also once ENet's connection is made, before the link opens: each side
    // opens on hearing the other.
    if ((theLink.state != LinkState::Open && !theLink.made) || !theLink.peer) return;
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
    // Each call takes one event, or reads up to 256 datagrams and finds
    // none; on until the socket is empty, within the time budget, so that a
    // flood cannot hold the game.
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < 64 * queueCapacity; i++) {
        const enet_uint32 before = theLink.host->totalReceivedPackets;
        int got = enet_host_service(theLink.host, &event, 0);
        if (got < 0) break;
        if (got > 0) handle(event);
        else if (theLink.host->totalReceivedPackets - before < 256) break;
        if (std::chrono::steady_clock::now() - start > drainBudget) break;
    }
    sweepHalfMade();
    filterForHost();
    checkTimeouts();
    keepAlive();
    enet_host_flush(theLink.host);
}

LinkState linkState() { return theLink.state; }

std::string linkError() { return theLink.error; }

LinkFailure linkFailure() { return LinkFailure::None; }

std::string linkRoomCode() { return {}; }

bool linkSend(LinkChannel channel, const uint8_t* data, std::size_t size) {
    if (theLink.state != LinkState::Open || size == 0 || size > linkMaxDatagram || data == nullptr) return false;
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
    } else if (theLink.host && theLink.peer && (theLink.state == LinkState::Connecting || theLink.made)) {
        enet_peer_disconnect_now(theLink.peer, byeCode);
    }
    destroyHost();
    theLink.state = LinkState::Closed;
    theLink.hosting = false;
    theLink.made = false;
    theLink.queueFirst = 0;
    theLink.queueCount = 0;
}

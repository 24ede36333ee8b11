// The native link's receiving end, fed by a peer of ENet's own that sends
// what the game never would: each input is a list of datagrams, each a
// channel byte, a kind byte (reliable, unsequenced or plain unreliable), a
// two-byte size (little end first; a reliable one up to linkMaxDatagram,
// another up to 8 bytes more, still within one datagram) and its bytes,
// empty ones among them. The link hosts on a loopback port of this process;
// whatever it hands up must fit the contract (net/link.h). A link that went
// (the peer's ENet may give up) is made again.
#include <enet/enet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/link.h"

namespace {

constexpr enet_uint32 gameConnectCode = 0x4252554d;  // what the game's joiner sends (net_enet.cpp)

struct Peer {
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    uint16_t port = 0;
};
Peer fuzzPeer;

// Services both ends for a little while, taking in what the link hands up.
void serviceBoth(int rounds) {
    for (int k = 0; k < rounds; ++k) {
        ENetEvent event;
        while (enet_host_service(fuzzPeer.client, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        linkService();
        uint8_t buffer[linkMaxDatagram];
        LinkChannel channel;
        int size;
        while ((size = linkReceive(channel, buffer, sizeof buffer)) >= 0)
            if (size == 0 || static_cast<std::size_t>(size) > linkMaxDatagram ||
                (channel != LinkChannel::Frames && channel != LinkChannel::Messages))
                std::abort();
    }
}

// The link hosting and the peer connected to it, made again when lost.
bool connected() {
    if (fuzzPeer.client && linkState() == LinkState::Open && fuzzPeer.peer &&
        fuzzPeer.peer->state == ENET_PEER_STATE_CONNECTED)
        return true;
    if (fuzzPeer.client) enet_host_destroy(fuzzPeer.client);
    linkClose();
    if (enet_initialize() != 0) return false;
    // A port nothing holds, tried among the high ones.
    std::string error;
    bool hosting = false;
    for (int k = 0; k < 64 && !hosting; ++k) {
        fuzzPeer.port = static_cast<uint16_t>(20000 + (getpid() * 7919 + k * 104729) % 40000);
        hosting = linkHost(fuzzPeer.port, LinkSettings{}, error);
    }
    if (!hosting) return false;
    fuzzPeer.client = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!fuzzPeer.client) return false;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = fuzzPeer.port;
    fuzzPeer.peer = enet_host_connect(fuzzPeer.client, &address, 2, gameConnectCode);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        serviceBoth(1);
        if (linkState() == LinkState::Open && fuzzPeer.peer->state == ENET_PEER_STATE_CONNECTED) return true;
        // The link opens once it has heard this side: a keep-alive, as the
        // game's link sends.
        if (fuzzPeer.peer->state == ENET_PEER_STATE_CONNECTED) {
            ENetPacket* keepAlive = enet_packet_create(nullptr, 0, ENET_PACKET_FLAG_UNSEQUENCED);
            if (keepAlive && enet_peer_send(fuzzPeer.peer, 0, keepAlive) != 0) enet_packet_destroy(keepAlive);
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!connected()) return 0;
    std::size_t at = 0;
    int sent = 0;
    while (at + 4 <= size && sent < 32) {
        const uint8_t channel = data[at] % 2;
        const uint8_t kind = data[at + 1] % 3;
        std::size_t length = data[at + 2] | (data[at + 3] << 8);
        at += 4;
        length = std::min<std::size_t>({length, kind == 0 ? linkMaxDatagram : linkMaxDatagram + 8, size - at});
        const enet_uint32 flags = kind == 0 ? ENET_PACKET_FLAG_RELIABLE : kind == 1 ? ENET_PACKET_FLAG_UNSEQUENCED : 0;
        ENetPacket* packet = enet_packet_create(length ? data + at : nullptr, length, flags);
        if (packet && enet_peer_send(fuzzPeer.peer, channel, packet) != 0) enet_packet_destroy(packet);
        at += length;
        ++sent;
    }
    serviceBoth(4);
    return 0;
}

// The other machine's bytes: as a message, as a frame packet, and as
// packets to a live session, which then runs a few frames. A message or a
// packet that is accepted encodes again to the same bytes (a frame packet
// to bytes that read back the same).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/protocol.h"
#include "net/rollback.h"

namespace {

void checkMessage(const uint8_t* data, size_t size) {
    NetMessage m;
    if (!decodeNetMessage(data, size, m)) return;
    if (m.kind == NetMessageKind::Hello && m.hello.version != netProtocolVersion) return;
    uint8_t out[128];
    const size_t n = encodeNetMessage(m, out, sizeof out);
    if (n != size || std::memcmp(out, data, size) != 0) std::abort();
}

void checkPacket(const uint8_t* data, size_t size) {
    NetFramePacket p;
    if (!decodeNetFramePacket(data, size, p)) return;
    uint8_t out[128];
    const size_t n = encodeNetFramePacket(p, out, sizeof out);
    NetFramePacket back;
    if (n == 0 || !decodeNetFramePacket(out, n, back)) std::abort();
    if (back.firstFrame != p.firstFrame || back.inputCount != p.inputCount || back.ack != p.ack ||
        back.currentFrame != p.currentFrame || back.stamp != p.stamp || back.echo != p.echo ||
        back.checksumFrame != p.checksumFrame || std::memcmp(back.inputs, p.inputs, p.inputCount) != 0 ||
        (p.checksumFrame >= 0 && back.checksum != p.checksum))
        std::abort();
}

// The input split at 0xff bytes into packets, each followed by a few
// frames; the first byte chooses the side, the delay and the local input.
void checkSession(const uint8_t* data, size_t size) {
    static const MatchWorld start = [] {
        MatchWorld w = programStartWorld();
        startMatch(w, 1);
        return w;
    }();
    if (size == 0) return;
    NetSessionSetup setup;
    setup.localPlayer = 1 + (data[0] & 1);
    setup.inputDelay = (data[0] >> 1) % (netMaxInputDelay + 1);
    setup.seed = data[0];
    NetSession session;
    netSessionBegin(session, setup, start);
    uint32_t now = 0;
    size_t at = 1;
    int packets = 0;
    while (at < size && packets < 64) {
        size_t end = at;
        while (end < size && data[end] != 0xff) ++end;
        netSessionReceive(session, data + at, end - at, now);
        ++packets;
        for (int k = 0; k < 3; ++k) {
            now += 16;
            const uint8_t local = static_cast<uint8_t>((packets * 7 + k) & netinput::all);
            const NetStep step = netSessionAdvance(session, local, now);
            if (step.runCount > netMaxPrediction + 2 || step.confirmedCount > netMaxPrediction + 2) std::abort();
            if (step.paused) netSessionResume(session);
            uint8_t out[256];
            if (netSessionPacket(session, out, sizeof out, now) == 0) std::abort();
        }
        if (netSessionConfirmedFrame(session) > netSessionFrame(session)) std::abort();
        at = end + 1;
    }
    netSessionEnd(session);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkMessage(data, size);
    checkPacket(data, size);
    checkSession(data, size);
    return 0;
}

// The rollback session. The frames are counted from 0; the world after frame
// f is kept in a ring (the start world as the world after frame -1) for
// every frame not yet confirmed, so that a wrong guess can be undone; the
// inputs of both players are kept in rings tagged with their frame (a slot
// holds frame f's input when its tag is f), the local ones until the other
// side has acknowledged them.
#include "net/rollback.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int worldRing = 16;  // > netMaxPrediction + 2: the unconfirmed frames, their start and the newest
constexpr int inputRing = 128;
constexpr int checksumRing = 16;
constexpr int runCapacity = netMaxPrediction + 2;
constexpr int64_t never = std::numeric_limits<int64_t>::max();
// Frames after a pause whose pause bits both sides pass over: each side
// may have run and given inputs that far past the other's pause frame.
constexpr int64_t pauseIgnoreFrames = netMaxPrediction + 2 * netMaxInputDelay;
// How far a packet's inputs may reach past the newest frame known without gap.
constexpr int64_t inputReach = netMaxPacketInputs + netMaxPrediction;
static_assert(worldRing > netMaxPrediction + netMaxInputDelay + 2);
static_assert(inputRing > 2 * (inputReach + netMaxInputDelay + netMaxPrediction));

static_assert(worldRing >= runCapacity + 2);

int slot(int64_t frame, int size) { return static_cast<int>(((frame % size) + size) % size); }

uint64_t mix64(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

struct NetSessionData {
    MatchWorld world;              // the newest frame run's
    MatchWorld saved[worldRing];   // at slot(f + 1): the world after frame f
    FrameInput runInput[worldRing];  // at slot(f): what frame f was last run with
    FrameReport runReport[worldRing];
    uint8_t runRemote[worldRing];    // the other side's actions frame f was run with
    int64_t runTag[worldRing];

    uint8_t localInput[inputRing];
    int64_t localTag[inputRing];
    uint8_t remoteInput[inputRing];
    int64_t remoteTag[inputRing];

    int64_t current = -1;        // the newest frame run
    int64_t confirmed = -1;      // the newest frame confirmed
    int64_t localNext = 0;       // the next frame of a local input
    int64_t remoteContig = -1;   // the newest frame of remote inputs known without a gap
    int64_t remoteNewest = -1;   // the newest frame of a remote input known
    int64_t peerAck = -1;        // the newest frame of local inputs the other side has without a gap
    int64_t firstWrong = never;  // the oldest frame run with a wrong guess
    int64_t timeUpFrame = -1;    // the frame run that reported TimeUp

    bool paused = false;
    int64_t pauseFrame = -1;
    int64_t ignorePauseThrough = -1;
    int64_t nextPause = never;  // the oldest known frame with a pause bit that counts
    bool pendingPause = false;  // Esc pressed on a step whose input was not taken

    int64_t checksumFrame[checksumRing];
    uint32_t checksumValue[checksumRing];
    int64_t newestChecksumFrame = -1;
    int64_t remoteChecksumFrame = -1;
    uint32_t remoteChecksum = 0;
    bool desyncPending = false;
    int64_t desyncFrame = -1, desyncReported = -1;
    uint32_t desyncLocal = 0, desyncRemote = 0;

    bool haveClock = false;
    uint32_t lastHeardMs = 0;
    uint16_t echo = 0;  // the other side's newest stamp; 0: none yet
    int64_t remoteCurrent = -2;
    uint32_t smoothedRoundTripMs = 0;
    bool haveAhead = false;
    int32_t aheadQ8 = 0;  // how many frames this side runs ahead, in 1/256 frames
    bool holding = false;
    bool holdToggle = false;
};

namespace {

bool localKnown(const NetSessionData& d, int64_t f) { return f >= 0 && d.localTag[slot(f, inputRing)] == f; }
bool remoteKnown(const NetSessionData& d, int64_t f) { return f >= 0 && d.remoteTag[slot(f, inputRing)] == f; }

// The other side's input of frame f: the real one when known, else its
// newest input known without a gap, without the pause bit.
uint8_t remoteOrGuess(const NetSessionData& d, int64_t f) {
    if (remoteKnown(d, f)) return d.remoteInput[slot(f, inputRing)];
    if (d.remoteContig < 0) return 0;
    return d.remoteInput[slot(d.remoteContig, inputRing)] & netinput::actions;
}

bool pauseCounts(const NetSessionData& d, int64_t f) { return f > d.ignorePauseThrough; }

bool framePauses(const NetSessionData& d, int64_t f) {
    if (!pauseCounts(d, f)) return false;
    return (localKnown(d, f) && (d.localInput[slot(f, inputRing)] & netinput::pause)) ||
           (remoteKnown(d, f) && (d.remoteInput[slot(f, inputRing)] & netinput::pause));
}

void notePause(NetSessionData& d, int64_t f, uint8_t input) {
    if ((input & netinput::pause) && pauseCounts(d, f)) d.nextPause = std::min(d.nextPause, f);
}

void runFrame(NetSession& s, NetStep& step, int64_t f) {
    NetSessionData& d = *s.data;
    const uint8_t local = d.localInput[slot(f, inputRing)];
    const uint8_t remote = remoteOrGuess(d, f);
    const bool host = s.setup.localPlayer == 1;
    const FrameInput input = netFrameInput(s.setup, f, host ? local : remote, host ? remote : local);
    const FrameReport report = matchFrame(d.world, input);
    const int k = slot(f, worldRing);
    d.saved[slot(f + 1, worldRing)] = d.world;
    d.runInput[k] = input;
    d.runReport[k] = report;
    d.runRemote[k] = remote & netinput::actions;
    d.runTag[k] = f;
    d.current = f;
    if (report.result == FrameResult::TimeUp)
        d.timeUpFrame = f;
    else if (d.timeUpFrame == f)
        d.timeUpFrame = -1;
    if (step.runCount < runCapacity) {
        NetFrame& out = step.runs[step.runCount++];
        out.frame = f;
        out.input = input;
        out.report = report;
    }
}

// Back to the world before the oldest wrongly guessed frame, and the rules
// run again to the present (or to a frame that ends the match).
void correct(NetSession& s, NetStep& step) {
    NetSessionData& d = *s.data;
    const int64_t from = d.firstWrong;
    d.firstWrong = never;
    if (from > d.current) return;
    const int64_t to = d.current;
    d.world = d.saved[slot(from, worldRing)];
    d.current = from - 1;
    if (d.timeUpFrame >= from) d.timeUpFrame = -1;
    int count = 0;
    for (int64_t f = from; f <= to; ++f) {
        runFrame(s, step, f);
        ++count;
        if (d.timeUpFrame == f) break;
    }
    step.rolledBack += count;
    s.stats.rollbacks += 1;
    s.stats.framesRolledBack += static_cast<uint64_t>(count);
    s.stats.maxRollback = std::max(s.stats.maxRollback, count);
}

void compareChecksum(NetSessionData& d, int64_t frame, uint32_t local, uint32_t remote) {
    if (local == remote || frame <= d.desyncReported || d.desyncPending) return;
    d.desyncPending = true;
    d.desyncFrame = frame;
    d.desyncLocal = local;
    d.desyncRemote = remote;
}

void keepChecksum(NetSessionData& d, int64_t frame, uint32_t value) {
    const int k = slot(frame / netChecksumInterval, checksumRing);
    d.checksumFrame[k] = frame;
    d.checksumValue[k] = value;
    d.newestChecksumFrame = frame;
    if (d.remoteChecksumFrame == frame) compareChecksum(d, frame, value, d.remoteChecksum);
}

bool findChecksum(const NetSessionData& d, int64_t frame, uint32_t& value) {
    if (frame < 0) return false;
    const int k = slot(frame / netChecksumInterval, checksumRing);
    if (d.checksumFrame[k] != frame) return false;
    value = d.checksumValue[k];
    return true;
}

// Confirms the frames whose both inputs are known and that have been run
// with them; stops at a pause.
void confirm(NetSession& s, NetStep& step) {
    NetSessionData& d = *s.data;
    while (!d.paused && d.confirmed < std::min(d.remoteContig, d.current) && step.confirmedCount < runCapacity) {
        const int64_t f = d.confirmed + 1;
        const int k = slot(f, worldRing);
        const MatchWorld& after = d.saved[slot(f + 1, worldRing)];
        NetFrame& out = step.confirmed[step.confirmedCount++];
        out.frame = f;
        out.input = d.runInput[k];
        out.report = d.runReport[k];
        out.checksum = worldChecksum(after);
        d.confirmed = f;
        if ((f + 1) % netChecksumInterval == 0) keepChecksum(d, f, out.checksum);
        if (framePauses(d, f)) {
            d.paused = true;
            d.pauseFrame = f;
            d.pendingPause = false;
            if (d.current > f) {
                d.world = after;
                d.current = f;
                if (d.timeUpFrame > f) d.timeUpFrame = -1;
            }
        }
    }
}

// Whether time sync holds this step back: when this side runs two frames
// or more ahead of the other, every other step until it is within half a frame.
bool holdBack(NetSessionData& d) {
    if (!d.haveAhead) return false;
    if (!d.holding && d.aheadQ8 >= 2 * 256) d.holding = true;
    if (d.holding && d.aheadQ8 <= 128) d.holding = false;
    if (!d.holding) return false;
    d.holdToggle = !d.holdToggle;
    return d.holdToggle;
}

void seeClock(NetSessionData& d, uint32_t nowMs) {
    if (d.haveClock) return;
    d.haveClock = true;
    d.lastHeardMs = nowMs;
}

}  // namespace

FrameInput netFrameInput(const NetSessionSetup& setup, int64_t frame, uint8_t actions1, uint8_t actions2) {
    FrameInput input;
    input.actions[1] = actions1 & netinput::actions;
    input.actions[2] = actions2 & netinput::actions;
    const int64_t fps = setup.fps > 0 ? setup.fps : 60;
    input.second = static_cast<uint8_t>((frame < 0 ? 0 : frame / fps) % 60);
    input.kickOffSeed =
        static_cast<uint32_t>(mix64((static_cast<uint64_t>(setup.seed) << 32) ^ static_cast<uint64_t>(frame)) >> 16);
    return input;
}

uint32_t netFirstKickOffSeed(const NetSessionSetup& setup) {
    return static_cast<uint32_t>(mix64(mix64(setup.seed) ^ 0x6b69636b6f6666ull) >> 24);
}

void netSessionBegin(NetSession& session, const NetSessionSetup& setup, const MatchWorld& start) {
    netSessionEnd(session);
    session.setup = setup;
    session.setup.localPlayer = setup.localPlayer == 2 ? 2 : 1;
    session.setup.inputDelay = std::clamp(setup.inputDelay, 0, netMaxInputDelay);
    if (session.setup.fps <= 0) session.setup.fps = 60;
    session.stats = NetStats{};
    session.data = new NetSessionData;
    NetSessionData& d = *session.data;
    d.world = start;
    d.saved[slot(0, worldRing)] = start;
    std::fill(std::begin(d.runTag), std::end(d.runTag), -1);
    std::fill(std::begin(d.localTag), std::end(d.localTag), -1);
    std::fill(std::begin(d.remoteTag), std::end(d.remoteTag), -1);
    std::fill(std::begin(d.checksumFrame), std::end(d.checksumFrame), -1);
    std::fill(std::begin(d.localInput), std::end(d.localInput), 0);
    std::fill(std::begin(d.remoteInput), std::end(d.remoteInput), 0);
    // The frames before the input delay have no input, on both sides.
    const int delay = session.setup.inputDelay;
    for (int f = 0; f < delay; ++f) {
        d.localTag[f] = f;
        d.remoteTag[f] = f;
    }
    d.localNext = delay;
    d.remoteContig = delay - 1;
    d.remoteNewest = delay - 1;
    d.peerAck = delay - 1;
}

void netSessionEnd(NetSession& session) {
    delete session.data;
    session.data = nullptr;
}

bool netSessionReceive(NetSession& session, const uint8_t* data, std::size_t size, uint32_t nowMs) {
    if (session.data == nullptr) return false;
    NetSessionData& d = *session.data;
    seeClock(d, nowMs);
    NetFramePacket p;
    if (!decodeNetFramePacket(data, size, p) ||
        int64_t{p.firstFrame} + p.inputCount - 1 > d.remoteContig + inputReach) {
        session.stats.packetsDropped += 1;
        return false;
    }
    session.stats.packetsReceived += 1;
    // Silence is counted from the other side's last progress (inputs not
    // known before), not from its last packet: a side that keeps sending
    // but never moves on is as good as gone. While paused neither side
    // moves on, and a packet is word enough.
    const int64_t newestBefore = d.remoteNewest;
    if (d.paused) d.lastHeardMs = nowMs;

    // The other side's inputs: only the ones not yet known.
    for (int k = 0; k < p.inputCount; ++k) {
        const int64_t f = int64_t{p.firstFrame} + k;
        if (f <= d.remoteContig || remoteKnown(d, f)) continue;
        const uint8_t input = p.inputs[k];
        const int i = slot(f, inputRing);
        d.remoteInput[i] = input;
        d.remoteTag[i] = f;
        d.remoteNewest = std::max(d.remoteNewest, f);
        notePause(d, f, input);
        const int w = slot(f, worldRing);
        if (f <= d.current && d.runTag[w] == f && d.runRemote[w] != (input & netinput::actions))
            d.firstWrong = std::min(d.firstWrong, f);
    }
    while (remoteKnown(d, d.remoteContig + 1)) ++d.remoteContig;
    if (d.remoteNewest > newestBefore) d.lastHeardMs = nowMs;
    d.peerAck = std::max(d.peerAck, std::min<int64_t>(p.ack, d.localNext - 1));

    // The round trip, from the echo of a stamp of ours.
    if (p.echo != 0) {
        const uint32_t rtt = static_cast<uint16_t>(static_cast<uint16_t>(nowMs) - p.echo);
        if (rtt < 10000) {
            session.stats.roundTripMs = rtt;
            d.smoothedRoundTripMs =
                d.smoothedRoundTripMs == 0 ? rtt : (d.smoothedRoundTripMs * 7 + rtt + 4) / 8;
        }
    }
    // Time sync, from the newest packets: how far this side runs ahead of
    // where the other side is now (its frame then, plus half the round trip).
    // (A side runs no frame past its own inputs: a frame past those is not believed.)
    if (p.currentFrame >= d.remoteCurrent && p.currentFrame <= std::max(d.remoteNewest, d.remoteContig) + 1) {
        d.remoteCurrent = p.currentFrame;
        if (p.stamp != 0) d.echo = p.stamp;
        const int64_t halfTrip = (int64_t{d.smoothedRoundTripMs} * session.setup.fps + 1000) / 2000;
        const int64_t ahead = std::clamp<int64_t>(d.current - (d.remoteCurrent + halfTrip), -64, 64);
        if (!d.haveAhead) {
            d.aheadQ8 = static_cast<int32_t>(ahead * 256);
            d.haveAhead = true;
        } else {
            d.aheadQ8 += (static_cast<int32_t>(ahead * 256) - d.aheadQ8) / 4;
        }
    }

    if (p.checksumFrame >= 0 && p.checksumFrame >= d.remoteChecksumFrame) {
        d.remoteChecksumFrame = p.checksumFrame;
        d.remoteChecksum = p.checksum;
        uint32_t local;
        if (findChecksum(d, p.checksumFrame, local)) compareChecksum(d, p.checksumFrame, local, p.checksum);
    }
    return true;
}

NetStep netSessionAdvance(NetSession& session, uint8_t localInput, uint32_t nowMs) {
    NetStep step;
    if (session.data == nullptr) return step;
    NetSessionData& d = *session.data;
    seeClock(d, nowMs);
    localInput &= netinput::all;

    if (!d.paused) {
        correct(session, step);
        confirm(session, step);
    }
    if (!d.paused && d.timeUpFrame < 0) {
        const int64_t n = d.current + 1;
        const int delay = session.setup.inputDelay;
        const bool inWindow = n <= d.remoteContig + netMaxPrediction && n <= d.confirmed + netMaxPrediction + 1 &&
                              n + delay < d.peerAck + inputRing / 2;
        if (inWindow && n <= d.nextPause && !holdBack(d)) {
            if (d.localNext == n + delay) {
                uint8_t input = localInput;
                if (d.pendingPause) input |= netinput::pause;
                d.pendingPause = false;
                const int i = slot(d.localNext, inputRing);
                d.localInput[i] = input;
                d.localTag[i] = d.localNext;
                notePause(d, d.localNext, input);
                ++d.localNext;
            } else if ((localInput & netinput::pause) && d.nextPause == never) {
                d.pendingPause = true;
            }
            runFrame(session, step, n);
            confirm(session, step);
        } else {
            if ((localInput & netinput::pause) && d.nextPause == never) d.pendingPause = true;
            step.waiting = true;
            session.stats.waits += 1;
        }
    }
    step.paused = d.paused;
    if (d.desyncPending) {
        d.desyncPending = false;
        d.desyncReported = d.desyncFrame;
        step.desync = true;
        step.desyncFrame = d.desyncFrame;
        step.localChecksum = d.desyncLocal;
        step.remoteChecksum = d.desyncRemote;
    }
    return step;
}

std::size_t netSessionPacket(NetSession& session, uint8_t* out, std::size_t capacity, uint32_t nowMs) {
    if (session.data == nullptr) return 0;
    NetSessionData& d = *session.data;
    seeClock(d, nowMs);
    NetFramePacket p;
    const int64_t first = std::max<int64_t>({d.peerAck + 1, d.localNext - inputRing / 2, 0});
    const int64_t count = std::clamp<int64_t>(d.localNext - first, 0, netMaxPacketInputs);
    p.firstFrame = static_cast<int32_t>(first);
    p.inputCount = static_cast<uint8_t>(count);
    for (int k = 0; k < count; ++k) p.inputs[k] = d.localInput[slot(first + k, inputRing)];
    p.ack = static_cast<int32_t>(d.remoteContig);
    p.currentFrame = static_cast<int32_t>(d.current);
    p.stamp = static_cast<uint16_t>(nowMs);
    if (p.stamp == 0) p.stamp = 1;
    p.echo = d.echo;
    uint32_t value;
    if (findChecksum(d, d.newestChecksumFrame, value)) {
        p.checksumFrame = static_cast<int32_t>(d.newestChecksumFrame);
        p.checksum = value;
    }
    return encodeNetFramePacket(p, out, capacity);
}

void netSessionResume(NetSession& session) {
    if (session.data == nullptr) return;
    NetSessionData& d = *session.data;
    if (!d.paused) return;
    d.paused = false;
    d.pendingPause = false;
    d.ignorePauseThrough = d.pauseFrame + pauseIgnoreFrames;
    d.nextPause = never;
    const int64_t newest = std::max(d.localNext - 1, d.remoteNewest);
    for (int64_t f = d.ignorePauseThrough + 1; f <= newest; ++f) {
        if (localKnown(d, f)) notePause(d, f, d.localInput[slot(f, inputRing)]);
        if (remoteKnown(d, f)) notePause(d, f, d.remoteInput[slot(f, inputRing)]);
    }
}

const MatchWorld& netSessionWorld(const NetSession& session) {
    static const MatchWorld none = programStartWorld();
    return session.data ? session.data->world : none;
}

int64_t netSessionFrame(const NetSession& session) { return session.data ? session.data->current : -1; }

int64_t netSessionConfirmedFrame(const NetSession& session) { return session.data ? session.data->confirmed : -1; }

bool netSessionPeerHasAll(const NetSession& session) {
    return session.data == nullptr || session.data->peerAck >= session.data->localNext - 1;
}

uint32_t netSessionSilentMs(const NetSession& session, uint32_t nowMs) {
    if (session.data == nullptr || !session.data->haveClock) return 0;
    return nowMs - session.data->lastHeardMs;
}

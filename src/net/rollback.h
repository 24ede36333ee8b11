// The match between two machines, by rollback: each side's own input acts at
// once (after a small, fixed input delay); the other side's is guessed as its
// last known value; when the real one arrives and differs, the world of that
// frame is restored and the rules run again up to the present. No more than
// netMaxPrediction frames are guessed: past that the session waits.
//
// The session is plain data and plain functions; it reads no clock and no
// link. The caller hands it the local input, the packets that came, and the
// time in milliseconds, and sends the packets it makes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/match_state.h"
#include "net/protocol.h"

inline constexpr int netMaxPrediction = 8;
inline constexpr int netMaxInputDelay = 4;
// Frames between two exchanged checksums of a confirmed world.
inline constexpr int netChecksumInterval = 60;

struct NetSessionSetup {
    int localPlayer = 1;  // 1: the host (top), 2: the guest (bottom)
    int inputDelay = 2;   // 0 to netMaxInputDelay
    uint32_t seed = 0;    // agreed at the handshake
    int fps = 60;         // agreed: the clock's second counts frames
};

// The rules' input of a frame of an online match: both players' actions, the
// clock's second counted from frames, and a kick-off seed from the agreed seed.
FrameInput netFrameInput(const NetSessionSetup& setup, int64_t frame, uint8_t actions1, uint8_t actions2);
// The seed of the first kick-off (startMatch) of an online match.
uint32_t netFirstKickOffSeed(const NetSessionSetup& setup);

struct NetFrame {
    int64_t frame = 0;  // 0 is the first frame after the kick-off
    FrameInput input;
    FrameReport report;
    uint32_t checksum = 0;  // worldChecksum of the world after the frame
};

// What one netSessionAdvance did.
struct NetStep {
    // Every frame run, re-runs first, in order of running (their checksum is
    // left 0: only confirmed frames are checksummed, which keeps a rollback cheap).
    int runCount = 0;
    NetFrame runs[netMaxPrediction + 2];
    // Frames whose both inputs are now known and that have been run with
    // them: each frame exactly once over the session, in order. The recorder
    // and the statistics take these.
    int confirmedCount = 0;
    NetFrame confirmed[netMaxPrediction + 2];
    int rolledBack = 0;    // frames run again for a corrected guess
    bool waiting = false;  // the guess window is full, or time sync holds back: no new frame
    // A frame that reports TimeUp is the last run: no frame runs after it
    // unless a correction changes it. The match is over once it is confirmed.
    // A confirmed frame carried a pause bit (either side's): the world is
    // that frame's, and no frame runs until netSessionResume.
    bool paused = false;
    // A confirmed world's checksum differs from the other side's.
    bool desync = false;
    int64_t desyncFrame = 0;
    uint32_t localChecksum = 0, remoteChecksum = 0;
};

struct NetStats {
    uint64_t rollbacks = 0;        // corrections
    uint64_t framesRolledBack = 0; // frames run again in all
    int maxRollback = 0;
    uint64_t packetsReceived = 0;
    uint64_t packetsDropped = 0;   // malformed, or outside the window
    uint64_t waits = 0;            // steps that ran no frame
    uint32_t roundTripMs = 0;      // the latest measured
};

struct NetSessionData;  // the rings of worlds and inputs (rollback.cpp)

struct NetSession {
    NetSessionSetup setup;
    NetStats stats;
    NetSessionData* data = nullptr;  // owned; netSessionEnd frees it
};

// The session begins from the world just after startMatch.
void netSessionBegin(NetSession& session, const NetSessionSetup& setup, const MatchWorld& start);
void netSessionEnd(NetSession& session);
// A packet from the other side's Frames channel. False when it was dropped.
bool netSessionReceive(NetSession& session, const uint8_t* data, std::size_t size, uint32_t nowMs);
// Takes the local input (netinput bits) for the next frame, corrects a wrong
// guess if one came in, and runs the next frame if allowed.
NetStep netSessionAdvance(NetSession& session, uint8_t localInput, uint32_t nowMs);
// The packet to send now (call once per frame shown, and while paused or
// waiting at least every few frames); returns its size.
std::size_t netSessionPacket(NetSession& session, uint8_t* out, std::size_t capacity, uint32_t nowMs);
// Going on after a pause: frames run again from the paused frame on.
void netSessionResume(NetSession& session);
// The world as now shown (the newest frame run, guesses included).
const MatchWorld& netSessionWorld(const NetSession& session);
// The newest frame run, and the newest confirmed one (-1 before any).
int64_t netSessionFrame(const NetSession& session);
int64_t netSessionConfirmedFrame(const NetSession& session);
// Whether the other side has acknowledged every local input given so far
// (after the last frame, the match ends once it has, or after a time-out).
bool netSessionPeerHasAll(const NetSession& session);
// Milliseconds since the other side last moved on (sent inputs of frames
// not known before); while paused, since its last packet.
uint32_t netSessionSilentMs(const NetSession& session, uint32_t nowMs);

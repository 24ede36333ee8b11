// The rollback session, proven against the plain rules: a whole match run
// straight through with matchFrame, and again by two sessions in one
// program that exchange their packets over a simulated link (loss, delay,
// jitter, duplicates, reordering) on a simulated clock. Every confirmed
// frame of both sides has the straight run's input, events and world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "net/protocol.h"
#include "net/rollback.h"

namespace {

constexpr int64_t tableFrames = 40000;

struct Expected {
    FrameInput input;
    FrameReport report;
    uint32_t checksum;
};

NetSessionSetup setupFor(int player, uint32_t seed, int delay, int fps = 60) {
    NetSessionSetup s;
    s.localPlayer = player;
    s.inputDelay = delay;
    s.seed = seed;
    s.fps = fps;
    return s;
}

MatchWorld startWorld(const NetSessionSetup& setup) {
    MatchWorld w = programStartWorld();
    w.setup.arena = 3;
    w.setup.paddle[1] = 5;
    w.setup.paddle[2] = 11;
    startMatch(w, netFirstKickOffSeed(setup));
    return w;
}

// Each player's actions, held for a random few frames at a time (so that
// the paddles run, catch and shoot), or new on every frame.
struct InputTable {
    std::vector<uint8_t> actions[3];
    InputTable(uint32_t seed, bool everyFrame) {
        std::mt19937 rng(seed);
        for (int p = 1; p <= 2; ++p) {
            actions[p].resize(tableFrames);
            uint8_t held = 0;
            int left = 0;
            for (auto& a : actions[p]) {
                if (everyFrame || left-- <= 0) {
                    held = static_cast<uint8_t>(rng() & netinput::actions);
                    left = static_cast<int>(rng() % 30);
                }
                a = held;
            }
        }
    }
    uint8_t at(int player, int64_t frame) const {
        return frame >= 0 && frame < tableFrames ? actions[player][frame] : 0;
    }
};

// The match straight through: frames before the input delay have no input.
std::vector<Expected> straightRun(const NetSessionSetup& setup, const InputTable& table, MatchWorld& world) {
    world = startWorld(setup);
    std::vector<Expected> out;
    for (int64_t f = 0; f < tableFrames; ++f) {
        const bool early = f < setup.inputDelay;
        const FrameInput in = netFrameInput(setup, f, early ? 0 : table.at(1, f), early ? 0 : table.at(2, f));
        const FrameReport report = matchFrame(world, in);
        out.push_back({in, report, worldChecksum(world)});
        if (report.result == FrameResult::TimeUp) break;
    }
    return out;
}

bool sameFrame(const NetFrame& f, const Expected& e, std::string& why) {
    const FrameInput& a = f.input;
    const FrameInput& b = e.input;
    if (a.actions[1] != b.actions[1] || a.actions[2] != b.actions[2] || a.second != b.second ||
        a.kickOffSeed != b.kickOffSeed || a.hasRandomState != b.hasRandomState) {
        why = "input";
        return false;
    }
    if (f.report.result != e.report.result || f.report.eventCount != e.report.eventCount) {
        why = "report";
        return false;
    }
    for (int k = 0; k < f.report.eventCount; ++k) {
        const MatchEvent& x = f.report.events[k];
        const MatchEvent& y = e.report.events[k];
        if (x.kind != y.kind || x.player != y.player || x.value != y.value) {
            why = "event";
            return false;
        }
    }
    if (f.checksum != e.checksum) {
        why = "world";
        return false;
    }
    return true;
}

// --- The simulated link ---

struct LinkCase {
    const char* name;
    int lossPercent;
    int minDelayMs, maxDelayMs;  // each datagram's delay drawn between (the jitter reorders them)
    int duplicatePercent;
};

class Link {
public:
    Link(const LinkCase& c, uint32_t seed) : c_(c), rng_(seed) {}
    void send(uint32_t now, const uint8_t* data, std::size_t size) {
        bytes += size;
        ++packets;
        if (static_cast<int>(rng_() % 100) < c_.lossPercent) return;
        put(now, data, size);
        if (static_cast<int>(rng_() % 100) < c_.duplicatePercent) put(now, data, size);
    }
    // Hands every datagram due by now to take, oldest due first (those sent
    // meanwhile wait for the next call).
    template <typename Take>
    void deliver(uint32_t now, Take take) {
        const auto end = queue_.upper_bound({now, UINT64_MAX});
        std::vector<std::vector<uint8_t>> due;
        for (auto it = queue_.begin(); it != end; ++it) due.push_back(std::move(it->second));
        queue_.erase(queue_.begin(), end);
        for (const std::vector<uint8_t>& d : due) take(d.data(), d.size());
    }
    uint64_t bytes = 0, packets = 0;

private:
    void put(uint32_t now, const uint8_t* data, std::size_t size) {
        const int span = c_.maxDelayMs - c_.minDelayMs + 1;
        const uint32_t delay = static_cast<uint32_t>(c_.minDelayMs + static_cast<int>(rng_() % span));
        queue_.emplace(std::make_pair(now + delay, order_++), std::vector<uint8_t>(data, data + size));
    }
    LinkCase c_;
    std::mt19937 rng_;
    // Waiting datagrams by when they are due, then by the order they were sent.
    std::map<std::pair<uint32_t, uint64_t>, std::vector<uint8_t>> queue_;
    uint64_t order_ = 0;
};

// --- Two sessions over the link ---

struct Side {
    NetSession session;
    std::vector<NetFrame> confirmed;
    bool over = false;
    int pauses = 0;
    std::vector<int64_t> pauseFrames;
    std::vector<uint32_t> pauseWorlds;
    bool paused = false;
    uint32_t resumeAtMs = 0;
    bool desync = false;
    int64_t desyncFrame = -1;
    uint32_t localChecksum = 0, remoteChecksum = 0;
    int64_t nextTick = 0;
    int64_t ticks = 0;
    bool escPressed[4] = {};
    uint64_t steps = 0;
};

struct Sim {
    LinkCase link{"clean", 0, 0, 0, 0};
    uint32_t seed = 1;
    int inputDelay = 2;
    int fps[3] = {0, 60, 60};
    int startMs[3] = {0, 0, 0};
    bool everyFrame = false;
    // Esc pressed by a side on the step that would run this frame (-1: never).
    int64_t escAtFrame[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    uint32_t pauseMs = 300;
    bool tamperGuest = false;
    uint32_t maxMs = 600000;
    // Called at every millisecond (for time-sync checks).
    std::function<void(uint32_t, Side*)> watch;

    Side side[3];
    uint64_t bytes[3] = {};
    uint32_t endMs = 0;

    void run(const InputTable& table) {
        Link links[3] = {Link(link, seed * 7 + 1), Link(link, seed), Link(link, seed * 13 + 5)};
        for (int p = 1; p <= 2; ++p) {
            const NetSessionSetup setup = setupFor(p, seed, inputDelay, fps[p]);
            MatchWorld start = startWorld(setup);
            if (tamperGuest && p == 2) start.state.ball.x += 1;
            netSessionBegin(side[p].session, setup, start);
            side[p].nextTick = startMs[p];
        }
        uint8_t buffer[256];
        uint32_t t = 0;
        for (; t < maxMs; ++t) {
            for (int p = 1; p <= 2; ++p) {
                // links[p] carries what side p sent to the other side.
                links[3 - p].deliver(t, [&](const uint8_t* d, std::size_t n) {
                    EXPECT_TRUE(netSessionReceive(side[p].session, d, n, t));
                });
            }
            for (int p = 1; p <= 2; ++p) {
                Side& s = side[p];
                if (t < s.nextTick) continue;
                s.nextTick = startMs[p] + (++s.ticks) * 1000 / fps[p];
                if (s.paused) {
                    if (t >= s.resumeAtMs) {
                        netSessionResume(s.session);
                        s.paused = false;
                    }
                } else {
                    const int64_t next = netSessionFrame(s.session) + 1;
                    uint8_t input = s.over ? 0 : table.at(p, next + inputDelay);
                    for (int k = 0; k < 2; ++k) {
                        if (escAtFrame[p][k] >= 0 && !s.escPressed[k] && next >= escAtFrame[p][k]) {
                            s.escPressed[k] = true;
                            input |= netinput::pause;
                        }
                    }
                    const NetStep step = netSessionAdvance(s.session, input, t);
                    ++s.steps;
                    EXPECT_LE(step.runCount, netMaxPrediction + 2);
                    for (int k = 0; k < step.confirmedCount; ++k) {
                        s.confirmed.push_back(step.confirmed[k]);
                        if (step.confirmed[k].report.result == FrameResult::TimeUp) s.over = true;
                    }
                    if (step.paused) {
                        s.paused = true;
                        ++s.pauses;
                        s.pauseFrames.push_back(netSessionConfirmedFrame(s.session));
                        s.pauseWorlds.push_back(worldChecksum(netSessionWorld(s.session)));
                        EXPECT_EQ(netSessionFrame(s.session), netSessionConfirmedFrame(s.session));
                        s.resumeAtMs = t + pauseMs;
                    }
                    if (step.desync && !s.desync) {
                        s.desync = true;
                        s.desyncFrame = step.desyncFrame;
                        s.localChecksum = step.localChecksum;
                        s.remoteChecksum = step.remoteChecksum;
                    }
                }
                const std::size_t n = netSessionPacket(s.session, buffer, sizeof buffer, t);
                EXPECT_GT(n, 0u);
                links[p].send(t, buffer, n);
            }
            if (watch) watch(t, side);
            if (side[1].over && side[2].over && netSessionPeerHasAll(side[1].session) &&
                netSessionPeerHasAll(side[2].session))
                break;
            if (tamperGuest && side[1].desync && side[2].desync) break;
        }
        endMs = t;
        bytes[1] = links[1].bytes;
        bytes[2] = links[2].bytes;
    }

    void end() {
        netSessionEnd(side[1].session);
        netSessionEnd(side[2].session);
    }
};

// Every confirmed frame of both sides is the straight run's, each once, in
// order, to the last one; the scores agree.
void expectStraight(Sim& sim, const InputTable& table, const char* name) {
    MatchWorld straightWorld;
    const std::vector<Expected> expected = straightRun(setupFor(1, sim.seed, sim.inputDelay), table, straightWorld);
    for (int p = 1; p <= 2; ++p) {
        const Side& s = sim.side[p];
        ASSERT_EQ(s.confirmed.size(), expected.size()) << name << " side " << p;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            std::string why;
            ASSERT_EQ(s.confirmed[k].frame, static_cast<int64_t>(k)) << name << " side " << p;
            ASSERT_TRUE(sameFrame(s.confirmed[k], expected[k], why))
                << name << " side " << p << " frame " << k << ": " << why;
        }
        const MatchState& end = netSessionWorld(s.session).state;
        EXPECT_EQ(end.score[1], straightWorld.state.score[1]) << name;
        EXPECT_EQ(end.score[2], straightWorld.state.score[2]) << name;
        EXPECT_EQ(worldChecksum(netSessionWorld(s.session)), worldChecksum(straightWorld)) << name;
        EXPECT_FALSE(s.desync) << name;
    }
}

void printStats(const char* name, const Sim& sim) {
    const double seconds = sim.endMs / 1000.0;
    for (int p = 1; p <= 2; ++p) {
        const NetStats& st = sim.side[p].session.stats;
        std::printf("%-28s side %d: %llu rollbacks, %llu frames again (most %d), %llu waits, %llu dropped, "
                    "%.0f bytes/s sent, round trip %u ms\n",
                    name, p, static_cast<unsigned long long>(st.rollbacks),
                    static_cast<unsigned long long>(st.framesRolledBack), st.maxRollback,
                    static_cast<unsigned long long>(st.waits), static_cast<unsigned long long>(st.packetsDropped),
                    sim.bytes[p] / seconds, st.roundTripMs);
    }
}

TEST(NetRollback, AMatchOverTheLinkIsTheStraightRun) {
    const LinkCase cases[] = {
        {"clean, no delay", 0, 0, 0, 0},
        {"LAN 2-5 ms", 0, 2, 5, 0},
        {"40-60 ms", 0, 40, 60, 0},
        {"10% loss, 30-90 ms, dups", 10, 30, 90, 5},
        {"30% loss, 0-150 ms, dups", 30, 0, 150, 10},
        {"10% loss, 100-150 ms", 10, 100, 150, 2},
        {"30% loss, 60-80 ms, 20% dups", 30, 60, 80, 20},
    };
    uint32_t seed = 11;
    for (const LinkCase& c : cases) {
        // The largest delay once, on a lossy, jittery link.
        const bool largest = c.lossPercent == 30 && c.minDelayMs == 0;
        for (int delay : {0, 2, largest ? netMaxInputDelay : -1}) {
            if (delay < 0) continue;
            Sim sim;
            sim.link = c;
            sim.seed = ++seed;
            sim.inputDelay = delay;
            sim.startMs[2] = static_cast<int>(seed % 37);
            const InputTable table(seed, false);
            sim.run(table);
            char name[64];
            std::snprintf(name, sizeof name, "%s, delay %d", c.name, delay);
            expectStraight(sim, table, name);
            printStats(name, sim);
            if (c.maxDelayMs >= 30) {
                EXPECT_GT(sim.side[1].session.stats.rollbacks, 0u) << name;
            }
            // Well under 2 KB/s each way.
            EXPECT_LT(sim.bytes[1] * 1000.0 / sim.endMs, 2000.0) << name;
            EXPECT_LT(sim.bytes[2] * 1000.0 / sim.endMs, 2000.0) << name;
            sim.end();
        }
    }
}

// The other side's input comes exactly k frames late and changes on every
// frame: nearly every frame is a rollback of k frames.
TEST(NetRollback, RollbacksOfOneToEightFramesAtEveryFrame) {
    for (int k = 1; k <= netMaxPrediction; ++k) {
        const uint32_t seed = 100 + k;
        const InputTable table(seed, true);
        const NetSessionSetup setup[3] = {{}, setupFor(1, seed, 0), setupFor(2, seed, 0)};
        NetSession s[3];
        std::vector<NetFrame> confirmed[3];
        for (int p = 1; p <= 2; ++p) netSessionBegin(s[p], setup[p], startWorld(setup[p]));
        // In lockstep: each tick both sides run a frame, and each takes the
        // packet the other sent k ticks before.
        std::vector<std::vector<uint8_t>> sent[3];
        bool over[3] = {};
        int64_t rolledEachStep = 0, steps = 0;
        for (int tick = 0; tick < 20000 && !(over[1] && over[2]); ++tick) {
            const uint32_t now = static_cast<uint32_t>(tick * 1000 / 60);
            for (int p = 1; p <= 2; ++p) {
                const int from = 3 - p;
                if (tick - k >= 0 && tick - k < static_cast<int>(sent[from].size())) {
                    const auto& bytes = sent[from][tick - k];
                    ASSERT_TRUE(netSessionReceive(s[p], bytes.data(), bytes.size(), now));
                }
                const NetStep step = netSessionAdvance(s[p], table.at(p, netSessionFrame(s[p]) + 1), now);
                if (p == 1 && step.rolledBack > 0) {
                    rolledEachStep += step.rolledBack;
                    ++steps;
                    EXPECT_LE(step.rolledBack, k);
                }
                for (int c = 0; c < step.confirmedCount; ++c) {
                    confirmed[p].push_back(step.confirmed[c]);
                    if (step.confirmed[c].report.result == FrameResult::TimeUp) over[p] = true;
                }
                uint8_t out[128];
                const std::size_t n = netSessionPacket(s[p], out, sizeof out, now);
                sent[p].emplace_back(out, out + n);
            }
        }
        MatchWorld world;
        const std::vector<Expected> expected = straightRun(setup[1], table, world);
        for (int p = 1; p <= 2; ++p) {
            ASSERT_EQ(confirmed[p].size(), expected.size()) << "k " << k << " side " << p;
            for (std::size_t f = 0; f < expected.size(); ++f) {
                std::string why;
                ASSERT_TRUE(sameFrame(confirmed[p][f], expected[f], why)) << "k " << k << " frame " << f << " " << why;
            }
            EXPECT_EQ(netSessionWorld(s[p]).state.score[1], world.state.score[1]);
            EXPECT_EQ(netSessionWorld(s[p]).state.score[2], world.state.score[2]);
        }
        const NetStats& st = s[1].stats;
        std::printf("late by %d: %llu rollbacks over %zu frames, %llu frames again, most %d, %llu waits\n", k,
                    static_cast<unsigned long long>(st.rollbacks), expected.size(),
                    static_cast<unsigned long long>(st.framesRolledBack), st.maxRollback,
                    static_cast<unsigned long long>(st.waits));
        EXPECT_EQ(st.maxRollback, k);
        EXPECT_GT(st.rollbacks, expected.size() * 8 / 10);
        EXPECT_GT(rolledEachStep, static_cast<int64_t>(steps) * k * 9 / 10);
        for (int p = 1; p <= 2; ++p) netSessionEnd(s[p]);
    }
}

// Esc on either side pauses both at the same confirmed frame, with the same
// world; the match goes on after the resume, still the straight run.
TEST(NetRollback, EitherSidesEscPausesBothAtTheSameFrame) {
    for (int who = 1; who <= 2; ++who) {
        Sim sim;
        sim.link = {"pause, 10% loss, 30-80 ms", 10, 30, 80, 3};
        sim.seed = 40 + who;
        sim.escAtFrame[who][0] = 1000;
        sim.escAtFrame[who][1] = 9000;
        const InputTable table(sim.seed, false);
        sim.run(table);
        expectStraight(sim, table, "pause");
        for (int p = 1; p <= 2; ++p) {
            ASSERT_EQ(sim.side[p].pauses, 2) << "Esc of side " << who << ", side " << p;
            EXPECT_GE(sim.side[p].pauseFrames[0], 1000);
            EXPECT_LE(sim.side[p].pauseFrames[0], 1000 + sim.inputDelay);
        }
        EXPECT_EQ(sim.side[1].pauseFrames, sim.side[2].pauseFrames);
        EXPECT_EQ(sim.side[1].pauseWorlds, sim.side[2].pauseWorlds);
        std::printf("Esc of side %d: paused at frames %lld and %lld on both sides\n", who,
                    static_cast<long long>(sim.side[1].pauseFrames[0]),
                    static_cast<long long>(sim.side[1].pauseFrames[1]));
        sim.end();
    }
}

// Both press Esc within a few frames of each other, or one side's Esc
// comes during the other's pause: one pause, not two.
TEST(NetRollback, OneEscDoesNotPauseTwice) {
    for (int gap : {0, 3, 10}) {
        Sim sim;
        sim.link = {"both Esc, 40-70 ms", 5, 40, 70, 0};
        sim.seed = 60 + gap;
        sim.escAtFrame[1][0] = 2000;
        sim.escAtFrame[2][0] = 2000 + gap;
        const InputTable table(sim.seed, false);
        sim.run(table);
        expectStraight(sim, table, "both Esc");
        EXPECT_EQ(sim.side[1].pauses, 1) << "gap " << gap;
        EXPECT_EQ(sim.side[2].pauses, 1) << "gap " << gap;
        EXPECT_EQ(sim.side[1].pauseFrames, sim.side[2].pauseFrames);
        EXPECT_EQ(sim.side[1].pauseWorlds, sim.side[2].pauseWorlds);
        sim.end();
    }
}

// One side starts from another world: both report the desync, at the same
// frame, with both checksums.
TEST(NetRollback, ADifferentWorldIsADesyncOnBothSides) {
    Sim sim;
    sim.link = {"desync, 20-40 ms", 5, 20, 40, 0};
    sim.seed = 77;
    sim.tamperGuest = true;
    const InputTable table(sim.seed, false);
    sim.run(table);
    ASSERT_TRUE(sim.side[1].desync);
    ASSERT_TRUE(sim.side[2].desync);
    EXPECT_EQ(sim.side[1].desyncFrame, netChecksumInterval - 1);
    EXPECT_EQ(sim.side[2].desyncFrame, netChecksumInterval - 1);
    EXPECT_NE(sim.side[1].localChecksum, sim.side[1].remoteChecksum);
    EXPECT_EQ(sim.side[1].localChecksum, sim.side[2].remoteChecksum);
    EXPECT_EQ(sim.side[2].localChecksum, sim.side[1].remoteChecksum);
    // The host's checksum is the straight run's.
    MatchWorld world;
    const std::vector<Expected> expected = straightRun(setupFor(1, sim.seed, sim.inputDelay), table, world);
    EXPECT_EQ(sim.side[1].localChecksum, expected[netChecksumInterval - 1].checksum);
    sim.end();
}

// A side whose clock steps more often, or that starts earlier, holds back
// until it runs within about two frames of the other.
TEST(NetRollback, TimeSyncHoldsBackTheSideAhead) {
    struct Case {
        const char* name;
        int fps1, start1, start2;
    };
    for (const Case c : {Case{"host's clock 10% fast", 66, 0, 0}, Case{"host starts 250 ms earlier", 60, 0, 250},
                         Case{"guest starts 250 ms earlier", 60, 250, 0}}) {
        Sim sim;
        sim.link = {"sync, 20 ms", 0, 20, 20, 0};
        sim.seed = 90;
        sim.fps[1] = c.fps1;  // the rules' clock still counts 60 frames a second
        sim.startMs[1] = c.start1;
        sim.startMs[2] = c.start2;
        sim.maxMs = 30000;
        int64_t worst = 0, samples = 0, near = 0, sum = 0;
        sim.watch = [&](uint32_t t, Side* side) {
            if (t < 3000 || t % 50 != 0) return;
            const int64_t gap = std::llabs(netSessionFrame(side[1].session) - netSessionFrame(side[2].session));
            worst = std::max(worst, gap);
            ++samples;
            sum += gap;
            near += gap <= 2;
        };
        const InputTable table(sim.seed, false);
        sim.run(table);
        std::printf("%-28s: frames apart after 3 s: at most %lld, %.2f on average, within 2 in %lld of %lld samples; "
                    "waits %llu/%llu\n",
                    c.name, static_cast<long long>(worst), static_cast<double>(sum) / samples,
                    static_cast<long long>(near), static_cast<long long>(samples),
                    static_cast<unsigned long long>(sim.side[1].session.stats.waits),
                    static_cast<unsigned long long>(sim.side[2].session.stats.waits));
        EXPECT_LE(worst, 3) << c.name;
        EXPECT_LE(sum, samples * 2) << c.name;  // within two frames on average
        sim.end();
    }
}

// The session takes anything as a packet without harm, and counts what it drops.
TEST(NetRollback, BadPacketsAreDroppedAndCounted) {
    const NetSessionSetup setup = setupFor(1, 5, 2);
    NetSession s;
    netSessionBegin(s, setup, startWorld(setup));
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(netSessionReceive(s, junk, sizeof junk, 0));
    EXPECT_FALSE(netSessionReceive(s, nullptr, 0, 0));
    NetFramePacket far;
    far.firstFrame = 2 + netMaxPacketInputs + netMaxPrediction + 5;
    far.inputCount = 1;
    uint8_t bytes[64];
    std::size_t n = encodeNetFramePacket(far, bytes, sizeof bytes);
    EXPECT_FALSE(netSessionReceive(s, bytes, n, 0));
    EXPECT_EQ(s.stats.packetsDropped, 3u);
    // An input for a frame already known is passed over.
    NetFramePacket old;
    old.firstFrame = 0;
    old.inputCount = 2;
    old.inputs[0] = old.inputs[1] = 0x1f;
    n = encodeNetFramePacket(old, bytes, sizeof bytes);
    EXPECT_TRUE(netSessionReceive(s, bytes, n, 0));
    const NetStep step = netSessionAdvance(s, 0, 16);
    EXPECT_EQ(step.runCount, 1);
    EXPECT_EQ(step.runs[0].input.actions[2], 0);
    EXPECT_EQ(step.confirmedCount, 1);
    netSessionEnd(s);
    EXPECT_EQ(s.data, nullptr);
}

// The silence watch counts from the other side's progress: a side that
// keeps sending packets but is pinned at one frame falls silent for the
// watch, one that moves on does not, and while both are paused a packet is
// word enough.
TEST(NetRollback, SilenceIsCountedFromTheOtherSidesProgressNotItsPackets) {
    struct Case {
        const char* name;
        bool otherMovesOn;
        bool pausedFirst;
        bool silent;
    };
    for (const Case c : {Case{"pinned", false, false, true}, Case{"moving on", true, false, false},
                         Case{"both paused", false, true, false}}) {
        SCOPED_TRACE(c.name);
        NetSession s[3];
        for (int p = 1; p <= 2; ++p) {
            const NetSessionSetup setup = setupFor(p, 9, 2);
            netSessionBegin(s[p], setup, startWorld(setup));
        }
        uint8_t buffer[256];
        uint32_t t = 0;
        auto exchange = [&](bool secondMovesOn, uint8_t input1) {
            t += 16;
            const NetStep first = netSessionAdvance(s[1], input1, t);
            if (secondMovesOn) netSessionAdvance(s[2], 0, t);
            for (int p = 1; p <= 2; ++p) {
                const std::size_t n = netSessionPacket(s[p], buffer, sizeof buffer, t);
                netSessionReceive(s[3 - p], buffer, n, t);
            }
            return first;
        };
        for (int k = 0; k < 100; ++k) exchange(true, 0);
        if (c.pausedFirst) {
            exchange(true, netinput::pause);
            bool paused = false;
            for (int k = 0; k < 20 && !paused; ++k) paused = exchange(true, 0).paused;
            ASSERT_TRUE(paused);
        }
        // Six seconds: the second side's packets go on every frame.
        for (int k = 0; k < 375; ++k) exchange(c.otherMovesOn, 0);
        if (c.silent)
            EXPECT_GT(netSessionSilentMs(s[1], t), 5000u);
        else
            EXPECT_LT(netSessionSilentMs(s[1], t), 100u);
        for (int p = 1; p <= 2; ++p) netSessionEnd(s[p]);
    }
}

// With nothing from the other side a session guesses at most
// netMaxPrediction frames past the other's last known input, then waits;
// each input that comes lets it run one frame further.
TEST(NetRollback, NoMoreThanThePredictionLimitIsGuessed) {
    for (int delay : {0, 2, netMaxInputDelay}) {
        SCOPED_TRACE(delay);
        const NetSessionSetup setup = setupFor(1, 3, delay);
        NetSession s;
        netSessionBegin(s, setup, startWorld(setup));
        uint32_t t = 0;
        NetStep step;
        for (int k = 0; k < 40; ++k) step = netSessionAdvance(s, 0, t += 16);
        EXPECT_TRUE(step.waiting);
        EXPECT_EQ(netSessionFrame(s), delay - 1 + netMaxPrediction);
        // The other side's inputs of its first frames up to 20.
        NetFramePacket p;
        p.firstFrame = delay;
        p.inputCount = static_cast<uint8_t>(21 - delay);
        p.ack = -1;
        p.currentFrame = 20;
        uint8_t bytes[128];
        const std::size_t n = encodeNetFramePacket(p, bytes, sizeof bytes);
        ASSERT_TRUE(netSessionReceive(s, bytes, n, t));
        for (int k = 0; k < 40; ++k) step = netSessionAdvance(s, 0, t += 16);
        EXPECT_TRUE(step.waiting);
        EXPECT_EQ(netSessionFrame(s), 20 + netMaxPrediction);
        netSessionEnd(s);
    }
}

// Time sync holds this side back once it runs two frames or more ahead of
// the other, and goes on holding (every other step) until it is within
// half a frame: at one frame ahead it still holds.
TEST(NetRollback, TimeSyncLetsGoOnlyWithinHalfAFrame) {
    const NetSessionSetup setup = setupFor(1, 4, 0);
    NetSession s;
    netSessionBegin(s, setup, startWorld(setup));
    uint32_t t = 0;
    // The other side reports itself `behind` frames behind this side, and
    // sends its inputs well ahead so that nothing else makes this side wait.
    auto steps = [&](int behind, int count) {
        int waits = 0;
        for (int k = 0; k < count; ++k) {
            const int64_t current = netSessionFrame(s);
            NetFramePacket p;
            p.firstFrame = static_cast<int32_t>(std::max<int64_t>(0, current - 16));
            p.inputCount = static_cast<uint8_t>(current + 8 - p.firstFrame + 1);
            p.ack = static_cast<int32_t>(current);
            p.currentFrame = static_cast<int32_t>(std::max<int64_t>(-1, current - behind));
            uint8_t bytes[128];
            const std::size_t n = encodeNetFramePacket(p, bytes, sizeof bytes);
            EXPECT_TRUE(netSessionReceive(s, bytes, n, t));
            waits += netSessionAdvance(s, 0, t += 16).waiting;
        }
        return waits;
    };
    EXPECT_EQ(steps(0, 40), 0);
    EXPECT_EQ(steps(1, 40), 0) << "one frame ahead is not held back";
    steps(3, 40);
    EXPECT_GE(steps(3, 20), 8) << "three frames ahead is held back";
    EXPECT_GE(steps(1, 40), 16) << "held back still at one frame ahead";
    steps(0, 40);
    EXPECT_EQ(steps(0, 20), 0) << "let go at no frame ahead";
    netSessionEnd(s);
}

}  // namespace

// The online session's worst case each frame: the other side's input comes
// eight frames late and differs from the guess, so that the session goes
// back eight frames and runs them again, then runs the new one (with the
// packet's decoding and the confirmed frame's checksum). bench/rules_ratios.sh
// prints it against one frame of the rules.
#include <benchmark/benchmark.h>

#include "rules/match_state.h"
#include "net/protocol.h"
#include "net/rollback.h"

namespace {

struct Rig {
    NetSession session;
    int64_t frames = 0;

    static uint8_t remoteAt(int64_t f) { return (f & 1) ? action::up | action::grab : action::down | action::left; }

    void begin() {
        NetSessionSetup setup;
        setup.localPlayer = 1;
        setup.inputDelay = 0;
        setup.seed = 7;
        MatchWorld w = programStartWorld();
        w.setup.paddle[1] = 4;
        w.setup.paddle[2] = 12;
        startMatch(w, netFirstKickOffSeed(setup));
        netSessionBegin(session, setup, w);
        // Eight frames guessed ahead of the other side's first input.
        for (int k = 0; k < netMaxPrediction; ++k) netSessionAdvance(session, static_cast<uint8_t>(k & 0x1f), 0);
    }

    // The other side's input of the oldest guessed frame, and one step.
    int step() {
        const int64_t late = netSessionConfirmedFrame(session) + 1;
        NetFramePacket p;
        p.firstFrame = static_cast<int32_t>(late);
        p.inputCount = 1;
        p.inputs[0] = remoteAt(late);
        p.ack = static_cast<int32_t>(late);
        p.currentFrame = static_cast<int32_t>(netSessionFrame(session));  // in step: no time sync hold
        uint8_t bytes[64];
        const std::size_t n = encodeNetFramePacket(p, bytes, sizeof bytes);
        netSessionReceive(session, bytes, n, 0);
        ++frames;
        return netSessionAdvance(session, static_cast<uint8_t>((frames / 40) & 0x1f), 0).rolledBack;
    }
};

void BM_NetRollbackEightFrames(benchmark::State& state) {
    Rig rig;
    rig.begin();
    int64_t rolled = 0;
    for (auto _ : state) {
        rolled += rig.step();
        if (netSessionFrame(rig.session) > 15000) {  // long before the clock runs out
            state.PauseTiming();
            netSessionEnd(rig.session);
            rig.begin();
            state.ResumeTiming();
        }
    }
    state.counters["rolledBackPerStep"] = benchmark::Counter(static_cast<double>(rolled) / state.iterations());
    netSessionEnd(rig.session);
}
BENCHMARK(BM_NetRollbackEightFrames);

}  // namespace

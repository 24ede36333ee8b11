// The rules alone: one frame of matchFrame, one save and restore of the
// match world, and an eight-frame rollback (restore, then eight frames each
// saved again), against a memcpy of the world's size. bench/rules_ratios.sh
// prints them as ratios from one run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "rules/match_state.h"

namespace {

// Held actions that change every few dozen frames, so that the paddles run,
// catch and shoot.
FrameInput inputFor(unsigned k) {
    FrameInput in;
    in.actions[1] = static_cast<uint8_t>(((k / 50) % 3 == 0 ? action::up : 0) | ((k / 50) % 3 == 1 ? action::down : 0) |
                                         ((k / 70) % 2 ? action::grab : 0));
    in.actions[2] = static_cast<uint8_t>(((k / 40) % 3 == 0 ? action::up : 0) | ((k / 40) % 3 == 1 ? action::down : 0) |
                                         ((k / 90) % 2 ? action::grab : 0));
    in.kickOffSeed = k;
    return in;
}

MatchWorld benchWorld() {
    MatchWorld w = programStartWorld();
    w.setup.paddle[1] = 4;
    w.setup.paddle[2] = 12;
    startMatch(w, 1);
    return w;
}

// A new kick-off whenever the ball has stopped, so that every frame moves it.
void keepBallInPlay(MatchWorld& w, unsigned k) {
    if (w.state.ball.vx == 0 && w.state.ball.vy == 0 && !w.state.goalScored) kickOff(w, k);
}

void BM_MemcpyWorld(benchmark::State& state) {
    static MatchWorld from = benchWorld(), to;
    for (auto _ : state) {
        std::memcpy(&to, &from, sizeof to);
        benchmark::DoNotOptimize(&to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(MatchWorld)));
}
BENCHMARK(BM_MemcpyWorld);

void BM_RulesFrame(benchmark::State& state) {
    MatchWorld w = benchWorld();
    unsigned k = 0;
    for (auto _ : state) {
        ++k;
        keepBallInPlay(w, k);
        benchmark::DoNotOptimize(matchFrame(w, inputFor(k)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RulesFrame);

void BM_WorldSaveAndRestore(benchmark::State& state) {
    MatchWorld w = benchWorld();
    MatchWorld saved;
    for (auto _ : state) {
        saved = w;
        benchmark::DoNotOptimize(&saved);
        benchmark::ClobberMemory();
        w = saved;
        benchmark::DoNotOptimize(&w);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WorldSaveAndRestore);

void BM_RollbackEightFrames(benchmark::State& state) {
    MatchWorld w = benchWorld();
    MatchWorld ring[9];
    ring[0] = w;
    unsigned k = 0;
    for (auto _ : state) {
        w = ring[0];
        for (int f = 1; f <= 8; ++f) {
            ++k;
            keepBallInPlay(w, k);
            matchFrame(w, inputFor(k));
            ring[f] = w;
        }
        ring[0] = ring[1];
        benchmark::DoNotOptimize(ring);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RollbackEightFrames);

}  // namespace

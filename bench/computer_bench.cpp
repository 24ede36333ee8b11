// The computer player's cost per frame at each level, over whole matches
// against the same level: the time of one iteration is both players'
// decisions and the rules' frame; the counters give one player's mean and
// its slowest single decision in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "ai/computer.h"
#include "rules/match_state.h"

namespace {

void BM_ComputerFrame(benchmark::State& state) {
    const auto level = static_cast<ComputerLevel>(state.range(0));
    MatchWorld w = programStartWorld();
    w.setup.paddle[1] = 4;
    w.setup.paddle[2] = 11;
    ComputerPlayer one, two;
    uint32_t frame = 0;
    double slowest = 0, total = 0;
    long decisions = 0;
    auto restart = [&] {
        startMatch(w, 1);
        computerBegin(one, 1, level, 2);
        computerBegin(two, 2, level, 3);
        frame = 0;
    };
    restart();
    for (auto _ : state) {
        FrameInput in;
        in.second = static_cast<uint8_t>((frame / 60) % 60);
        in.kickOffSeed = frame;
        const auto t0 = std::chrono::steady_clock::now();
        in.actions[1] = computerActions(one, w);
        const auto t1 = std::chrono::steady_clock::now();
        in.actions[2] = computerActions(two, w);
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        slowest = std::max(slowest, us);
        total += us;
        ++decisions;
        ++frame;
        if (matchFrame(w, in).result == FrameResult::TimeUp) restart();
    }
    state.counters["mean_us"] = total / static_cast<double>(std::max(1L, decisions));
    state.counters["slowest_us"] = slowest;
}
BENCHMARK(BM_ComputerFrame)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

// The computer player's cost per frame at each level, over whole matches
// against the same level: the time of one iteration is both players'
// decisions and the rules' frame; the counters give one player's mean and
// its slowest single decision in microseconds of thread CPU time (a slow one
// timed again from a copy of the same state, the fastest counting, as the
// tournament does), and the most frames it simulated in one decision, which
// the budget bounds whatever the machine.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>

#include "ai/computer.h"
#include "rules/match_state.h"

namespace {

double threadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void BM_ComputerFrame(benchmark::State& state) {
    const auto level = static_cast<ComputerLevel>(state.range(0));
    MatchWorld w = programStartWorld();
    w.setup.paddle[1] = 4;
    w.setup.paddle[2] = 11;
    ComputerPlayer one, two;
    uint32_t frame = 0;
    double slowest = 0, total = 0;
    long decisions = 0;
    int mostFrames = 0;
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
        static ComputerPlayer before;  // a few kilobytes: a copy costs far less than a decision
        before = one;
        const double t0 = threadMicroseconds();
        in.actions[1] = computerActions(one, w);
        double us = threadMicroseconds() - t0;
        in.actions[2] = computerActions(two, w);
        total += us;
        if (us > 40) {
            state.PauseTiming();
            for (int k = 0; k < 2 && us > 40; ++k) {
                static ComputerPlayer again;
                again = before;
                const double t1 = threadMicroseconds();
                computerActions(again, w);
                us = std::min(us, threadMicroseconds() - t1);
            }
            state.ResumeTiming();
        }
        slowest = std::max(slowest, us);
        mostFrames = std::max<int>(mostFrames, one.work.frames);
        ++decisions;
        ++frame;
        if (matchFrame(w, in).result == FrameResult::TimeUp) restart();
    }
    state.counters["mean_us"] = total / static_cast<double>(std::max(1L, decisions));
    state.counters["slowest_us"] = slowest;
    state.counters["most_frames"] = mostFrames;
}
BENCHMARK(BM_ComputerFrame)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

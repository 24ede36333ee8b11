// One match frame (rules, composition, copy to the screen) against a plain
// copy of the same 128,000 bytes that a frame's two page copies move.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "assets/data_files.h"
#include "assets/font.h"
#include "assets/sprites.h"
#include "common/shared_state.h"
#include "display/stores.h"
#include "match/match_screen.h"
#include "match/match_state.h"
#include "match/tables.h"
#include "platform/headless.h"

namespace {

bool assetsReady = false;

void setUpMatch() {
    if (!assetsReady) {
        loadFont();
        loadStartupAssets();
        assetsReady = true;
    }
    headlessReset();
    // The time of day stands still: the clock never runs out.
    headlessSetTimeOfDayMs(12u * 3600u * 1000u);
    options = Options{};
    chosenArena = 1;
    chosenPaddle[1] = 4;
    chosenPaddle[2] = 12;
    for (std::size_t i = 0; i < pageSize; ++i) {
        backdropTop[i] = static_cast<uint8_t>(i * 7);
        backdropBottom[i] = static_cast<uint8_t>(i * 13);
    }
    resetMatchStateForProgramStart();
    makeFlickerPattern();
    resetMatch();
    kickOff();
}

// A new kick-off whenever the ball has stopped or a goal was scored, so that
// every measured frame shows a moving ball.
void keepBallInPlay() {
    if (match.goalScored || (match.ball.vx == 0 && match.ball.vy == 0)) kickOff();
}

void BM_MemcpyBaseline(benchmark::State& state) {
    std::vector<uint8_t> from(2 * pageSize, 17), to(2 * pageSize);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), 2 * pageSize);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * pageSize);
}
BENCHMARK(BM_MemcpyBaseline);

void BM_MatchFrame(benchmark::State& state) {
    setUpMatch();
    for (auto _ : state) {
        keepBallInPlay();
        if (matchFrame() == FrameResult::Play) {
            drawMatchFrame();
            copyPage(Page::Work, Page::Screen);
        }
        benchmark::DoNotOptimize(screenStore);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * pageSize);
}
BENCHMARK(BM_MatchFrame);

// The busiest picture: a goal message and the referee in every frame.
void BM_MatchFrameWithGoalAndReferee(benchmark::State& state) {
    setUpMatch();
    for (auto _ : state) {
        keepBallInPlay();
        if (matchFrame() == FrameResult::Play) {
            match.goalScored = 1;
            drawMatchFrame();
            match.goalScored = 0;
            copyPage(Page::Work, Page::Screen);
        }
        benchmark::DoNotOptimize(screenStore);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * pageSize);
}
BENCHMARK(BM_MatchFrameWithGoalAndReferee);

}  // namespace

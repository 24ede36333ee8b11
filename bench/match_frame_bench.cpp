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
#include "rules/match_state.h"
#include "rules/tables.h"

namespace {

bool assetsReady = false;
MatchWorld world;
MatchScreen screen;
unsigned frameCount = 0;

void setUpMatch() {
    if (!assetsReady) {
        loadFont();
        loadStartupAssets();
        assetsReady = true;
    }
    world = programStartWorld();
    world.setup.paddle[1] = 4;
    world.setup.paddle[2] = 12;
    screen = MatchScreen{};
    for (std::size_t i = 0; i < pageSize; ++i) {
        backdropTop[i] = static_cast<uint8_t>(i * 7);
        backdropBottom[i] = static_cast<uint8_t>(i * 13);
    }
    makeFlickerPattern();
    startMatch(world, 1);
}

// A new kick-off whenever the ball has stopped or a goal was scored, so that
// every measured frame shows a moving ball. The clock stands still.
FrameReport nextFrame() {
    ++frameCount;
    if (world.state.goalScored || (world.state.ball.vx == 0 && world.state.ball.vy == 0)) kickOff(world, frameCount);
    FrameInput input;
    input.kickOffSeed = frameCount;
    return matchFrame(world, input);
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
        if (nextFrame().result == FrameResult::Play) {
            drawMatchFrame(world, screen);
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
        if (nextFrame().result == FrameResult::Play) {
            world.state.goalScored = 1;
            drawMatchFrame(world, screen);
            world.state.goalScored = 0;
            copyPage(Page::Work, Page::Screen);
        }
        benchmark::DoNotOptimize(screenStore);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * pageSize);
}
BENCHMARK(BM_MatchFrameWithGoalAndReferee);

}  // namespace

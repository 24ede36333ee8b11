// Paced frames of the window backend (SDL's dummy video driver when no
// display is set): frames per second of wall time against the pace asked for
// (goal: within 0.5%, counter deviation_pct), the spread of the intervals
// between frames (p99_ms, goal under 17.5 ms at 60 fps) and the process's CPU
// time per second of wall time (cpu_pct). The still variants show no new
// picture, so their CPU time is the waiting between frames alone (goal: at
// most 2% of a core at 60 fps). bench/window_cost.sh runs them in a real
// window under Xvfb.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

double processCpuSeconds() {
    std::timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void pacedFrames(benchmark::State& state, bool changing) {
#if BRUMMELIKASTO_HAVE_SDL
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    PlatformConfig config;
    config.fps = static_cast<int>(state.range(0));
    std::string error;
    using Clock = std::chrono::steady_clock;
    Clock::time_point opening = Clock::now();
    if (!platformStart(config, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    platformAttachDisplay(screenStore, palette);
    platformSetGraphics(true);
    platformPresent();
    state.counters["first_frame_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - opening).count();
    std::vector<double> intervals;
    intervals.reserve(state.max_iterations);
    Clock::time_point start = Clock::now(), last = start;
    double cpuStart = processCpuSeconds();
    int64_t frames = 0;
    for (auto _ : state) {
        if (changing) screenStore[(frames * 7919) % pageSize] ^= 1;
        platformPaceFrame();
        Clock::time_point now = Clock::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        ++frames;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double fps = frames / seconds;
    state.counters["fps"] = fps;
    state.counters["deviation_pct"] = (fps / config.fps - 1) * 100;
    state.counters["cpu_pct"] = (processCpuSeconds() - cpuStart) / seconds * 100;
    // The first interval starts before the pacing does.
    if (intervals.size() > 1) intervals.erase(intervals.begin());
    std::sort(intervals.begin(), intervals.end());
    state.counters["p99_ms"] = intervals.empty() ? 0 : intervals[intervals.size() * 99 / 100];
    platformSetGraphics(false);
    platformStop();
#else
    (void)changing;
    state.SkipWithError("built without the window backend");
#endif
}
void changingFrames(benchmark::State& state) { pacedFrames(state, true); }
void stillFrames(benchmark::State& state) { pacedFrames(state, false); }
// Ten seconds at 60 and at 144 frames per second.
BENCHMARK(changingFrames)->Arg(60)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(changingFrames)->Arg(144)->Iterations(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(stillFrames)->Arg(60)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(stillFrames)->Arg(144)->Iterations(1440)->Unit(benchmark::kMillisecond);

// A headless minute of paced frames: how fast the virtual clock runs.
void headlessMinute(benchmark::State& state) {
    for (auto _ : state) {
        headlessReset();
        platformAttachDisplay(screenStore, palette);
        platformSetGraphics(true);
        for (int frame = 0; frame < 3600; ++frame) {
            screenStore[frame] ^= 1;
            platformPaceFrame();
        }
        platformSetGraphics(false);
        benchmark::DoNotOptimize(headlessNowMs());
    }
}
BENCHMARK(headlessMinute)->Unit(benchmark::kMillisecond);

}  // namespace

// Paced frames of the window backend (SDL's dummy video driver when no
// display is set): frames per second of wall time against the pace asked for.
// Goal: within 0.5% of the pace (counter deviation_pct).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

void pacedFrames(benchmark::State& state) {
#if BRUMMELIKASTO_HAVE_SDL
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
    PlatformConfig config;
    config.scale = 1;
    config.fps = static_cast<int>(state.range(0));
    std::string error;
    if (!platformStart(config, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    platformAttachDisplay(screenStore, palette);
    platformSetGraphics(true);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    int64_t frames = 0;
    for (auto _ : state) {
        screenStore[(frames * 7919) % pageSize] ^= 1;  // a frame that changed
        platformPaceFrame();
        ++frames;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double fps = frames / seconds;
    state.counters["fps"] = fps;
    state.counters["deviation_pct"] = (fps / config.fps - 1) * 100;
    platformSetGraphics(false);
    platformStop();
#else
    state.SkipWithError("built without the window backend");
#endif
}
// Ten seconds at 60 and at 144 frames per second.
BENCHMARK(pacedFrames)->Arg(60)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(pacedFrames)->Arg(144)->Iterations(1440)->Unit(benchmark::kMillisecond);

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

// The window's latency from an effect asked for to its sound, as far as the
// game decides it: the wait for the audio thread's next pull of the mix
// (SDL's dummy audio driver, which pulls at the pace of a device) plus the
// buffer that pull fills, which plays after it. A real device adds its own
// latency on top. Counters: the median, the 5th and 95th percentiles, in ms.
#if BRUMMELIKASTO_HAVE_SDL

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "platform/sdl_audio.h"

namespace {

void BM_WindowSoundLatency(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sdlAudioStart();
    if (!sdlAudioWaitOpened()) {
        state.SkipWithError("no SDL audio");
        return;
    }
    const double bufferMs = 1000.0 * sdlAudioBufferFrames() / soundSampleRate();
    std::mt19937 random(7);
    std::vector<double> ms;
    for (auto _ : state) {
        // Events come at any moment of the device's cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        const uint64_t before = soundStartedCount();
        const auto asked = std::chrono::steady_clock::now();
        soundPlay(Effect::MenuMove);
        while (soundStartedCount() == before) std::this_thread::yield();
        const double pulled = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
        ms.push_back(pulled + bufferMs);
    }
    sdlAudioStop();
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
    state.counters["median_ms"] = at(0.5);
    state.counters["p5_ms"] = at(0.05);
    state.counters["p95_ms"] = at(0.95);
    state.counters["buffer_ms"] = bufferMs;
}
BENCHMARK(BM_WindowSoundLatency)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

#endif

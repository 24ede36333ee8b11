// The mixer's cost for one device buffer of 512 frames with every voice
// busy: what the audio thread spends of the buffer's 10.7 ms; and the
// synthesis of all effects at start-up.
#include <benchmark/benchmark.h>

#include "audio/effects.h"
#include "audio/mixer.h"

namespace {

void MixAFullBuffer(benchmark::State& state) {
    soundOpen(48000);
    float buffer[512];
    for (auto _ : state) {
        for (int v = 0; v < voiceCount; ++v) soundPlay(static_cast<Effect>(v));
        soundMix(buffer, 512);
        benchmark::DoNotOptimize(buffer[0]);
        // Frees the voices for the next round.
        soundOpen(48000);
    }
    soundClose();
}
BENCHMARK(MixAFullBuffer);

void SynthesizeEveryEffect(benchmark::State& state) {
    for (auto _ : state)
        for (int e = 0; e < effectCount; ++e) benchmark::DoNotOptimize(synthesizeEffect(static_cast<Effect>(e), 48000));
}
BENCHMARK(SynthesizeEveryEffect)->Unit(benchmark::kMillisecond);

}  // namespace

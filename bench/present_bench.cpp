// Showing a frame: the screen store through the palette into 32-bit pixels,
// against a plain copy of as many bytes as it writes (256,000), measured in the
// same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/present.h"

namespace {

struct Frame {
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000);
    std::vector<uint8_t> palette = std::vector<uint8_t>(768);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64000);
    std::vector<uint8_t> copyFrom = std::vector<uint8_t>(256000, 7);
    std::vector<uint8_t> copyTo = std::vector<uint8_t>(256000);
    Frame() {
        for (int i = 0; i < 64000; ++i) screen[i] = uint8_t(i * 37 + i / 320);
        for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
    }
};

void presentFrame(benchmark::State& state) {
    Frame f;
    for (auto _ : state) {
        convertToArgb32(f.screen.data(), f.palette.data(), f.pixels.data());
        benchmark::DoNotOptimize(f.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(presentFrame);

void copyAsManyBytes(benchmark::State& state) {
    Frame f;
    for (auto _ : state) {
        std::memcpy(f.copyTo.data(), f.copyFrom.data(), f.copyTo.size());
        benchmark::DoNotOptimize(f.copyTo.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256000);
}
BENCHMARK(copyAsManyBytes);

// Both, interleaved, with the ratio as a counter (goal: at most 10).
void presentAgainstCopy(benchmark::State& state) {
    Frame f;
    using Clock = std::chrono::steady_clock;
    double presentNs = 0, copyNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        convertToArgb32(f.screen.data(), f.palette.data(), f.pixels.data());
        benchmark::DoNotOptimize(f.pixels.data());
        benchmark::ClobberMemory();
        auto t1 = Clock::now();
        std::memcpy(f.copyTo.data(), f.copyFrom.data(), f.copyTo.size());
        benchmark::DoNotOptimize(f.copyTo.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        presentNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        copyNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    double n = double(state.iterations());
    state.counters["present_us"] = presentNs / n / 1000;
    state.counters["memcpy_us"] = copyNs / n / 1000;
    state.counters["ratio"] = copyNs > 0 ? presentNs / copyNs : 0;
}
BENCHMARK(presentAgainstCopy);

}  // namespace

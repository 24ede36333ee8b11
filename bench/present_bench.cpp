// Showing a frame in the window at its default size (scale 3: a picture area
// of 960 x 720): the screen store through the palette into 32-bit pixels and
// those scaled to the picture area, as the window's surface gets them,
// against a plain copy of as many bytes as the scaled picture holds
// (2,764,800), measured interleaved in the same run. Goal: the whole present
// at most 4 times the copy (counter ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/present.h"

namespace {

constexpr int windowWidth = 960, windowHeight = 720;

struct Frame {
    std::vector<uint8_t> screen = std::vector<uint8_t>(64000);
    std::vector<uint8_t> palette = std::vector<uint8_t>(768);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64000);
    std::unique_ptr<ScaleAxis> across = std::make_unique<ScaleAxis>(), down = std::make_unique<ScaleAxis>();
    std::vector<uint32_t> row = std::vector<uint32_t>(2 * 320 * 16);
    std::vector<uint32_t> window = std::vector<uint32_t>(std::size_t(windowWidth) * windowHeight);
    std::vector<uint32_t> copyFrom = std::vector<uint32_t>(std::size_t(windowWidth) * windowHeight, 7);
    Frame() {
        for (int i = 0; i < 64000; ++i) screen[i] = uint8_t(i * 37 + i / 320);
        for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
        buildScaleAxis(320, windowWidth, *across);
        buildScaleAxis(200, windowHeight, *down);
    }
    void present() {
        convertToArgb32(screen.data(), palette.data(), pixels.data());
        scalePicture(pixels.data(), *across, *down, window.data(), windowWidth, row.data());
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    void copy() {
        std::memcpy(window.data(), copyFrom.data(), window.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
};

// The palette alone (64,000 pixels).
void paletteConversion(benchmark::State& state) {
    Frame f;
    for (auto _ : state) {
        convertToArgb32(f.screen.data(), f.palette.data(), f.pixels.data());
        benchmark::DoNotOptimize(f.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
}
BENCHMARK(paletteConversion);

void wholePresent(benchmark::State& state) {
    Frame f;
    for (auto _ : state) f.present();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.window.size() * sizeof(uint32_t)));
}
BENCHMARK(wholePresent);

void copyOfTheWindow(benchmark::State& state) {
    Frame f;
    for (auto _ : state) f.copy();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.window.size() * sizeof(uint32_t)));
}
BENCHMARK(copyOfTheWindow);

// Both, interleaved, with the ratio as a counter (goal: at most 4).
void presentAgainstCopy(benchmark::State& state) {
    Frame f;
    using Clock = std::chrono::steady_clock;
    double presentNs = 0, copyNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        f.present();
        auto t1 = Clock::now();
        f.copy();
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

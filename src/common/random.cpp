#include "common/random.h"

#include "platform/platform.h"

namespace {

// PCG-style 64-bit LCG with an output permutation; fixed start state.
constexpr uint64_t initialState = 0x853C49E6748FEA9BULL;
uint64_t state = initialState;
uint32_t seedUsed = 0;

uint32_t next32() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

}  // namespace

uint32_t randomBelow(uint32_t n) {
    if (n == 0) return 0;
    // Rejection keeps the draw exactly uniform.
    uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    uint32_t r;
    do r = next32();
    while (r >= limit);
    return r % n;
}

void seedRandom(uint32_t seed) {
    seedUsed = seed;
    state = initialState ^ (static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ULL);
    next32();
}

void reseedRandom() { seedRandom(platformTimeOfDayMs()); }

uint32_t lastRandomSeed() { return seedUsed; }

uint64_t randomState() { return state; }

void setRandomState(uint64_t newState) { state = newState; }

void resetRandom() {
    state = initialState;
    seedUsed = 0;
}

/*
 * Each draw steps a 64-bit state and shapes the old one into 32 bits.
 */
#include "common/random.h"

Random menuRandom;

namespace {

// PCG-style 64-bit LCG with an output permutation.
uint32_t next32(Random& random) {
    const uint64_t old = random.state;
    random.state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // The mask makes rotation 0 shift left by 0; a shift by 32 is undefined.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

}  // namespace

uint32_t randomBelow(Random& random, uint32_t n) {
    if (n == 0) return 0;
    // Rejection keeps the draw exactly uniform.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    // For n = 10 the limit is 4294967290, so the six values from there up are redrawn.
    uint32_t r;
    do r = next32(random);
    while (r >= limit);
    return r % n;
}

void seedRandom(Random& random, uint32_t seed) {
    random.lastSeed = seed;
    random.state = Random{}.state ^ (static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ULL);
    next32(random);
}

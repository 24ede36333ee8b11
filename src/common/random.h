// The game's random numbers: a small generator of our own with a fixed
// initial state, reseeded from the time of day at every kick-off.
#pragma once

#include <cstdint>

// Uniformly random integer from 0 to n - 1 (0 when n is 0).
uint32_t randomBelow(uint32_t n);

// Reseeds from the time of day (milliseconds since midnight, from the platform).
void reseedRandom();

// The seed of the most recent reseed (for replays), and direct seeding.
uint32_t lastRandomSeed();
void seedRandom(uint32_t seed);

// The generator's whole state, so that a replay can put it back where a
// recorded run had it.
uint64_t randomState();
void setRandomState(uint64_t state);

// Back to the fixed state the program starts with.
void resetRandom();

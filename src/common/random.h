// The game's random numbers: a small generator of our own with a fixed
// initial state. Each user keeps its own generator record: the match world
// has one, reseeded at every kick-off, and the menus have theirs, so a menu
// never changes the draws of a match.
#pragma once

#include <cstdint>

struct Random {
    uint64_t state = 0x853C49E6748FEA9BULL;  // the fixed start state
    uint32_t lastSeed = 0;                   // the seed of the most recent reseed
    uint32_t reserved = 0;                   // keeps the record free of padding
};

// Uniformly random integer from 0 to n - 1 (0 when n is 0).
uint32_t randomBelow(Random& random, uint32_t n);
// A fresh sequence from the seed (a kick-off seeds from the time of day).
void seedRandom(Random& random, uint32_t seed);

// The generator of the menus' grainy highlight and of the ball's flicker
// pattern at start-up.
extern Random menuRandom;

// The effects themselves: each made from noise, envelopes, one-pole filters
// and plain tones, at the mixer's sample rate, in a few variants that differ
// a little in pitch, length and noise.
#pragma once

#include <vector>

#include "audio/mixer.h"

// The effect's samples, -1 to 1, peaking at most at effectPeak; variant 0
// to effectVariants - 1 (others wrap).
std::vector<float> synthesizeEffect(Effect effect, int sampleRate, int variant = 0);

inline constexpr float effectPeak = 0.5f;

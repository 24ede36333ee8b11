// The effects themselves: each made from noise, envelopes, one-pole filters
// and plain tones, at the mixer's sample rate.
#pragma once

#include <vector>

#include "audio/mixer.h"

// The effect's samples, -1 to 1, peaking at most at effectPeak.
std::vector<float> synthesizeEffect(Effect effect, int sampleRate);

inline constexpr float effectPeak = 0.5f;

#include "audio/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float twoPi = 6.28318530718f;

// The synthesizer's own noise, so no effect draws from the game's numbers.
struct Noise {
    uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// A one-pole low-pass filter; high-pass is the input minus it.
struct OnePole {
    float coefficient, value = 0;
    OnePole(float cutoffHz, int rate) : coefficient(1.0f - std::exp(-twoPi * cutoffHz / static_cast<float>(rate))) {}
    float low(float x) { return value += coefficient * (x - value); }
    float high(float x) { return x - low(x); }
};

// A rise over attack seconds, then a fall to about 1/e every decay seconds.
float punch(float t, float attack, float decay) {
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// Scales the samples so that the loudest is at effectPeak times level, and
// fades the last 2 ms out so that no effect ends with a click.
void finish(std::vector<float>& s, int rate, float level) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak <= 0) return;
    const float k = effectPeak * level / peak;
    const std::size_t fade = std::min(s.size(), static_cast<std::size_t>(rate / 500));
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] *= k;
        if (i + fade >= s.size()) s[i] *= static_cast<float>(s.size() - i) / static_cast<float>(fade + 1);
    }
}

std::vector<float> blank(float seconds, int rate) {
    return std::vector<float>(static_cast<std::size_t>(seconds * static_cast<float>(rate)), 0.0f);
}

// A falling tone with a little filtered noise: a thud, a knock, a catch.
std::vector<float> knock(int rate, float seconds, float startHz, float endHz, float attack, float decay,
                         float noiseCutoffHz, float noiseShare, uint32_t seed) {
    std::vector<float> s = blank(seconds, rate);
    Noise noise{seed};
    OnePole filter(noiseCutoffHz, rate);
    float phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float hz = endHz + (startHz - endHz) * std::exp(-t / (seconds * 0.3f));
        phase += twoPi * hz / static_cast<float>(rate);
        const float tone = std::sin(phase) + 0.25f * std::sin(2 * phase);
        s[i] = punch(t, attack, decay) * ((1 - noiseShare) * tone + noiseShare * 4 * filter.low(noise.next()));
    }
    return s;
}

// A pea whistle: a high tone trilled by the pea, with breath in it, from
// start to end seconds into s.
void blow(std::vector<float>& s, int rate, float start, float end, float hz, uint32_t seed) {
    Noise noise{seed};
    OnePole breath(hz * 1.2f, rate);
    float phase = 0;
    const std::size_t from = static_cast<std::size_t>(start * static_cast<float>(rate));
    const std::size_t to = std::min(s.size(), static_cast<std::size_t>(end * static_cast<float>(rate)));
    for (std::size_t i = from; i < to; ++i) {
        const float t = static_cast<float>(i - from) / static_cast<float>(rate);
        const float left = static_cast<float>(to - i) / static_cast<float>(rate);
        const float trill = std::sin(twoPi * 27.0f * t);
        phase += twoPi * (hz + 70.0f * trill) / static_cast<float>(rate);
        const float envelope = std::min({1.0f, t / 0.012f, left / 0.03f});
        s[i] += envelope * (0.8f + 0.2f * trill) * (std::sin(phase) + 0.15f * breath.high(noise.next()));
    }
}

// A small crowd: band-limited noise that swells and dies away, its loudness
// wavering as voices come and go.
void cheer(std::vector<float>& s, int rate, float start, float level, uint32_t seed) {
    Noise noise{seed};
    OnePole low(1800.0f, rate), high(450.0f, rate), waver(6.0f, rate);
    const std::size_t from = static_cast<std::size_t>(start * static_cast<float>(rate));
    for (std::size_t i = from; i < s.size(); ++i) {
        const float t = static_cast<float>(i - from) / static_cast<float>(rate);
        const float band = high.high(low.low(noise.next()));
        const float swell = std::min(1.0f, t / 0.15f) * std::exp(-t / 0.45f);
        const float voices = 0.7f + 6.0f * std::fabs(waver.low(noise.next()));
        s[i] += level * swell * voices * band;
    }
}

// One short tone, or two one after the other when secondHz is given.
std::vector<float> tick(int rate, float seconds, float hz, float secondHz) {
    std::vector<float> s = blank(seconds, rate);
    const float span = secondHz > 0 ? seconds / 2 : seconds;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate);
        float f = hz;
        if (t >= span) {
            t -= span;
            f = secondHz;
        }
        s[i] = punch(t, 0.001f, span / 4) * std::sin(twoPi * f * t);
    }
    return s;
}

// How the variants differ: pitch and length factors, one per variant.
constexpr float variantPitch[effectVariants] = {1.0f, 1.059f, 0.944f, 1.03f};
constexpr float variantLength[effectVariants] = {1.0f, 0.92f, 1.08f, 0.96f};

// A low horn over a swelling crowd: a goal, far below the referee's whistle
// in pitch, so that the kick-off whistle after it stands apart.
void horn(std::vector<float>& s, int rate, float seconds, float hz, float secondHz) {
    const std::size_t to = std::min(s.size(), static_cast<std::size_t>(seconds * static_cast<float>(rate)));
    float phase = 0;
    for (std::size_t i = 0; i < to; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float left = static_cast<float>(to - i) / static_cast<float>(rate);
        const float f = t < seconds * 0.45f ? hz : secondHz;
        phase += twoPi * f / static_cast<float>(rate);
        const float envelope = std::min({1.0f, t / 0.01f, left / 0.04f});
        // A reedy tone: odd and even partials falling off.
        s[i] += envelope * (std::sin(phase) + 0.5f * std::sin(2 * phase) + 0.3f * std::sin(3 * phase) +
                            0.15f * std::sin(4 * phase));
    }
}

}  // namespace

std::vector<float> synthesizeEffect(Effect effect, int rate, int variant) {
    const int v = ((variant % effectVariants) + effectVariants) % effectVariants;
    const float p = variantPitch[v], l = variantLength[v];
    const uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(v + 1);
    std::vector<float> s;
    float level = 1.0f;
    switch (effect) {
        case Effect::WallThud:
            // A knock on a board: its body well above 200 Hz so that small
            // speakers carry it, with a click of noise on top.
            s = knock(rate, 0.08f * l, 520 * p, 260 * p, 0.0008f, 0.026f, 2400, 0.35f, 0x1234567u ^ seed);
            level = 0.9f;
            break;
        case Effect::PaddleHit:
            s = knock(rate, 0.06f * l, 700 * p, 520 * p, 0.0005f, 0.016f, 3000, 0.2f, 0x2345671u ^ seed);
            level = 1.0f;
            break;
        case Effect::Catch:
            s = knock(rate, 0.07f * l, 330 * p, 230 * p, 0.004f, 0.022f, 900, 0.35f, 0x3456712u ^ seed);
            level = 1.0f;
            break;
        case Effect::Shot:
            s = knock(rate, 0.16f * l, 260 * p, 90 * p, 0.0008f, 0.035f, 1500, 0.6f, 0x4567123u ^ seed);
            level = 1.0f;
            break;
        case Effect::Whistle:
            // One long blast.
            s = blank(0.42f * l, rate);
            blow(s, rate, 0.0f, 0.42f * l, 2700 * (1 + (p - 1) / 4), 0x5671234u ^ seed);
            level = 0.42f;
            break;
        case Effect::Goal:
            s = blank(1.3f * l, rate);
            horn(s, rate, 0.34f * l, 392 * p, 523 * p);
            cheer(s, rate, 0.05f, 2.2f, 0x7123456u ^ seed);
            level = 0.75f;
            break;
        case Effect::FinalWhistle:
            // Three blasts, the last one long, a little lower than the kick-off's.
            s = blank(1.2f, rate);
            blow(s, rate, 0.0f, 0.18f, 2450 * (1 + (p - 1) / 4), 0x1726354u ^ seed);
            blow(s, rate, 0.27f, 0.45f, 2450 * (1 + (p - 1) / 4), 0x2736451u ^ seed);
            blow(s, rate, 0.54f, 1.2f, 2450 * (1 + (p - 1) / 4), 0x3746512u ^ seed);
            level = 0.42f;
            break;
        case Effect::MenuMove:
            s = tick(rate, 0.014f, 1800 * p, 0);
            level = 0.2f;
            break;
        case Effect::MenuConfirm:
            s = tick(rate, 0.05f, 1200 * p, 1800 * p);
            level = 0.16f;
            break;
    }
    finish(s, rate, level);
    return s;
}

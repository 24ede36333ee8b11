#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/effects.h"

std::atomic<uint8_t> soundVolume{4};
std::atomic<bool> soundMuted{false};

namespace {

struct Voice {
    const float* samples = nullptr;  // nullptr: free
    int length = 0;
    int position = 0;
    float gain = 0;
};

struct Request {
    Effect effect;
    float strength;
};

// Requests go from the main line to the mixer through a ring with one
// writer and one reader, so the device's thread never waits for the game.
constexpr uint32_t ringSize = 16;

struct Mixer {
    int rate = 0;
    std::vector<float> effects[effectCount];
    Voice voices[voiceCount];
    Request ring[ringSize];
    std::atomic<uint32_t> written{0}, read{0};
    std::atomic<bool> open{false};
    std::atomic<uint64_t> started{0}, dropped{0};
};

Mixer mixer;

// The volume steps as gains, rising by about the same loudness each step.
constexpr float volumeGain[soundMaxVolume + 1] = {0.0f, 0.2f, 0.4f, 0.65f, 1.0f};

// Lets a quiet mix through untouched and bends a loud one smoothly under
// full scale, so that no sample ever clips.
float limit(float x) {
    constexpr float knee = 0.5f, room = 0.45f;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    return std::copysign(knee + room * std::tanh((a - knee) / room), x);
}

void startVoice(const Request& request) {
    const std::vector<float>& samples = mixer.effects[static_cast<int>(request.effect)];
    for (Voice& v : mixer.voices)
        if (!v.samples) {
            v = Voice{samples.data(), static_cast<int>(samples.size()), 0, request.strength};
            ++mixer.started;
            return;
        }
    ++mixer.dropped;
}

}  // namespace

void soundOpen(int sampleRate) {
    mixer.open = false;
    if (sampleRate != mixer.rate) {
        for (int e = 0; e < effectCount; ++e) mixer.effects[e] = synthesizeEffect(static_cast<Effect>(e), sampleRate);
        mixer.rate = sampleRate;
    }
    for (Voice& v : mixer.voices) v = Voice{};
    mixer.read = mixer.written.load();
    mixer.started = 0;
    mixer.dropped = 0;
    mixer.open = true;
}

void soundClose() { mixer.open = false; }

bool soundIsOpen() { return mixer.open; }

int soundSampleRate() { return mixer.rate; }

void soundPlay(Effect effect, float strength) {
    if (!mixer.open || soundMuted || soundVolume == 0) return;
    const uint32_t w = mixer.written.load(std::memory_order_relaxed);
    if (w - mixer.read.load(std::memory_order_acquire) >= ringSize) {
        ++mixer.dropped;
        return;
    }
    mixer.ring[w % ringSize] = Request{effect, std::clamp(strength, 0.0f, 1.0f)};
    mixer.written.store(w + 1, std::memory_order_release);
}

void soundMix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    if (!mixer.open) return;
    const uint32_t w = mixer.written.load(std::memory_order_acquire);
    uint32_t r = mixer.read.load(std::memory_order_relaxed);
    for (; r != w; ++r) startVoice(mixer.ring[r % ringSize]);
    mixer.read.store(r, std::memory_order_release);
    const uint8_t volume = std::min(soundVolume.load(), soundMaxVolume);
    const float master = soundMuted ? 0.0f : volumeGain[volume];
    for (Voice& v : mixer.voices) {
        if (!v.samples) continue;
        const int n = std::min(frames, v.length - v.position);
        const float gain = v.gain * master;
        for (int i = 0; i < n; ++i) out[i] += gain * v.samples[v.position + i];
        v.position += n;
        if (v.position >= v.length) v = Voice{};
    }
    for (int i = 0; i < frames; ++i) out[i] = limit(out[i]);
}

int soundEffectFrames(Effect effect) {
    return mixer.open ? static_cast<int>(mixer.effects[static_cast<int>(effect)].size()) : 0;
}

uint64_t soundStartedCount() { return mixer.started; }

uint64_t soundDroppedCount() { return mixer.dropped; }

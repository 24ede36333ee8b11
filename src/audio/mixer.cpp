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
    Effect effect = Effect::WallThud;
    uint64_t order = 0;  // when it started, counted in starts
    int fade = 0;        // a voice fading out: the samples left of the fade
    float duck = 1;      // a goal's cheer is lowered under a whistle
    float duckTarget = 1;
};

struct Request {
    Effect effect;
    float strength;
    uint8_t variant;
};

// Requests go from the main line to the mixer through a ring with one
// writer and one reader, so the device's thread never waits for the game.
constexpr uint32_t ringSize = 32;

struct Mixer {
    int rate = 0;
    std::vector<float> effects[effectCount][effectVariants];
    Voice voices[voiceCount];
    // Voices taken or restarted go on here for a moment, fading out, so that
    // no sound stops with a click.
    Voice fading[voiceCount];
    int fadeLength = 1;
    int retriggerFrames = 0;  // "within a few frames", in samples
    float duckStep = 0;       // the cheer's gain goes down over 10 ms
    uint64_t starts = 0;
    Request ring[ringSize];
    std::atomic<uint32_t> written{0}, read{0};
    std::atomic<bool> open{false};
    std::atomic<uint64_t> started[effectCount], dropped[effectCount], cut{0};
};

Mixer mixer;

// A goal under a whistle: about 9 dB down.
constexpr float duckedGoal = 0.35f;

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

// Moves a sounding voice to the fading ones (the one nearest its end gives
// way when they are all fading) and frees it.
void fadeOut(Voice& v) {
    Voice* slot = &mixer.fading[0];
    for (Voice& f : mixer.fading) {
        if (!f.samples) {
            slot = &f;
            break;
        }
        if (f.fade < slot->fade) slot = &f;
    }
    *slot = v;
    slot->fade = mixer.fadeLength;
    v = Voice{};
}

// The voice for a new effect: its own when it started within a few frames,
// else a free one, else the least important and oldest one if that is not
// more important than the new effect; nullptr when it is dropped.
Voice* voiceFor(Effect effect) {
    Voice* free = nullptr;
    Voice* weakest = nullptr;
    for (Voice& v : mixer.voices) {
        if (v.samples && v.effect == effect && v.position < mixer.retriggerFrames) return &v;
        if (!v.samples) {
            if (!free) free = &v;
            continue;
        }
        if (!weakest || effectImportance(v.effect) < effectImportance(weakest->effect) ||
            (effectImportance(v.effect) == effectImportance(weakest->effect) && v.order < weakest->order))
            weakest = &v;
    }
    if (free) return free;
    if (effectImportance(weakest->effect) > effectImportance(effect)) return nullptr;
    ++mixer.cut;
    return weakest;
}

void startVoice(const Request& request) {
    const int e = static_cast<int>(request.effect);
    Voice* v = voiceFor(request.effect);
    if (!v) {
        ++mixer.dropped[e];
        return;
    }
    if (v->samples) fadeOut(*v);
    const std::vector<float>& samples = mixer.effects[e][request.variant];
    *v = Voice{samples.data(), static_cast<int>(samples.size()), 0, request.strength, request.effect, ++mixer.starts};
    ++mixer.started[e];
    // A whistle right after a goal (the kick-off) is heard apart from it:
    // the goal's horn and cheer go down under it and stay down.
    if (request.effect == Effect::Whistle || request.effect == Effect::FinalWhistle)
        for (Voice& other : mixer.voices)
            if (other.samples && other.effect == Effect::Goal) other.duckTarget = duckedGoal;
}

// Adds the voice's next samples to out; a fading one ramps down to silence.
void addVoice(Voice& v, float master, float* out, int frames) {
    const bool fading = v.fade > 0;
    int n = std::min(frames, v.length - v.position);
    if (fading) n = std::min(n, v.fade);
    const float gain = v.gain * master;
    for (int i = 0; i < n; ++i) {
        if (v.duck > v.duckTarget) v.duck = std::max(v.duckTarget, v.duck - mixer.duckStep);
        const float g = fading ? gain * static_cast<float>(v.fade - i) / static_cast<float>(mixer.fadeLength + 1) : gain;
        out[i] += g * v.duck * v.samples[v.position + i];
    }
    v.position += n;
    if (fading) v.fade -= n;
    if (v.position >= v.length || (fading && v.fade <= 0)) v = Voice{};
}

}  // namespace

int effectImportance(Effect effect) {
    switch (effect) {
        case Effect::Goal:
        case Effect::Whistle:
        case Effect::FinalWhistle: return 3;
        case Effect::Shot:
        case Effect::MenuMove:
        case Effect::MenuConfirm: return 2;
        case Effect::PaddleHit:
        case Effect::Catch:
        case Effect::WallThud: return 1;
    }
    return 0;
}

void soundOpen(int sampleRate) {
    mixer.open = false;
    if (sampleRate != mixer.rate) {
        for (int e = 0; e < effectCount; ++e)
            for (int k = 0; k < effectVariants; ++k)
                mixer.effects[e][k] = synthesizeEffect(static_cast<Effect>(e), sampleRate, k);
        mixer.rate = sampleRate;
    }
    mixer.fadeLength = std::max(1, sampleRate / 500);  // 2 ms
    mixer.retriggerFrames = sampleRate * 4 / 60;       // four frames of the match
    mixer.duckStep = (1 - duckedGoal) / static_cast<float>(std::max(1, sampleRate / 100));
    for (Voice& v : mixer.voices) v = Voice{};
    for (Voice& v : mixer.fading) v = Voice{};
    mixer.starts = 0;
    mixer.read = mixer.written.load();
    for (int e = 0; e < effectCount; ++e) mixer.started[e] = mixer.dropped[e] = 0;
    mixer.cut = 0;
    mixer.open = true;
}

void soundClose() { mixer.open = false; }

bool soundIsOpen() { return mixer.open; }

int soundSampleRate() { return mixer.rate; }

void soundPlay(Effect effect, float strength, int variant) {
    if (!mixer.open || soundMuted || soundVolume == 0) return;
    const uint32_t w = mixer.written.load(std::memory_order_relaxed);
    if (w - mixer.read.load(std::memory_order_acquire) >= ringSize) {
        ++mixer.dropped[static_cast<int>(effect)];
        return;
    }
    const auto v = static_cast<uint8_t>(((variant % effectVariants) + effectVariants) % effectVariants);
    mixer.ring[w % ringSize] = Request{effect, std::clamp(strength, 0.0f, 1.0f), v};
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
    for (Voice* group : {mixer.voices, mixer.fading})
        for (int k = 0; k < voiceCount; ++k)
            if (group[k].samples) addVoice(group[k], master, out, frames);
    for (int i = 0; i < frames; ++i) out[i] = limit(out[i]);
}

uint32_t soundPending() { return mixer.written.load() - mixer.read.load(); }

bool soundBusy() {
    if (!mixer.open) return false;
    if (mixer.written.load() != mixer.read.load()) return true;
    for (const Voice* group : {mixer.voices, mixer.fading})
        for (int k = 0; k < voiceCount; ++k)
            if (group[k].samples) return true;
    return false;
}

int soundEffectFrames(Effect effect, int variant) {
    if (!mixer.open) return 0;
    const int v = ((variant % effectVariants) + effectVariants) % effectVariants;
    return static_cast<int>(mixer.effects[static_cast<int>(effect)][v].size());
}

uint64_t soundStartedCount(Effect effect) { return mixer.started[static_cast<int>(effect)]; }

uint64_t soundDroppedCount(Effect effect) { return mixer.dropped[static_cast<int>(effect)]; }

uint64_t soundStartedCount() {
    uint64_t n = 0;
    for (int e = 0; e < effectCount; ++e) n += mixer.started[e];
    return n;
}

uint64_t soundDroppedCount() {
    uint64_t n = 0;
    for (int e = 0; e < effectCount; ++e) n += mixer.dropped[e];
    return n;
}

uint64_t soundCutCount() { return mixer.cut; }

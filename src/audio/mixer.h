// The game's sound: a few short effects synthesized at start-up, and one
// mixer with a fixed number of voices. Nothing here knows the machine: a
// platform backend opens a device, calls soundOpen with its sample rate and
// then pulls mixed samples with soundMix, from its own audio thread if it
// has one. The game asks for effects with soundPlay from the main line; an
// effect that finds no free voice is dropped.
#pragma once

#include <atomic>
#include <cstdint>

enum class Effect : uint8_t {
    WallThud,      // the ball against a wall
    PaddleHit,     // a paddle turns or pushes the ball
    Catch,         // a paddle takes the ball
    Shot,          // a carried ball let go
    Whistle,       // the referee at a kick-off
    Goal,          // a whistle and a short cheer
    FinalWhistle,  // the time is up
    MenuMove,      // the bar moves to another item
    MenuConfirm,   // an item is chosen
};
inline constexpr int effectCount = 9;

// Voices that play at once; the mix of all of them at full strength stays
// below full scale.
inline constexpr int voiceCount = 6;

// The volume, 0 (off) to soundMaxVolume; kept program-wide for the settings.
inline constexpr uint8_t soundMaxVolume = 4;
extern std::atomic<uint8_t> soundVolume;
// The M key during a match: nothing sounds while muted.
extern std::atomic<bool> soundMuted;

// Synthesizes the effects for the sample rate (done once per rate) and
// starts the mixer with no voice playing.
void soundOpen(int sampleRate);
// No device pulls any more: requests are ignored until the next soundOpen.
void soundClose();
bool soundIsOpen();
int soundSampleRate();

// Starts the effect at strength 0 to 1 at the next mix, when the mixer is
// open, the volume is above 0 and the sound is not muted.
void soundPlay(Effect effect, float strength = 1.0f);

// The next frames of the mix, mono, -1 to 1 (silence when closed).
void soundMix(float* out, int frames);

// The length of an effect as synthesized, in frames (0 when closed).
int soundEffectFrames(Effect effect);

// Counts since the last soundOpen, for tests: effects that got a voice,
// effects dropped for want of one.
uint64_t soundStartedCount();
uint64_t soundDroppedCount();

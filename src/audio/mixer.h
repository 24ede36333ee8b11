// The game's sound: a few short effects synthesized at start-up, and one
// mixer with a fixed number of voices. Nothing here knows the machine: a
// platform backend opens a device, calls soundOpen with its sample rate and
// then pulls mixed samples with soundMix, from its own audio thread if it
// has one. The game asks for effects with soundPlay from the main line.
//
// When every voice is busy a new effect takes the voice of the least
// important effect playing, the oldest of those, which fades out in a
// moment; an effect less important than all of them is dropped. So goals and
// whistles always sound. An effect asked for again within a few frames of
// its last start restarts its own voice instead of taking another.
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
// Each effect is synthesized in this many variants (pitch, length, noise).
inline constexpr int effectVariants = 4;

// How much an effect matters when voices run out: goals and whistles most,
// then shots and the menus, then the knocks of the ball.
int effectImportance(Effect effect);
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

// Starts the effect's variant at strength 0 to 1 at the next mix, when the
// mixer is open, the volume is above 0 and the sound is not muted.
void soundPlay(Effect effect, float strength = 1.0f, int variant = 0);

// The next frames of the mix, mono, -1 to 1 (silence when closed).
void soundMix(float* out, int frames);

// Requests asked for that the mixer has not taken yet.
uint32_t soundPending();

// Whether anything is still sounding or waiting to: the mix is silence from
// here on when not.
bool soundBusy();

// The length of an effect's variant as synthesized, in frames (0 when closed).
int soundEffectFrames(Effect effect, int variant = 0);

// Counts since the last soundOpen, for tests: effects that got a voice (a
// restart of its own voice included), effects dropped for want of one, and
// effects cut short by a more important one; all, or of one effect.
uint64_t soundStartedCount();
uint64_t soundDroppedCount();
uint64_t soundCutCount();
uint64_t soundStartedCount(Effect effect);
uint64_t soundDroppedCount(Effect effect);

/*
 * Turns a frame's events into soundPlay requests, with strength taken from the event's value for
 * shots and wall bounces. The only state is lastHeard, which matchSoundsBegin must reset before a
 * new match: its frames start at 0 again and would otherwise count as heard and stay silent.
 */
#include "audio/match_sounds.h"

#include <algorithm>

#include "audio/mixer.h"

namespace {

// Ball speeds at which a thud and a shot are at full strength.
constexpr float loudWallSpeed = 20.0f;
constexpr float hardShotSpeed = 18.0f;

// Capped above only: with full at 18, a value of 9 gives 0.5 and 36 gives 1.
float share(int16_t value, float full) { return std::min(1.0f, static_cast<float>(value) / full); }

}  // namespace

int effectVariantOf(int64_t frame, MatchEventKind kind) {
    // Adding 1 to the kind keeps the first kind from multiplying to zero. The arithmetic is
    // unsigned, so overflow wraps and the result is the same everywhere.
    uint32_t h = static_cast<uint32_t>(frame) * 0x9E3779B1u ^ (static_cast<uint32_t>(kind) + 1) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h % effectVariants);
}

void matchSoundsBegin(MatchSounds& sounds) { sounds.lastHeard = -1; }

void matchSoundsFollow(MatchSounds& sounds, int64_t frame, const FrameReport& report) {
    if (frame <= sounds.lastHeard) return;
    sounds.lastHeard = frame;
    // Two walls in one frame (a corner) make one thud, as strong as the harder.
    int16_t wallSpeed = 0;
    for (int i = 0; i < report.eventCount; ++i) {
        const MatchEvent& e = report.events[i];
        const int variant = effectVariantOf(frame, e.kind);
        switch (e.kind) {
            case MatchEventKind::WallBounce: wallSpeed = std::max(wallSpeed, e.value); break;
            case MatchEventKind::PaddleHit: soundPlay(Effect::PaddleHit, 1, variant); break;
            case MatchEventKind::Catch: soundPlay(Effect::Catch, 1, variant); break;
            case MatchEventKind::Shot:
                soundPlay(Effect::Shot, 0.4f + 0.6f * share(e.value, hardShotSpeed), variant);
                break;
            case MatchEventKind::KickOff: soundPlay(Effect::Whistle, 1, variant); break;
            case MatchEventKind::Goal: soundPlay(Effect::Goal, 1, variant); break;
            case MatchEventKind::TimeUp: soundPlay(Effect::FinalWhistle, 1, variant); break;
            case MatchEventKind::ClockSecond: break;
        }
    }
    // Waits until the loop has seen all the bounces. A speed of 10 gives 0.15 + 0.85 * 0.5 =
    // 0.575.
    if (wallSpeed > 0)
        soundPlay(Effect::WallThud, 0.15f + 0.85f * share(wallSpeed, loudWallSpeed),
                  effectVariantOf(frame, MatchEventKind::WallBounce));
}

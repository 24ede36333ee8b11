#include "audio/match_sounds.h"

#include <algorithm>

#include "audio/mixer.h"

namespace {

// Ball speeds at which a thud and a shot are at full strength.
constexpr float loudWallSpeed = 20.0f;
constexpr float hardShotSpeed = 18.0f;

float share(int16_t value, float full) { return std::min(1.0f, static_cast<float>(value) / full); }

}  // namespace

void matchSoundsBegin(MatchSounds& sounds) { sounds.lastHeard = -1; }

void matchSoundsFollow(MatchSounds& sounds, int64_t frame, const FrameReport& report) {
    if (frame <= sounds.lastHeard) return;
    sounds.lastHeard = frame;
    // Two walls in one frame (a corner) make one thud, as strong as the harder.
    int16_t wallSpeed = 0;
    for (int i = 0; i < report.eventCount; ++i) {
        const MatchEvent& e = report.events[i];
        switch (e.kind) {
            case MatchEventKind::WallBounce: wallSpeed = std::max(wallSpeed, e.value); break;
            case MatchEventKind::PaddleHit: soundPlay(Effect::PaddleHit); break;
            case MatchEventKind::Catch: soundPlay(Effect::Catch); break;
            case MatchEventKind::Shot: soundPlay(Effect::Shot, 0.4f + 0.6f * share(e.value, hardShotSpeed)); break;
            case MatchEventKind::KickOff: soundPlay(Effect::Whistle); break;
            case MatchEventKind::Goal: soundPlay(Effect::Goal); break;
            case MatchEventKind::TimeUp: soundPlay(Effect::FinalWhistle); break;
            case MatchEventKind::ClockSecond: break;
        }
    }
    if (wallSpeed > 0) soundPlay(Effect::WallThud, 0.15f + 0.85f * share(wallSpeed, loudWallSpeed));
}

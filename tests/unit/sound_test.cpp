// The sound: the synthesized effects, the mixer's voices, volume and
// limiter, and what a match's frames make heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/effects.h"
#include "audio/match_sounds.h"
#include "audio/mixer.h"

namespace {

constexpr int rate = 48000;

struct Named {
    Effect effect;
    const char* name;
};
constexpr Named allEffects[] = {
    {Effect::WallThud, "wall thud"}, {Effect::PaddleHit, "paddle hit"}, {Effect::Catch, "catch"},
    {Effect::Shot, "shot"},          {Effect::Whistle, "whistle"},      {Effect::Goal, "goal"},
    {Effect::FinalWhistle, "final whistle"}, {Effect::MenuMove, "menu move"}, {Effect::MenuConfirm, "menu confirm"},
};
static_assert(std::size(allEffects) == effectCount);

float peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

std::vector<float> mix(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    soundMix(out.data(), frames);
    return out;
}

// Two seconds of the mix: longer than any effect.
std::vector<float> mixTwoSeconds() { return mix(2 * rate); }

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        soundVolume = soundMaxVolume;
        soundMuted = false;
        soundOpen(rate);
    }
    void TearDown() override {
        soundClose();
        soundVolume = soundMaxVolume;
        soundMuted = false;
    }
};

// Each effect: short, starting at once (an event is heard in its own
// frame), within its peak, and ending quietly without a click.
TEST_F(Sound, EffectsAreShortStartAtOnceAndEndQuietly) {
    for (const Named& e : allEffects) {
        SCOPED_TRACE(e.name);
        const std::vector<float> s = synthesizeEffect(e.effect, rate);
        ASSERT_GT(s.size(), 0u);
        EXPECT_LE(s.size(), static_cast<std::size_t>(rate * 3 / 2));
        EXPECT_LE(peak(s), effectPeak + 1e-6f);
        EXPECT_GT(peak(s), effectPeak / 10);
        const std::vector<float> firstMs(s.begin(), s.begin() + rate / 1000);
        EXPECT_GT(peak(firstMs), 0.0f);
        EXPECT_LT(std::fabs(s.back()), 0.01f);
        EXPECT_EQ(soundEffectFrames(e.effect), static_cast<int>(s.size()));
    }
    // The same at another device's rate, scaled in time.
    EXPECT_EQ(synthesizeEffect(Effect::Goal, 44100).size() * rate / 44100 / 10,
              synthesizeEffect(Effect::Goal, rate).size() / 10);
}

TEST_F(Sound, AnEffectSoundsFromTheNextMixAndPlaysOnce) {
    EXPECT_EQ(peak(mix(480)), 0.0f);
    soundPlay(Effect::PaddleHit);
    const std::vector<float> first = mix(480);
    EXPECT_GT(std::fabs(first[0]) + std::fabs(first[1]) + std::fabs(first[2]), 0.0f);
    const std::vector<float> expected = synthesizeEffect(Effect::PaddleHit, rate);
    for (int i = 0; i < 480; ++i) ASSERT_FLOAT_EQ(first[i], expected[i]) << i;
    std::vector<float> rest = mixTwoSeconds();
    EXPECT_EQ(peak(std::vector<float>(rest.end() - 4800, rest.end())), 0.0f);
    EXPECT_EQ(soundStartedCount(), 1u);
}

// Volume 0, muting and a closed mixer keep every effect out, and an effect
// asked for then does not turn up later.
TEST_F(Sound, OffMutedOrClosedIsSilentAndNothingWaits) {
    struct Case {
        const char* name;
        uint8_t volume;
        bool muted;
        bool open;
    };
    for (const Case& c : {Case{"volume off", 0, false, true}, Case{"muted", soundMaxVolume, true, true},
                          Case{"closed", soundMaxVolume, false, false}}) {
        SCOPED_TRACE(c.name);
        soundOpen(rate);
        soundVolume = c.volume;
        soundMuted = c.muted;
        if (!c.open) soundClose();
        soundPlay(Effect::Goal);
        EXPECT_EQ(peak(mix(4800)), 0.0f);
        soundVolume = soundMaxVolume;
        soundMuted = false;
        soundOpen(rate);
        EXPECT_EQ(peak(mixTwoSeconds()), 0.0f);
    }
}

TEST_F(Sound, MutingSilencesWhatIsPlayingAtOnce) {
    soundPlay(Effect::Goal);
    EXPECT_GT(peak(mix(4800)), 0.0f);
    soundMuted = true;
    EXPECT_EQ(peak(mix(4800)), 0.0f);
}

TEST_F(Sound, EachVolumeStepIsLouder) {
    float last = 0;
    for (uint8_t v = 1; v <= soundMaxVolume; ++v) {
        soundOpen(rate);
        soundVolume = v;
        soundPlay(Effect::Whistle);
        const float p = peak(mixTwoSeconds());
        EXPECT_GT(p, last * 1.2f) << int{v};
        last = p;
    }
}

// More effects at once than voices: the extra ones are dropped, never kept
// to play late, and the mix of every voice at full strength stays under
// full scale.
TEST_F(Sound, ExtraEffectsAreDroppedAndTheFullMixDoesNotClip) {
    for (int k = 0; k < voiceCount + 3; ++k) soundPlay(Effect::Shot);
    const std::vector<float> all = mixTwoSeconds();
    EXPECT_EQ(soundStartedCount(), static_cast<uint64_t>(voiceCount));
    EXPECT_EQ(soundDroppedCount(), 3u);
    EXPECT_LT(peak(all), 32767.0f / 32768.0f);
    EXPECT_GT(peak(all), effectPeak);
    // A lone shot afterwards sounds alone: nothing was waiting.
    soundPlay(Effect::Shot);
    const std::vector<float> lone = mix(960);
    const std::vector<float> expected = synthesizeEffect(Effect::Shot, rate);
    for (int i = 0; i < 960; ++i) ASSERT_FLOAT_EQ(lone[i], expected[i]) << i;
}

// --- A match's frames ---

FrameReport reportOf(std::initializer_list<MatchEvent> events) {
    FrameReport r;
    for (const MatchEvent& e : events) r.events[r.eventCount++] = e;
    return r;
}

std::vector<float> heard(const FrameReport& report) {
    soundOpen(rate);
    MatchSounds sounds;
    matchSoundsBegin(sounds);
    matchSoundsFollow(sounds, 0, report);
    return mixTwoSeconds();
}

std::vector<float> played(std::initializer_list<std::pair<Effect, float>> effects) {
    soundOpen(rate);
    for (const auto& [effect, strength] : effects) soundPlay(effect, strength);
    return mixTwoSeconds();
}

TEST_F(Sound, EachMatchEventHasItsEffect) {
    struct Case {
        const char* name;
        FrameReport report;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"kick-off", reportOf({{MatchEventKind::KickOff, 0, 0}}), played({{Effect::Whistle, 1}})},
        {"goal", reportOf({{MatchEventKind::Goal, 2, 1}}), played({{Effect::Goal, 1}})},
        {"time up", reportOf({{MatchEventKind::TimeUp, 0, 0}}), played({{Effect::FinalWhistle, 1}})},
        {"catch", reportOf({{MatchEventKind::Catch, 1, 0}}), played({{Effect::Catch, 1}})},
        {"paddle hit", reportOf({{MatchEventKind::PaddleHit, 1, 9}}), played({{Effect::PaddleHit, 1}})},
        {"hardest wall", reportOf({{MatchEventKind::WallBounce, 0, 25}}), played({{Effect::WallThud, 1}})},
        {"hardest shot", reportOf({{MatchEventKind::Shot, 2, 30}}), played({{Effect::Shot, 1}})},
        // A corner: two walls, one thud as strong as the harder.
        {"corner", reportOf({{MatchEventKind::WallBounce, 0, 3}, {MatchEventKind::WallBounce, 0, 30}}),
         played({{Effect::WallThud, 1}})},
        {"clock second", reportOf({{MatchEventKind::ClockSecond, 0, 59}}), played({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> got = heard(c.report);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_FLOAT_EQ(got[i], c.expected[i]) << i;
    }
}

TEST_F(Sound, WallsAndShotsSoundStrongerWithTheBallsSpeed) {
    for (MatchEventKind kind : {MatchEventKind::WallBounce, MatchEventKind::Shot}) {
        SCOPED_TRACE(static_cast<int>(kind));
        float last = 0;
        for (int16_t speed : {1, 5, 10, 16}) {
            const float p = peak(heard(reportOf({{kind, 1, speed}})));
            EXPECT_GT(p, last) << speed;
            last = p;
        }
    }
}

// A frame is heard once: run again (a rollback in online play), it stays
// silent; the frames after it sound, and a new match counts from 0 again.
TEST_F(Sound, AFrameRunAgainIsNotHeardAgain) {
    const FrameReport kick = reportOf({{MatchEventKind::KickOff, 0, 0}});
    const FrameReport wall = reportOf({{MatchEventKind::WallBounce, 0, 10}});
    MatchSounds sounds;
    matchSoundsBegin(sounds);
    matchSoundsFollow(sounds, 0, kick);
    for (int64_t frame = 1; frame <= 5; ++frame) matchSoundsFollow(sounds, frame, wall);
    mixTwoSeconds();
    EXPECT_EQ(soundStartedCount(), 6u);
    for (int64_t frame = 2; frame <= 5; ++frame) matchSoundsFollow(sounds, frame, wall);
    mixTwoSeconds();
    EXPECT_EQ(soundStartedCount(), 6u);
    matchSoundsFollow(sounds, 6, wall);
    mixTwoSeconds();
    EXPECT_EQ(soundStartedCount(), 7u);
    matchSoundsBegin(sounds);
    matchSoundsFollow(sounds, 0, kick);
    mixTwoSeconds();
    EXPECT_EQ(soundStartedCount(), 8u);
}

}  // namespace

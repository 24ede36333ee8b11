// The sound: the synthesized effects, the mixer's voices, volume and
// limiter, and what a match's frames make heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <string>
#include <set>
#include <vector>

#include "ai/computer.h"
#include "audio/effects.h"
#include "audio/match_sounds.h"
#include "audio/mixer.h"
#include "fourier.h"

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
    for (const Named& e : allEffects)
        for (int variant = 0; variant < effectVariants; ++variant) {
            SCOPED_TRACE(std::string(e.name) + " variant " + std::to_string(variant));
            const std::vector<float> s = synthesizeEffect(e.effect, rate, variant);
            ASSERT_GT(s.size(), 0u);
            EXPECT_LE(s.size(), static_cast<std::size_t>(rate * 3 / 2));
            EXPECT_LE(peak(s), effectPeak + 1e-6f);
            EXPECT_GT(peak(s), effectPeak / 10);
            const std::vector<float> firstMs(s.begin(), s.begin() + rate / 1000);
            EXPECT_GT(peak(firstMs), 0.0f);
            EXPECT_LT(std::fabs(s.back()), 0.01f);
            EXPECT_EQ(soundEffectFrames(e.effect, variant), static_cast<int>(s.size()));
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

// Every voice busy: a new effect takes the voice of the least important,
// oldest one, or is dropped when everything playing matters more; the same
// effect again within a few frames restarts its own voice. The mix of every
// voice at full strength stays under full scale.
TEST_F(Sound, VoicesGoToTheEffectsThatMatterMost) {
    // Six effects of six kinds fill the voices; least important first.
    const Effect six[voiceCount] = {Effect::WallThud,  Effect::PaddleHit, Effect::Catch,
                                    Effect::Shot,      Effect::MenuMove,  Effect::MenuConfirm};
    struct Case {
        const char* name;
        std::vector<Effect> then;  // asked for a moment after the six
        uint64_t started, dropped, cut;
    };
    const Case cases[] = {
        {"a goal takes a knock's voice", {Effect::Goal}, 7, 0, 1},
        {"so do three whistles", {Effect::Goal, Effect::Whistle, Effect::FinalWhistle}, 9, 0, 3},
        {"a knock again restarts its own", {Effect::PaddleHit}, 7, 0, 0},
        // The second goal and whistle restart their own voices, as do the
        // shot and the tick; then only knocks would have to give way.
        {"knocks after goals and whistles are dropped",
         {Effect::Goal, Effect::Whistle, Effect::FinalWhistle, Effect::Goal, Effect::Whistle, Effect::Shot,
          Effect::MenuMove, Effect::WallThud, Effect::PaddleHit},
         voiceCount + 7, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soundOpen(rate);
        for (Effect e : six) soundPlay(e);
        mix(rate / 1000);
        for (Effect e : c.then) soundPlay(e);
        const std::vector<float> all = mixTwoSeconds();
        EXPECT_EQ(soundStartedCount(), c.started);
        EXPECT_EQ(soundDroppedCount(), c.dropped);
        EXPECT_EQ(soundCutCount(), c.cut);
        EXPECT_EQ(soundDroppedCount(Effect::Goal) + soundDroppedCount(Effect::Whistle) +
                      soundDroppedCount(Effect::FinalWhistle), 0u);
        EXPECT_LT(peak(all), 32767.0f / 32768.0f);
    }
    // The goal took the thud's voice, and the thud faded out in a moment
    // rather than stopping: the difference to the mix without the goal is
    // the goal, less a thud that dies away over 2 ms.
    soundVolume = 1;  // well under the limiter's knee
    std::vector<float> with, without;
    for (bool goal : {true, false}) {
        soundOpen(rate);
        for (Effect e : six) soundPlay(e);
        mix(100);
        if (goal) soundPlay(Effect::Goal);
        (goal ? with : without) = mix(rate / 100);
    }
    const std::vector<float> goal = synthesizeEffect(Effect::Goal, rate);
    const std::vector<float> thud = synthesizeEffect(Effect::WallThud, rate);
    double left = 0, whole = 0;
    for (int i = 0; i < rate / 500; ++i) {
        const double d = with[i] - without[i] - 0.2 * goal[i];
        left += d * d;
        whole += 0.04 * thud[100 + i] * thud[100 + i];
    }
    EXPECT_LT(left, 0.5 * whole) << "the thud's voice fades out";
    EXPECT_GT(left, 0.0) << "and is heard while it does";
}

// The kick-off whistle a frame after a goal stands apart from it: the
// goal's horn and cheer go 9 dB down under the whistle (over 10 ms) and
// stay there; a shot lowers nothing.
TEST_F(Sound, AWhistleAfterAGoalIsHeardApart) {
    soundVolume = 1;  // a gain of 0.2: well under the limiter's knee
    const std::vector<float> goal = synthesizeEffect(Effect::Goal, rate);
    const int frame = rate / 60;
    for (Effect then : {Effect::Whistle, Effect::FinalWhistle, Effect::Shot}) {
        SCOPED_TRACE(static_cast<int>(then));
        soundOpen(rate);
        soundPlay(Effect::Goal);
        mix(frame);
        soundPlay(then);
        const std::vector<float> got = mix(rate);
        const std::vector<float> other = synthesizeEffect(then, rate);
        const bool whistle = then != Effect::Shot;
        for (int i = rate / 100; i < rate; ++i) {
            const float o = i < static_cast<int>(other.size()) ? other[i] : 0.0f;
            ASSERT_NEAR(got[i], 0.2f * ((whistle ? 0.35f : 1.0f) * goal[frame + i] + o), 1e-5f) << i;
        }
    }
}

TEST_F(Sound, TheSameEffectAgainSoonRestartsItsOwnVoice) {
    // A shot again after one frame: its voice starts over, and five other
    // effects still find voices of their own.
    for (int framesApart : {1, 3, 5, 8}) {
        SCOPED_TRACE(framesApart);
        soundOpen(rate);
        soundPlay(Effect::Shot);
        mix(framesApart * rate / 60);
        soundPlay(Effect::Shot);
        for (Effect e : {Effect::WallThud, Effect::PaddleHit, Effect::Catch, Effect::MenuMove, Effect::Whistle})
            soundPlay(e);
        mix(rate / 60);
        EXPECT_EQ(soundStartedCount(), 7u);
        // Within four frames the shot had its voice still; later the second
        // shot took one of its own and the whistle needed a knock's.
        EXPECT_EQ(soundCutCount(), framesApart < 4 ? 0u : 1u);
    }
}

// Each effect comes in variants that differ, the same every time; a match
// event's variant follows from its frame and kind alone, and all of them
// are heard over a match.
TEST_F(Sound, EffectsHaveVariantsChosenByFrameAndKind) {
    for (const Named& e : allEffects) {
        SCOPED_TRACE(e.name);
        std::set<std::vector<float>> variants;
        for (int v = 0; v < effectVariants; ++v) {
            const std::vector<float> s = synthesizeEffect(e.effect, rate, v);
            EXPECT_EQ(s, synthesizeEffect(e.effect, rate, v));
            variants.insert(s);
        }
        EXPECT_EQ(variants.size(), static_cast<std::size_t>(effectVariants));
    }
    for (MatchEventKind kind : {MatchEventKind::WallBounce, MatchEventKind::Goal, MatchEventKind::KickOff}) {
        std::set<int> seen;
        for (int64_t frame = 0; frame < 200; ++frame) {
            const int v = effectVariantOf(frame, kind);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, effectVariants);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(effectVariants));
    }
    // Kinds in one frame do not all share a variant.
    int same = 0;
    for (int64_t frame = 0; frame < 200; ++frame)
        same += effectVariantOf(frame, MatchEventKind::Goal) == effectVariantOf(frame, MatchEventKind::KickOff);
    EXPECT_LT(same, 100);
}

// --- Loudness as a listener hears it ---

// The A-weighting's power gain at f Hz (IEC 61672), 1 at 1 kHz.
double aWeight(double f) {
    const double f2 = f * f;
    const double r = 12194.0 * 12194.0 * f2 * f2 /
                     ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                      (f2 + 12194.0 * 12194.0));
    return r * r * std::pow(10.0, 0.2);
}

struct Heard {
    double level;      // dB(A) full scale: the loudest 125 ms, a full-scale sine 0
    double above200;   // the share of the energy above 200 Hz
    double strongest;  // Hz
};

Heard listen(const std::vector<float>& s) {
    constexpr int window = rate / 8, size = 8192;
    Heard h{-200, 0, 0};
    double all = 0, high = 0, best = 0;
    std::vector<double> bins(size / 2);
    for (std::size_t at = 0; at < s.size(); at += rate / 100) {
        std::vector<std::complex<double>> a(size);
        for (int i = 0; i < window && at + static_cast<std::size_t>(i) < s.size(); ++i) a[i] = s[at + i];
        fourier(a);
        double weighted = 0;
        for (int k = 1; k < size / 2; ++k) {
            const double f = static_cast<double>(k) * rate / size, p = std::norm(a[k]);
            weighted += 2 * p * aWeight(f);
            all += p;
            if (f > 200) high += p;
            bins[k] += p;
        }
        h.level = std::max(h.level, 10 * std::log10(weighted / size / window + 1e-30) + 3.01);
    }
    for (int k = 1; k < size / 2; ++k)
        if (bins[k] > best) {
            best = bins[k];
            h.strongest = static_cast<double>(k) * rate / size;
        }
    h.above200 = high / all;
    return h;
}

// Loudness by importance, every variant: goal and whistles loudest, then
// shots and hits, the wall thud clearly heard, the menu ticks quietest. The
// thud carries on a phone's speaker (most of it above 200 Hz); the goal is
// far from the whistles in pitch.
TEST_F(Sound, LoudnessFollowsImportance) {
    std::map<Effect, Heard> quietest, loudest;
    for (const Named& e : allEffects)
        for (int v = 0; v < effectVariants; ++v) {
            const Heard h = listen(synthesizeEffect(e.effect, rate, v));
            if (!quietest.count(e.effect) || h.level < quietest[e.effect].level) quietest[e.effect] = h;
            if (!loudest.count(e.effect) || h.level > loudest[e.effect].level) loudest[e.effect] = h;
            if (e.effect == Effect::WallThud) {
                EXPECT_GT(h.above200, 0.8) << v;
            }
            if (e.effect == Effect::Goal) {
                EXPECT_LT(h.strongest, 1200) << v;
            }
            if (e.effect == Effect::Whistle || e.effect == Effect::FinalWhistle) {
                EXPECT_GT(h.strongest, 2000) << v;
            }
        }
    const auto levelOf = [&](Effect e) { return quietest[e].level; };
    for (const Named& e : allEffects) {
        SCOPED_TRACE(e.name);
        EXPECT_LT(loudest[e.effect].level - quietest[e.effect].level, 3.0) << "variants alike in loudness";
        EXPECT_LT(loudest[e.effect].level, -12.0) << "room for several at once";
    }
    const double loudHits = std::max({loudest[Effect::Shot].level, loudest[Effect::PaddleHit].level,
                                      loudest[Effect::Catch].level});
    for (Effect top : {Effect::Goal, Effect::Whistle, Effect::FinalWhistle}) EXPECT_GT(levelOf(top), loudHits + 4);
    for (Effect hit : {Effect::Shot, Effect::PaddleHit, Effect::Catch})
        EXPECT_GT(levelOf(hit), loudest[Effect::WallThud].level - 2) << "hits about as loud as the hardest thud";
    // A thud at the strength of an ordinary bounce is louder than any menu tick.
    std::vector<float> usual = synthesizeEffect(Effect::WallThud, rate);
    for (float& x : usual) x *= 0.6f;
    const double menus = std::max(loudest[Effect::MenuMove].level, loudest[Effect::MenuConfirm].level);
    EXPECT_GT(listen(usual).level, menus + 3);
    EXPECT_GT(levelOf(Effect::WallThud), -26.0) << "clearly audible";
}

// Two computer players, five minutes each: no goal or whistle is ever
// dropped, and at most 2 % of all effects.
TEST_F(Sound, AComputerMatchDropsAlmostNothingAndNoGoal) {
    for (auto [one, two] : {std::pair{ComputerLevel::Easy, ComputerLevel::Hard},
                            std::pair{ComputerLevel::Hard, ComputerLevel::Hard}}) {
        SCOPED_TRACE(static_cast<int>(one) * 10 + static_cast<int>(two));
        soundOpen(rate);
        MatchWorld w = programStartWorld();
        w.setup.paddle[1] = 4;
        w.setup.paddle[2] = 11;
        ComputerPlayer first, second;
        computerBegin(first, 1, one, 2);
        computerBegin(second, 2, two, 3);
        MatchSounds sounds;
        matchSoundsBegin(sounds);
        FrameReport report = startMatch(w, 1);
        std::vector<float> buffer(rate / 60);
        int64_t frame = 0;
        for (;; ++frame) {
            matchSoundsFollow(sounds, frame, report);
            // A restart is not shown: the kick-off sounds with the next frame.
            if (report.result != FrameResult::Restart) soundMix(buffer.data(), rate / 60);
            if (report.result == FrameResult::TimeUp) break;
            FrameInput in;
            in.second = static_cast<uint8_t>((frame / 60) % 60);
            in.kickOffSeed = static_cast<uint32_t>(frame);
            in.actions[1] = computerActions(first, w);
            in.actions[2] = computerActions(second, w);
            report = matchFrame(w, in);
        }
        EXPECT_GT(frame, 5 * 60 * 50);
        EXPECT_GT(soundStartedCount(Effect::Goal), 20u);
        for (Effect e : {Effect::Goal, Effect::Whistle, Effect::FinalWhistle}) EXPECT_EQ(soundDroppedCount(e), 0u);
        EXPECT_EQ(soundStartedCount(Effect::FinalWhistle), 1u);
        const uint64_t all = soundStartedCount() + soundDroppedCount();
        EXPECT_LE(soundDroppedCount() * 50, all) << soundDroppedCount() << " of " << all;
    }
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

struct Played {
    Effect effect;
    float strength;
    MatchEventKind kind;  // its variant is the kind's in frame 0
};

std::vector<float> played(std::initializer_list<Played> effects) {
    soundOpen(rate);
    for (const Played& p : effects) soundPlay(p.effect, p.strength, effectVariantOf(0, p.kind));
    return mixTwoSeconds();
}

TEST_F(Sound, EachMatchEventHasItsEffect) {
    struct Case {
        const char* name;
        FrameReport report;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"kick-off", reportOf({{MatchEventKind::KickOff, 0, 0}}), played({{Effect::Whistle, 1, MatchEventKind::KickOff}})},
        {"goal", reportOf({{MatchEventKind::Goal, 2, 1}}), played({{Effect::Goal, 1, MatchEventKind::Goal}})},
        {"time up", reportOf({{MatchEventKind::TimeUp, 0, 0}}), played({{Effect::FinalWhistle, 1, MatchEventKind::TimeUp}})},
        {"catch", reportOf({{MatchEventKind::Catch, 1, 0}}), played({{Effect::Catch, 1, MatchEventKind::Catch}})},
        {"paddle hit", reportOf({{MatchEventKind::PaddleHit, 1, 9}}), played({{Effect::PaddleHit, 1, MatchEventKind::PaddleHit}})},
        {"hardest wall", reportOf({{MatchEventKind::WallBounce, 0, 25}}), played({{Effect::WallThud, 1, MatchEventKind::WallBounce}})},
        {"hardest shot", reportOf({{MatchEventKind::Shot, 2, 30}}), played({{Effect::Shot, 1, MatchEventKind::Shot}})},
        // A corner: two walls, one thud as strong as the harder.
        {"corner", reportOf({{MatchEventKind::WallBounce, 0, 3}, {MatchEventKind::WallBounce, 0, 30}}),
         played({{Effect::WallThud, 1, MatchEventKind::WallBounce}})},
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

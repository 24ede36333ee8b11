// What a player hears: a whole match between two computer players, run
// headless with its mix written in virtual time (--sound-out) beside the
// match's events (--event-log). Every event that makes a sound is heard
// from its own frame on, nothing sounds where nothing happened (the pause
// menu, the time muted with M), no sample clips; and the volume set to
// "POIS" on the extras screen silences the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "e2e_support.h"

namespace {

using e2e::Script;

constexpr int rate = 48000;
constexpr int frameSamples = rate / 60;  // one frame of the match
// Longer than the longest effect (the goal's cheer).
constexpr int longestEffect = rate * 3 / 2;

struct Wav {
    bool ok = false;
    int rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

uint32_t le(const std::string& b, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

Wav readWav(const std::string& path) {
    Wav w;
    const std::string b = e2e::readTextFile(path);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0 || b.compare(36, 4, "data") != 0)
        return w;
    w.channels = static_cast<int>(le(b, 22, 2));
    w.rate = static_cast<int>(le(b, 24, 4));
    w.bits = static_cast<int>(le(b, 34, 2));
    const uint32_t bytes = le(b, 40, 4);
    if (bytes + 44 != b.size()) return w;
    for (std::size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<int16_t>(le(b, i, 2)));
    w.ok = true;
    return w;
}

struct Event {
    std::size_t sample;  // where its frame's moment falls in the mix
    std::string what;
};

// "MICROSECONDS FRAME WHAT ..." lines; menu ticks are "menu move" or
// "menu confirm".
std::vector<Event> readEvents(const std::string& path) {
    std::vector<Event> events;
    std::istringstream in(e2e::readTextFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        uint64_t us = 0;
        std::string frame, what;
        words >> us >> frame >> what;
        events.push_back({static_cast<std::size_t>(us * rate / 1000000), what});
    }
    return events;
}

bool silent(const Wav& w, std::size_t from, std::size_t to) {
    to = std::min(to, w.samples.size());
    for (std::size_t i = from; i < to; ++i)
        if (w.samples[i] != 0) return false;
    return true;
}

// The first sound at or after from, or the end.
std::size_t firstSound(const Wav& w, std::size_t from) {
    while (from < w.samples.size() && w.samples[from] == 0) ++from;
    return from;
}

std::size_t at(uint64_t ms) { return static_cast<std::size_t>(ms * rate / 1000); }

e2e::RunOptions soundRun(std::vector<std::string> more = {}) {
    e2e::RunOptions options;
    options.extraArgs = {"--sound-out", "sound.wav", "--event-log", "events.txt"};
    options.extraArgs.insert(options.extraArgs.end(), more.begin(), more.end());
    options.timeoutSeconds = 300;
    return options;
}

TEST(Sound, AMatchIsHeardAsItHappens) {
    constexpr uint64_t pauseAt = 20000, resumeAt = 23000, muteAt = 30000, unmuteAt = 40000, endAt = 318000;
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE").press(2000, "ENTER");  // the main menu's "ALOITA PELI"
    s.press(8000, "ENTER");                                            // the first arena
    s.press(pauseAt, "ESC").press(resumeAt, "ENTER");                  // "TAKAISIN PELIIN"
    s.press(muteAt, "M").press(unmuteAt, "M");
    s.quit(endAt);  // after the time is up, on the final score
    const e2e::GameRun run = e2e::runScript(s, soundRun({"--player1", "kone:helppo", "--player2", "kone:vaikea"}));
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    ASSERT_EQ(run.exitCode, 0) << run.describe();
    const Wav wav = readWav(run.path("sound.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(wav.rate, rate);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.samples.size(), at(endAt)) << "the mix covers the whole run";
    const std::vector<Event> events = readEvents(run.path("events.txt"));

    std::map<std::string, int> heard, onsets;
    std::vector<std::size_t> sounding;  // where every sound may start
    for (const Event& e : events) {
        if (e.what == "second") continue;  // the clock makes no sound
        sounding.push_back(e.sample);
        const bool muted = e.sample >= at(muteAt) && e.sample < at(unmuteAt) + frameSamples;
        if (muted) continue;
        SCOPED_TRACE(e.what + " at sample " + std::to_string(e.sample));
        // Heard within the frame it happened in.
        EXPECT_FALSE(silent(wav, e.sample, e.sample + frameSamples));
        ++heard[e.what];
        // After 20 ms of silence the sound starts in the event's frame, not before.
        if (e.sample >= at(20) && silent(wav, e.sample - at(20), e.sample)) {
            const std::size_t start = firstSound(wav, e.sample - at(20));
            EXPECT_GE(start, e.sample);
            EXPECT_LT(start, e.sample + frameSamples);
            ++onsets[e.what];
        }
    }
    for (const char* what : {"kickoff", "goal", "wall", "paddle", "catch", "shot", "timeup", "menu"})
        EXPECT_GT(heard[what], 0) << what << " never happened";
    EXPECT_EQ(heard["timeup"], 1);
    for (const char* what : {"kickoff", "goal", "wall"}) EXPECT_GT(onsets[what], 0) << what;

    // Every sound belongs to an event that started it shortly before.
    std::sort(sounding.begin(), sounding.end());
    std::size_t next = 0, lastStart = 0;
    bool started = false;
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        while (next < sounding.size() && sounding[next] <= i) {
            lastStart = sounding[next++];
            started = true;
        }
        if (wav.samples[i] == 0) continue;
        ASSERT_TRUE(started && i - lastStart < static_cast<std::size_t>(longestEffect))
            << "a sound at sample " << i << " that no event started";
    }
    // The pause menu, once the last effects have died away, and the time
    // muted are silent; events go on meanwhile.
    EXPECT_TRUE(silent(wav, at(pauseAt) + longestEffect, at(resumeAt)));
    EXPECT_TRUE(silent(wav, at(muteAt) + 2 * frameSamples, at(unmuteAt)));
    EXPECT_GT(std::count_if(events.begin(), events.end(),
                            [&](const Event& e) { return e.sample > at(muteAt) && e.sample < at(unmuteAt); }),
              10);
    // Nothing clips.
    for (std::size_t i = 0; i < wav.samples.size(); ++i)
        ASSERT_LT(std::abs(int{wav.samples[i]}), 32767) << "sample " << i;
}

// The extras screen's "ÄÄNET" row: 4/4 at start, Enter steps it to "POIS",
// after which nothing of the game sounds, and on to 1/4.
TEST(Sound, TheVolumeOnTheExtrasScreenTurnsItOff) {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.press(2000, "F1");
    for (uint64_t t : {3000, 3200, 3400, 3600, 3800}) s.press(t, "DOWN");  // to "ÄÄNET"
    s.shot(3600 + 300, "volume.png");
    s.press(4000, "ENTER");
    s.shot(4600, "off.png");
    s.press(4700, "ENTER");
    s.shot(5600, "quiet.png");
    for (uint64_t t : {5700, 6700, 7700, 8700}) s.press(t, "ENTER");  // 2/4, 3/4, 4/4, POIS
    s.press(9700, "ESC");                         // the way back, "POIS"
    s.press(12000, "ENTER");                      // "ALOITA PELI"
    s.press(21000, "ENTER");                      // the first arena
    s.quit(32000);
    const e2e::GameRun run = e2e::runScript(s, soundRun({"--player1", "kone:vaikea", "--player2", "kone:vaikea"}));
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    const Wav wav = readWav(run.path("sound.wav"));
    ASSERT_TRUE(wav.ok);
    const e2e::Shot volume = run.shot("volume.png"), off = run.shot("off.png"), quiet = run.shot("quiet.png");
    ASSERT_TRUE(volume.ok && off.ok && quiet.ok);
    EXPECT_TRUE(e2e::textAt(volume, 25, 122, "ÄÄNET"_cp437, 248));
    EXPECT_TRUE(e2e::textAt(volume, 25, 152, "POIS", 248));
    const auto valueAt = [](const e2e::Shot& shot, const std::string& text, uint8_t colour) {
        return e2e::textAt(shot, 245 - (e2e::measuredWidth(text) + 1) / 2, 122, text, colour) ||
               e2e::textAt(shot, 245 - e2e::measuredWidth(text) / 2, 122, text, colour);
    };
    EXPECT_TRUE(valueAt(volume, "4/4", 47));
    EXPECT_TRUE(valueAt(off, "POIS", 8));
    EXPECT_TRUE(valueAt(quiet, "1/4", 47));
    // The menu ticks sound but while the volume is off; from the last
    // "POIS" on a whole match of goals and kick-offs is silent.
    EXPECT_FALSE(silent(wav, at(3000), at(4000)));
    EXPECT_TRUE(silent(wav, at(4000 + 100), at(4700)));
    EXPECT_FALSE(silent(wav, at(5700), at(5700 + 100)));
    EXPECT_TRUE(silent(wav, at(8700 + 100), wav.samples.size()));
    const std::vector<Event> events = readEvents(run.path("events.txt"));
    EXPECT_GT(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.what == "kickoff"; }), 1);
}

// The sound changes nothing of the match: a recorded match played back with
// its mix written shows the same frames, and is heard.
TEST(Sound, ARecordedMatchHeardShowsTheSameFrames) {
    const std::string base = std::string(MATCH_FIXTURE_DIR) + "/stadium-1";
    e2e::RunOptions options = soundRun({"--replay", base + ".bkr", "--frame-log", "frames.log"});
    options.script = false;
    const e2e::GameRun run = e2e::runScript("", options);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0) << run.describe();
    EXPECT_TRUE(e2e::readTextFile(run.path("frames.log")) == e2e::readTextFile(base + ".frames"));
    const Wav wav = readWav(run.path("sound.wav"));
    ASSERT_TRUE(wav.ok);
    EXPECT_FALSE(silent(wav, 0, wav.samples.size()));
    // The run ends with the last frame, the mix with the final whistle:
    // all of it (three blasts, 1.2 s), dying away to silence.
    const std::vector<Event> events = readEvents(run.path("events.txt"));
    const auto end = std::find_if(events.begin(), events.end(), [](const Event& e) { return e.what == "timeup"; });
    ASSERT_NE(end, events.end());
    EXPECT_GE(wav.samples.size(), end->sample + at(1200));
    EXPECT_LT(wav.samples.size(), end->sample + at(1200) + at(50));
    EXPECT_FALSE(silent(wav, end->sample + at(1100), end->sample + at(1150))) << "the last blast";
    EXPECT_TRUE(silent(wav, wav.samples.size() - at(5), wav.samples.size()));
}

// --no-sound: no mix is made at all.
TEST(Sound, NoSoundForOneRun) {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE").press(2000, "DOWN").quit(2500);
    const e2e::GameRun run = e2e::runScript(s, soundRun({"--no-sound"}));
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.exists("sound.wav"));
    EXPECT_NE(e2e::readTextFile(run.path("events.txt")).find("menu move"), std::string::npos);
}

}  // namespace

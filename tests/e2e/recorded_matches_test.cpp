// Whole matches recorded once and kept in tests/fixtures/matches (made by
// its record.py): each replay must still show every frame as it was shown
// when it was recorded (compared by the frame log's checksums), end on the
// same final score, and give the same pictures; the key scripts that played
// them must record the same replays again (in the current version of the
// file, field for field). Any change to the
// rules, their random draws, the inputs they read or the drawing shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "match/replay.h"
#include "replay_expect.h"

namespace {

using e2e::Script;
using e2e::replayFiles;
using e2e::withArgs;

const std::string fixtureDir = MATCH_FIXTURE_DIR;

// The replays of the fixture and the key script of each session.
struct Session {
    const char* name;
    int replays;
    // Played again from its keys, the session records the same files.
    // Not so for one with a pause menu in it: the menu drew from the match's
    // generator when it was recorded and no longer does.
    bool recordsTheSame;
};
const Session sessions[] = {
    {"stadium", 1, true},
    {"ice-hall", 1, false},
    {"indoor-hall", 1, true},
    {"forest", 2, true},
};

// Shots of each playback, in virtual milliseconds from its start.
const int viewShots[] = {75000, 230000, 320000};

std::string replayPath(const Session& s, int k) { return fixtureDir + "/" + s.name + "-" + std::to_string(k); }

TEST(RecordedMatches, PlayBackFrameForFrameAsRecorded) {
    for (const Session& s : sessions)
        for (int k = 1; k <= s.replays; ++k) {
            const std::string base = replayPath(s, k);
            SCOPED_TRACE(base);
            e2e::RunOptions options = withArgs({"--replay", base + ".bkr", "--frame-log", "frames.log"});
            options.script = false;
            e2e::GameRun run = e2e::runScript("", options);
            ASSERT_TRUE(run.exitedNormally) << run.describe();
            EXPECT_EQ(run.exitCode, 0) << run.describe();
            EXPECT_NE(run.out.find("as recorded"), std::string::npos) << run.describe();
            const std::string shown = e2e::readTextFile(run.path("frames.log"));
            const std::string recorded = e2e::readTextFile(base + ".frames");
            ASSERT_GT(recorded.size(), 1000u);
            if (shown != recorded) {
                // Name the first frame that differs.
                std::size_t at = 0;
                while (at < shown.size() && at < recorded.size() && shown[at] == recorded[at]) ++at;
                ADD_FAILURE() << "frames differ from frame " << std::count(recorded.begin(), recorded.begin() + at, '\n');
            }
        }
}

TEST(RecordedMatches, ShowTheSamePictures) {
    for (const Session& s : sessions)
        for (int k = 1; k <= s.replays; ++k) {
            const std::string base = replayPath(s, k);
            SCOPED_TRACE(base);
            Script view;
            for (int t : viewShots) view.shot(static_cast<uint64_t>(t), std::to_string(t) + ".png");
            view.press(320100, "ENTER").quit(323000);
            e2e::GameRun run = e2e::runScript(view, withArgs({"--replay", base + ".bkr"}));
            ASSERT_TRUE(run.exitedNormally) << run.describe();
            int compared = 0;
            for (int t : viewShots) {
                char stem[16];
                std::snprintf(stem, sizeof stem, "-%03ds.png", t / 1000);
                if (!std::filesystem::exists(base + stem)) continue;  // the short match was over by then
                const e2e::Shot want = e2e::loadShot(base + stem);
                const e2e::Shot got = run.shot(std::to_string(t) + ".png");
                ASSERT_TRUE(want.ok && got.ok) << t;
                EXPECT_EQ(got.pixels, want.pixels) << "at " << t << " ms";
                EXPECT_EQ(got.rgb, want.rgb) << "at " << t << " ms";
                ++compared;
            }
            EXPECT_GT(compared, 0);
        }
}

TEST(RecordedMatches, TheirKeysRecordTheSameReplays) {
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.name);
        const std::string records = e2e::makeTempDir("brummelikasto-records");
        ASSERT_FALSE(records.empty());
        const std::string keys = e2e::readTextFile(fixtureDir + "/" + s.name + ".keys");
        ASSERT_FALSE(keys.empty());
        e2e::GameRun run = e2e::runScript(keys, withArgs({"--record", records}));
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        ASSERT_EQ(run.exitCode, 0) << run.describe();
        const std::vector<std::string> files = replayFiles(records);
        ASSERT_EQ(files.size(), static_cast<std::size_t>(s.replays));
        for (int k = 1; k <= s.replays; ++k) {
            SCOPED_TRACE(k);
            // Written in the current version, read back: the content of the
            // file recorded before, field for field.
            const std::string madePath = files[static_cast<std::size_t>(k - 1)];
            Replay made, kept;
            std::string error;
            ASSERT_TRUE(readReplayFile(madePath, made, error)) << error;
            ASSERT_TRUE(readReplayFile(replayPath(s, k) + ".bkr", kept, error)) << error;
            EXPECT_EQ(e2e::readTextFile(madePath).substr(8, 2), std::string("\x02\x00", 2)) << "written in version 2";
            EXPECT_LE(std::filesystem::file_size(madePath), 4096u) << "a whole match in a few kilobytes";
            if (s.recordsTheSame) {
                expectSameReplay(made, kept);
            } else {
                // The same up to the pause: the choices, options and carried
                // state, and the frames before it.
                Replay setupOnly = made;
                setupOnly.frames = kept.frames;
                setupOnly.seeds = kept.seeds;
                setupOnly.randomStates = kept.randomStates;
                setupOnly.outcome = kept.outcome;
                setupOnly.score[1] = kept.score[1];
                setupOnly.score[2] = kept.score[2];
                expectSameReplay(setupOnly, kept);
                ASSERT_FALSE(kept.randomStates.empty());
                const std::size_t pause = kept.randomStates.front().frame;
                ASSERT_GE(made.frames.size(), pause);
                EXPECT_TRUE(std::equal(kept.frames.begin(), kept.frames.begin() + static_cast<std::ptrdiff_t>(pause),
                                       made.frames.begin()))
                    << "the frames before the pause";
            }
        }
        if (!std::getenv("BRUMMELIKASTO_E2E_KEEP")) std::filesystem::remove_all(records);
    }
}

}  // namespace

// Matches saved with --record and shown again with --replay: the replay shows
// the same frames (compared by the frame log's checksums) and ends on the
// same final score; damaged files and unusable folders get a clear error.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/rounding.h"
#include "dialogs/dialogs.h"
#include "e2e_support.h"
#include "match/replay.h"

namespace {

using e2e::Script;
using e2e::Shot;
using e2e::menuReadyAt;
using e2e::readLines;
using e2e::replayFiles;
using e2e::toMainMenu;
using e2e::withArgs;

// From "ALOITA PELI" at t: Enter at rest for player 1, player 2 and the arena
// (with the given number of steps right first); returns when the match runs.
uint64_t intoMatch(Script& s, uint64_t t, int paddleSteps = 0, int arenaSteps = 0) {
    s.press(t, "ENTER");
    for (int k = 0; k < paddleSteps; ++k) s.press(t + 1800 + 300 * k, "RIGHT");
    s.press(t + 3400, "ENTER");
    for (int k = 0; k < paddleSteps; ++k) s.press(t + 4000 + 300 * k, "RIGHT");
    s.press(t + 5000, "ENTER");
    for (int k = 0; k < arenaSteps; ++k) s.press(t + 6000 + 500 * k, "RIGHT");
    s.press(t + 7500, "ENTER");
    return t + 9000;
}


// Both players steer at random (a fixed sequence) from `from` to `until`:
// every 150 ms each picks a direction on both axes and whether to hold its
// catch key, player 1 leaning down the pitch and player 2 up. Every key is
// up again at `until`.
void playAtRandom(Script& s, uint64_t from, uint64_t until, uint32_t seed) {
    struct Keys {
        const char* up;
        const char* down;
        const char* left;
        const char* right;
        const char* grab;
        int lean;  // +1 down the pitch, -1 up
    };
    const Keys players[2] = {{"UP", "DOWN", "LEFT", "RIGHT", "P", 1}, {"W", "S", "A", "D", "TAB", -1}};
    bool held[2][5] = {};
    uint32_t x = seed;
    auto next = [&x](uint32_t n) {
        x = x * 1664525u + 1013904223u;
        return (x >> 16) % n;
    };
    auto set = [&](uint64_t t, int p, int key, bool down) {
        const Keys& k = players[p];
        const char* names[5] = {k.up, k.down, k.left, k.right, k.grab};
        if (held[p][key] == down) return;
        held[p][key] = down;
        if (down)
            s.down(t, names[key]);
        else
            s.up(t, names[key]);
    };
    for (uint64_t t = from; t + 150 < until; t += 150)
        for (int p = 0; p < 2; ++p) {
            const int v = static_cast<int>(next(5)) - 2 + players[p].lean;  // -3 to 3 leaning
            const int h = static_cast<int>(next(3)) - 1;
            set(t, p, 0, v < -1);
            set(t, p, 1, v > 1);
            set(t, p, 2, h < 0);
            set(t, p, 3, h > 0);
            set(t, p, 4, next(10) < 3);
        }
    for (int p = 0; p < 2; ++p)
        for (int key = 0; key < 5; ++key) set(until, p, key, false);
}


// The pause menu at t: back into the match at once, or out of it.
void pauseAndResume(Script& s, uint64_t t) { s.press(t, "ESC").press(t + 600, "ENTER"); }
void pauseAndLeave(Script& s, uint64_t t) { s.press(t, "ESC").press(t + 600, "DOWN").press(t + 1000, "ENTER"); }

// Folders of the test's own go like the runs' folders, unless
// BRUMMELIKASTO_E2E_KEEP is set.
void removeUnlessKept(const std::string& dir) {
    if (dir.empty() || std::getenv("BRUMMELIKASTO_E2E_KEEP")) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

bool readReplay(const std::string& path, Replay& replay) {
    std::string error;
    return readReplayFile(path, replay, error);
}

// A headless replay of file without a script, its frame log in the run's folder.
e2e::GameRun watch(const std::string& file) {
    e2e::RunOptions options = withArgs({"--replay", file, "--frame-log", "frames.log"});
    options.script = false;
    return e2e::runScript("", options);
}

TEST(Replay, AFullMatchPlaysBackFrameForFrameToTheSameFinalScore) {
    const std::string records = e2e::makeTempDir("brummelikasto-records");
    Script s = toMainMenu();
    const uint64_t start = intoMatch(s, menuReadyAt);
    const uint64_t end = start + 5 * 60 * 1000 + 2 * 1300;
    // Player 2 attacks in the first half, player 1 in the second; at random
    // for a while in between. Two pauses on the way (while no key would
    // move the menu), whose menus draw random numbers between two frames.
    const uint64_t half = start + 140000;
    const uint64_t pause1 = start + 60000, pause2 = start + 120000;
    s.down(start, "TAB").up(half - 1, "TAB");
    sweepEndWall(s, start, half - 1, "UP", "LEFT", "RIGHT");
    attack(s, start + 2000, half, {"S", "W", "A", "D"});
    pauseAndResume(s, pause1);
    pauseAndResume(s, pause2);
    playAtRandom(s, half, half + 20000, 7);
    s.down(half + 20000, "P").up(end, "P");
    sweepEndWall(s, half + 20000, end, "S", "A", "D");
    attack(s, half + 22000, end, {"UP", "DOWN", "LEFT", "RIGHT"});
    s.shot(end + 8000, "final.png");
    s.press(end + 8100, "ENTER");
    s.quit(end + 10000);
    e2e::GameRun recorded = e2e::runScript(s, withArgs({"--record", records, "--frame-log", "frames.log"}));
    ASSERT_TRUE(recorded.exitedNormally) << recorded.describe();
    ASSERT_EQ(recorded.exitCode, 0) << recorded.describe();

    const std::vector<std::string> files = replayFiles(records);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0]).filename().string().rfind("match-", 0), 0u) << files[0];
    EXPECT_LE(std::filesystem::file_size(files[0]), 4096u) << "five minutes of play in a few kilobytes";
    Replay replay;
    ASSERT_TRUE(readReplay(files[0], replay));
    EXPECT_EQ(replay.outcome, MatchOutcome::TimeUp);
    EXPECT_EQ(replay.randomStates.size(), 0u) << "the pause menu draws from a generator of its own";
    EXPECT_GE(replay.seeds.size(), 1u);
    const std::vector<std::string> recordedFrames = readLines(recorded.path("frames.log"));
    ASSERT_GT(recordedFrames.size(), 17000u) << "five minutes at 60 frames a second";

    e2e::GameRun watched = watch(files[0]);
    ASSERT_TRUE(watched.exitedNormally) << watched.describe();
    EXPECT_EQ(watched.exitCode, 0) << watched.describe();
    EXPECT_NE(watched.out.find("as recorded"), std::string::npos) << watched.describe();
    const std::vector<std::string> shownFrames = readLines(watched.path("frames.log"));
    ASSERT_EQ(shownFrames.size(), recordedFrames.size());
    for (std::size_t i = 0; i < shownFrames.size(); ++i) ASSERT_EQ(shownFrames[i], recordedFrames[i]) << "frame " << i;

    // The final-score screen of the replay is the one of the recorded match.
    Script viewer;
    viewer.shot(320000, "final.png").press(320100, "ENTER").quit(322000);
    e2e::GameRun shown = e2e::runScript(viewer, withArgs({"--replay", files[0]}));
    ASSERT_TRUE(shown.exitedNormally) << shown.describe();
    EXPECT_EQ(shown.exitCode, 0) << shown.describe();
    const Shot want = recorded.shot("final.png");
    const Shot got = shown.shot("final.png");
    ASSERT_TRUE(want.ok && got.ok);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.rgb, want.rgb);
    removeUnlessKept(records);
}

// The second match of a session takes over state from the first (the clock's
// last second, the friction counters, the catch flags, the ball's flicker):
// each file still plays back on its own.
TEST(Replay, EachMatchOfASessionPlaysBackOnItsOwn) {
    const std::string records = e2e::makeTempDir("brummelikasto-records");
    Script s = toMainMenu();
    uint64_t start = intoMatch(s, menuReadyAt);
    playAtRandom(s, start, start + 6000, 1);
    pauseAndResume(s, start + 7000);
    playAtRandom(s, start + 8000, start + 12000, 2);
    s.down(start + 12100, "P");  // held out of the match: the catch flag stays set
    pauseAndLeave(s, start + 12500);
    s.up(start + 14000, "P");
    // The second match: paddles 3 and 3 on arena 2.
    start = intoMatch(s, start + 15500, 2, 1);
    playAtRandom(s, start, start + 9000, 3);
    pauseAndLeave(s, start + 9500);
    s.quit(start + 12000);
    e2e::GameRun recorded = e2e::runScript(s, withArgs({"--record", records, "--frame-log", "frames.log"}));
    ASSERT_TRUE(recorded.exitedNormally) << recorded.describe();
    ASSERT_EQ(recorded.exitCode, 0) << recorded.describe();

    const std::vector<std::string> files = replayFiles(records);
    ASSERT_EQ(files.size(), 2u);
    Replay first, second;
    ASSERT_TRUE(readReplay(files[0], first));
    ASSERT_TRUE(readReplay(files[1], second));
    EXPECT_EQ(first.outcome, MatchOutcome::Quit);
    EXPECT_EQ(second.outcome, MatchOutcome::Quit);
    EXPECT_EQ(first.arena, 1);
    EXPECT_EQ(second.arena, 2);
    EXPECT_EQ(second.paddle[1], 3);
    EXPECT_EQ(second.paddle[2], 3);
    EXPECT_EQ(first.randomStates.size(), 0u) << "the pause menu draws from a generator of its own";

    std::vector<std::string> shown;
    for (const std::string& file : files) {
        e2e::GameRun watched = watch(file);
        ASSERT_TRUE(watched.exitedNormally) << watched.describe();
        EXPECT_EQ(watched.exitCode, 0) << watched.describe();
        for (const std::string& line : readLines(watched.path("frames.log"))) shown.push_back(line);
    }
    const std::vector<std::string> recordedFrames = readLines(recorded.path("frames.log"));
    ASSERT_GT(recordedFrames.size(), 600u);
    EXPECT_EQ(shown, recordedFrames);
    removeUnlessKept(records);
}

TEST(Replay, EscLeavesTheReplay) {
    const std::string records = e2e::makeTempDir("brummelikasto-records");
    Script s = toMainMenu();
    const uint64_t start = intoMatch(s, menuReadyAt);
    playAtRandom(s, start, start + 20000, 4);
    pauseAndLeave(s, start + 20500);
    s.quit(start + 23000);
    e2e::GameRun recorded = e2e::runScript(s, withArgs({"--record", records}));
    ASSERT_EQ(recorded.exitCode, 0) << recorded.describe();
    const std::vector<std::string> files = replayFiles(records);
    ASSERT_EQ(files.size(), 1u);

    Script viewer;
    viewer.press(3000, "ESC").shot(5000, "after.png").quit(60000);
    e2e::GameRun watched = e2e::runScript(viewer, withArgs({"--replay", files[0], "--frame-log", "frames.log"}));
    ASSERT_TRUE(watched.exitedNormally) << watched.describe();
    EXPECT_EQ(watched.exitCode, 0) << watched.describe();
    EXPECT_FALSE(watched.exists("after.png")) << "the program ended with the replay";
    const std::size_t frames = readLines(watched.path("frames.log")).size();
    EXPECT_GT(frames, 100u);
    EXPECT_LT(frames, 300u);
    removeUnlessKept(records);
}

// A replay whose file is sound but whose match no longer ends as recorded.
TEST(Replay, AMatchThatGoesDifferentlyIsReported) {
    const std::string records = e2e::makeTempDir("brummelikasto-records");
    Script s = toMainMenu();
    const uint64_t start = intoMatch(s, menuReadyAt);
    playAtRandom(s, start, start + 3000, 5);
    pauseAndLeave(s, start + 3500);
    s.quit(start + 6000);
    e2e::GameRun recorded = e2e::runScript(s, withArgs({"--record", records}));
    ASSERT_EQ(recorded.exitCode, 0) << recorded.describe();
    const std::vector<std::string> files = replayFiles(records);
    ASSERT_EQ(files.size(), 1u);
    Replay replay;
    ASSERT_TRUE(readReplay(files[0], replay));
    replay.score[2] = static_cast<uint8_t>(replay.score[2] + 1);
    const std::vector<uint8_t> bytes = encodeReplay(replay);
    const std::string changed = records + "/changed.bkr";
    ASSERT_TRUE(e2e::writeTextFile(changed, std::string(bytes.begin(), bytes.end())));

    e2e::GameRun watched = watch(changed);
    ASSERT_TRUE(watched.exitedNormally) << watched.describe();
    EXPECT_EQ(watched.exitCode, 3) << "an exit code of its own: " << watched.describe();
    EXPECT_NE(watched.err.find("went differently"), std::string::npos) << watched.describe();
    removeUnlessKept(records);
}

TEST(Replay, BadFilesStopWithOneLineAndExitCode2) {
    const std::string dir = e2e::makeTempDir("brummelikasto-bad");
    Replay replay;
    replay.frames = {replayFrame(0, 1), replayFrame(1, 2)};
    replay.seeds = {1234};
    replay.outcome = MatchOutcome::Quit;
    const std::vector<uint8_t> good = encodeReplayVersion1(replay);
    std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
    std::vector<uint8_t> damaged = good;
    damaged[damaged.size() / 2] ^= 0x40;
    const std::vector<uint8_t> finished = encodeReplay(replay);
    const std::vector<uint8_t> headerOnly(finished.begin(), finished.begin() + 30);
    // A crafted file with a sound checksum whose match would play for days.
    Replay endless = replay;
    endless.frames.assign(50000000, replayFrame(0, 1));
    const std::vector<uint8_t> huge = encodeReplay(endless);
    ASSERT_LT(huge.size(), 200u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"truncated.bkr", std::string(truncated.begin(), truncated.end()), "cut short"},
        {"damaged.bkr", std::string(damaged.begin(), damaged.end()), "damaged"},
        {"foreign.bkr", "\x89PNG\r\n\x1a\nnot a replay at all", "not a Brummelikasto replay"},
        {"empty.bkr", "", "cut short"},
        {"header-only.bkr", std::string(headerOnly.begin(), headerOnly.end()), "cut short before its first frames"},
        {"endless.bkr", std::string(huge.begin(), huge.end()), "50000000 frames are more than a five-minute match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        ASSERT_TRUE(e2e::writeTextFile(path, c.bytes));
        e2e::GameRun run = watch(path);
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.describe();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.describe();
        EXPECT_TRUE(run.out.empty()) << "nothing starts: " << run.describe();
    }
    // Paths that are no file: nothing waits for a FIFO's writer.
    ASSERT_EQ(mkfifo((dir + "/fifo.bkr").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/folder.bkr");
    struct NotAFile {
        const char* name;
        const char* says;
    };
    for (const NotAFile& c : {NotAFile{"fifo.bkr", "a FIFO, not a replay file"},
                              NotAFile{"folder.bkr", "a folder, not a replay file"},
                              NotAFile{"missing.bkr", "cannot read"}}) {
        SCOPED_TRACE(c.name);
        e2e::RunOptions options = withArgs({"--replay", dir + "/" + c.name});
        options.script = false;
        options.timeoutSeconds = 20;
        e2e::GameRun run = e2e::runScript("", options);
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.describe();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.describe();
    }
    removeUnlessKept(dir);
}

// Before anything is played: a folder that cannot be made, or that takes no
// new file (even for root).
TEST(Replay, ARecordFolderThatCannotBeUsedStopsAtTheStart) {
    const std::string dir = e2e::makeTempDir("brummelikasto-bad");
    ASSERT_TRUE(e2e::writeTextFile(dir + "/file", "in the way"));
    struct Case {
        std::string folder;
        const char* says;
    };
    const Case cases[] = {
        {dir + "/file/records", "cannot make the folder"},
        {"/proc/self", "cannot write there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Script s = toMainMenu();
        s.quit(3000);
        e2e::GameRun run = e2e::runScript(s, withArgs({"--record", c.folder}));
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        EXPECT_EQ(run.exitCode, 2) << run.describe();
        EXPECT_EQ(run.err.rfind("brummelikasto: --record " + c.folder + ": " + c.says, 0), 0u) << run.describe();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.describe();
        EXPECT_TRUE(run.out.empty()) << "nothing starts: " << run.describe();
    }
    removeUnlessKept(dir);
}

// A match of long random play into the recording folder; its key script.
Script longMatch(uint64_t& start) {
    Script s = toMainMenu();
    start = intoMatch(s, menuReadyAt);
    playAtRandom(s, start, start + 290000, 9);
    s.quit(start + 320000);
    return s;
}

// The size of the one replay file in the folder, 0 while there is none.
uintmax_t replaySize(const std::string& dir) {
    const std::vector<std::string> files = replayFiles(dir);
    std::error_code ec;
    return files.size() == 1 ? std::filesystem::file_size(files[0], ec) : 0;
}

bool isPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Killed during a recorded match in any way, the game leaves a replay of
// the match up to then: SIGTERM and SIGINT end it like closing the window
// (the file finished, the match closed), SIGKILL leaves the frames of all
// but the last second, which play back as an incomplete recording.
TEST(Replay, AGameKilledDuringAMatchLeavesTheMatchSoFar) {
    uint64_t start = 0;
    const Script s = longMatch(start);
    const std::string fullRecords = e2e::makeTempDir("brummelikasto-records");
    e2e::GameRun full = e2e::runScript(s, withArgs({"--record", fullRecords, "--frame-log", "frames.log"}));
    ASSERT_EQ(full.exitCode, 0) << full.describe();
    const std::vector<std::string> allFrames = readLines(full.path("frames.log"));
    ASSERT_GT(allFrames.size(), 17000u);

    for (int sig : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string records = e2e::makeTempDir("brummelikasto-records");
        e2e::RunOptions options = withArgs({"--record", records});
        bool sent = false;
        options.duringRun = [&](pid_t pid) {
            if (sent || replaySize(records) <= 1200) return;  // well into the match
            kill(pid, sig);
            sent = true;
        };
        e2e::GameRun killed = e2e::runScript(s, options);
        const std::vector<std::string> files = replayFiles(records);
        ASSERT_EQ(files.size(), 1u) << killed.describe();
        Replay replay;
        std::string error;
        ASSERT_TRUE(readReplayFile(files[0], replay, error)) << error;
        if (sig == SIGKILL) {
            EXPECT_EQ(killed.signal, SIGKILL) << killed.describe();
            EXPECT_FALSE(replay.complete);
        } else {
            ASSERT_TRUE(killed.exitedNormally) << killed.describe();
            EXPECT_EQ(killed.exitCode, 0) << killed.describe();
            EXPECT_TRUE(replay.complete);
            EXPECT_EQ(replay.outcome, MatchOutcome::Closed);
        }

        e2e::GameRun watched = watch(files[0]);
        ASSERT_TRUE(watched.exitedNormally) << watched.describe();
        EXPECT_EQ(watched.exitCode, 0) << watched.describe();
        EXPECT_NE(watched.out.find(sig == SIGKILL ? "an incomplete recording" : "closed, as recorded"),
                  std::string::npos)
            << watched.describe();
        const std::vector<std::string> shown = readLines(watched.path("frames.log"));
        EXPECT_GT(shown.size(), 1000u) << "minutes of the match";
        EXPECT_LT(shown.size(), allFrames.size() - 1000u);
        EXPECT_TRUE(isPrefix(shown, allFrames)) << "the frames of the match as it was played";
        removeUnlessKept(records);
    }
    removeUnlessKept(fullRecords);
}

// A disk that fills up during the match (here a limit on the size of the
// game's files, put on once the match runs and taken off again once the
// game has said so): the game plays on, tells after the match in a message
// box and on the console that the replay could not be saved, and the frames
// written before stay readable.
TEST(Replay, ADiskThatFillsUpIsToldAndTheMatchSoFarStaysReadable) {
    const std::string records = e2e::makeTempDir("brummelikasto-records");
    Script s = toMainMenu();
    const uint64_t start = intoMatch(s, menuReadyAt);
    playAtRandom(s, start, start + 150000, 12);
    pauseAndLeave(s, start + 151000);
    // The box waits for a key; virtual time leaves the test a while to see
    // the console line and lift the limit before the shot.
    s.shot(start + 300000, "box.png");
    s.press(start + 301000, "ENTER");
    s.shot(start + 304000, "menu.png");
    s.quit(start + 304100);
    e2e::RunOptions options = withArgs({"--record", records});
    enum { Before, Limited, Lifted } stage = Before;
    options.duringRun = [&](pid_t pid) {
        const rlim_t none = RLIM_INFINITY;
        if (stage == Before && replaySize(records) > 600) {
            const struct rlimit limit = {static_cast<rlim_t>(replaySize(records) + 100), none};
            ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
            stage = Limited;
        } else if (stage == Limited && e2e::readTextFile("/proc/" + std::to_string(pid) + "/fd/2").find("cannot save") !=
                                           std::string::npos) {
            const struct rlimit limit = {none, none};
            ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
            stage = Lifted;
        }
    };
    e2e::GameRun run = e2e::runScript(s, options);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0) << run.describe();
    ASSERT_EQ(stage, Lifted) << run.describe();
    EXPECT_NE(run.err.find("cannot save the replay: "), std::string::npos) << run.describe();
    EXPECT_NE(run.err.find("File too large (the match up to then stays readable)"), std::string::npos)
        << run.describe();
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.describe();

    const Shot box = run.shot("box.png");
    ASSERT_TRUE(box.ok) << run.describe();
    const std::string_view lines[3] = {"UUSINNAN TALLENNUS KESKEYTYI:"_cp437, "LEVY ON TÄYNNÄ."_cp437,
                                       "OTTELUN ALKU ON TALLESSA."_cp437};
    // Where the box puts its lines: 10 in from its left, which is half its
    // width (the first line's and 20) left of the middle.
    const int left = 160 - roundHalfEven((messageBoxLineWidth(lines[0]) + 20) / 2.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(e2e::textWithShadowAt(box, left + 10, 100 - 20 + 4 + 12 * k, lines[k], 8, 15)) << lines[k];
    EXPECT_TRUE(run.shot("menu.png").ok) << "the game went on to the main menu";

    const std::vector<std::string> files = replayFiles(records);
    ASSERT_EQ(files.size(), 1u);
    Replay replay;
    std::string error;
    ASSERT_TRUE(readReplayFile(files[0], replay, error)) << error;
    EXPECT_FALSE(replay.complete);
    // How much was written before the disk filled depends on how soon the
    // limit came; at least the first second always is.
    EXPECT_GE(replay.frames.size(), 60u);
    e2e::GameRun watched = watch(files[0]);
    EXPECT_EQ(watched.exitCode, 0) << watched.describe();
    EXPECT_NE(watched.out.find("an incomplete recording"), std::string::npos) << watched.describe();
    removeUnlessKept(records);
}

}  // namespace

// Comparing two replays field for field, for the tests of recording and
// reading replay files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "match/replay.h"

// The bytes of a file the test wrote.
inline std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream-buffer iterators read characters unformatted, so whitespace bytes survive, and binary
    // mode keeps line ends unconverted. A file that cannot be opened gives an empty vector rather
    // than an error.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every field a replay file holds.
inline void expectSameReplay(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.arena, b.arena);
    // The per-player arrays are compared at 1 and 2; index 0 is not looked at.
    EXPECT_EQ(a.paddle[1], b.paddle[1]);
    EXPECT_EQ(a.paddle[2], b.paddle[2]);
    EXPECT_EQ(a.options.showShadows, b.options.showShadows);
    EXPECT_EQ(a.options.goalKick, b.options.goalKick);
    EXPECT_EQ(a.options.showClock, b.options.showClock);
    EXPECT_EQ(a.options.showReferee, b.options.showReferee);
    EXPECT_EQ(a.options.showPaddles, b.options.showPaddles);
    EXPECT_EQ(a.name[1], b.name[1]);
    EXPECT_EQ(a.name[2], b.name[2]);
    EXPECT_EQ(a.fps, b.fps);
    EXPECT_EQ(a.lastSecond, b.lastSecond);
    EXPECT_EQ(a.paddleFrictionCount, b.paddleFrictionCount);
    EXPECT_EQ(a.ballRollCount, b.ballRollCount);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(a.catchHeld[p], b.catchHeld[p]) << p;
        EXPECT_EQ(a.carrying[p], b.carrying[p]) << p;
    }
    EXPECT_EQ(a.flickerPosition, b.flickerPosition);
    // Comparing inside the macro makes a mismatch print two truth values and the label instead of
    // dumping both frame lists.
    EXPECT_EQ(a.frames == b.frames, true) << "the frames";
    EXPECT_EQ(a.seeds, b.seeds);
    // The loop below indexes both lists by the size of a, so differing sizes must stop here.
    // ASSERT leaves this helper alone; the calling test carries on.
    ASSERT_EQ(a.randomStates.size(), b.randomStates.size());
    for (std::size_t i = 0; i < a.randomStates.size(); ++i) {
        EXPECT_EQ(a.randomStates[i].frame, b.randomStates[i].frame);
        EXPECT_EQ(a.randomStates[i].state, b.randomStates[i].state);
    }
    EXPECT_EQ(a.complete, b.complete);
    EXPECT_EQ(a.outcome, b.outcome);
    EXPECT_EQ(a.score[1], b.score[1]);
    EXPECT_EQ(a.score[2], b.score[2]);
}


// The set-up shared by the tests of the match rules: a fresh match on arena 1
// with paddle 1 for both players, the clock standing still (the time of day
// stays on second 0), the ball resting at the centre and both frame counters
// at 0, so that the next frame neither slows a paddle nor the ball (no arena
// has a period below 2).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "common/shared_state.h"
#include "display/keyboard.h"
#include "match/match_state.h"
#include "match/tables.h"
#include "platform/headless.h"

inline constexpr uint32_t noonMs = 12u * 3600u * 1000u;

inline void releaseAllKeys() {
    for (auto& key : keyState) key.store(0);
}

inline void holdKeys(std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes) keyState[code].store(1);
}

class MatchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset(noonMs);
        resetMatchStateForProgramStart();
        options = Options{};
        releaseAllKeys();
        chosenArena = 1;
        chosenPaddle[1] = chosenPaddle[2] = 1;
        resetMatch();
        kickOff();
        match.ball.vx = match.ball.vy = 0;
    }
    void TearDown() override { releaseAllKeys(); }

    static void placeBall(int x, int y, int vx, int vy, int size = 5) {
        match.ball.x = static_cast<int16_t>(x);
        match.ball.y = static_cast<int16_t>(y);
        match.ball.vx = static_cast<int16_t>(vx);
        match.ball.vy = static_cast<int16_t>(vy);
        match.ball.width = match.ball.height = static_cast<uint8_t>(size);
        match.ball.heightLevel = static_cast<int16_t>(size - 4);
    }
    static void placePaddle(int player, int x, int y, int vx = 0, int vy = 0) {
        PaddleState& p = match.paddle[player];
        p.x = static_cast<int16_t>(x);
        p.y = static_cast<int16_t>(y);
        p.vx = static_cast<int16_t>(vx);
        p.vy = static_cast<int16_t>(vy);
    }
};

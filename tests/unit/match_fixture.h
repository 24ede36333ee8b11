// The set-up shared by the tests of the match rules: a fresh match world on
// arena 1 with paddle 1 for both players, kicked off from the seed of noon,
// the clock standing still (every frame sees second 0), the ball resting at
// the centre and both frame counters at 0, so that the next frame neither
// slows a paddle nor the ball (no arena has a period below 2). The frame
// input holds no action until a test holds one; it stays from frame to frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "rules/match_state.h"
#include "rules/tables.h"

inline constexpr uint32_t noonMs = 12u * 3600u * 1000u;

class MatchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        world = programStartWorld();
        input = FrameInput{};
        input.kickOffSeed = noonMs;
        startMatch(world, noonMs);
        match.ball.vx = match.ball.vy = 0;
    }

    // One frame of the rules with the input as it stands.
    FrameResult runFrame() { return matchFrame(world, input).result; }

    void hold(int player, uint8_t actions) { input.actions[player] = static_cast<uint8_t>(input.actions[player] | actions); }
    void release(int player, uint8_t actions) {
        input.actions[player] = static_cast<uint8_t>(input.actions[player] & ~actions);
    }
    // The second of the time of day the clock step sees from now on.
    void setSecond(int second) { input.second = static_cast<uint8_t>(second); }

    void placeBall(int x, int y, int vx, int vy, int size = 5) {
        match.ball.x = static_cast<int16_t>(x);
        match.ball.y = static_cast<int16_t>(y);
        match.ball.vx = static_cast<int16_t>(vx);
        match.ball.vy = static_cast<int16_t>(vy);
        match.ball.width = match.ball.height = static_cast<uint8_t>(size);
        match.ball.heightLevel = static_cast<int16_t>(size - 4);
    }
    void placePaddle(int player, int x, int y, int vx = 0, int vy = 0) {
        PaddleState& p = match.paddle[player];
        p.x = static_cast<int16_t>(x);
        p.y = static_cast<int16_t>(y);
        p.vx = static_cast<int16_t>(vx);
        p.vy = static_cast<int16_t>(vy);
    }

    MatchWorld world{};
    FrameInput input;
    MatchState& match = world.state;
};

// Paddle meets ball: contact boxes, catching, carrying, the bounce off the
// face, tackle kicks and the shot impulse, all driven through whole frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/random.h"
#include "rules/match_state.h"
#include "rules/tables.h"

#include "match_fixture.h"

namespace {

class MatchContact : public MatchFixture {
protected:
    // Seeds the match's generator with the first seed for which `draws`,
    // making the same draws as the coming frame, returns true.
    template <class Draws>
    void seedWhere(Draws draws) {
        for (uint32_t seed = 1; seed < 1000000; ++seed) {
            Random trial;
            seedRandom(trial, seed);
            if (draws(trial)) {
                seedRandom(world.random, seed);
                return;
            }
        }
        ADD_FAILURE() << "no seed found";
    }

    // The coming frame draws the catch order and the contact order as asked
    // (-1: either), and none of its `contacts` shots is scattered.
    void seedFrame(int catchOrder, int contactOrder, int contacts) {
        const uint32_t chances = 2u * arenaStats(world.setup.arena).shotAccuracy;
        seedWhere([&](Random& r) {
            const auto catchDraw = static_cast<int>(randomBelow(r, 2));
            const auto contactDraw = static_cast<int>(randomBelow(r, 2));
            if (catchOrder >= 0 && catchDraw != catchOrder) return false;
            if (contactOrder >= 0 && contactDraw != contactOrder) return false;
            for (int i = 0; i < contacts; ++i)
                if (randomBelow(r, chances) == 1) return false;
            return true;
        });
    }
};

// --- Contact boxes --------------------------------------------------------

struct BoxCase {
    int player, ballX, ballY, size;
    bool inside;
};

TEST_F(MatchContact, ContactBoxesAreAsymmetric) {
    // Paddle 1 at (145, 39), paddle 2 at (145, 352).
    const BoxCase cases[] = {
        {1, 142, 47, 5, true},   {1, 141, 47, 5, false},  {1, 142, 48, 5, false}, {1, 142, 35, 5, true},
        {1, 142, 34, 5, false},  {1, 182, 47, 5, true},   {1, 183, 47, 5, false}, {1, 187, 39, 10, true},
        {1, 188, 39, 10, false}, {1, 150, 35, 10, true},  {1, 150, 34, 10, false}, {1, 150, 47, 10, true},
        {1, 150, 48, 10, false},
        {2, 150, 347, 5, true},  {2, 150, 346, 5, false}, {2, 150, 361, 5, true}, {2, 150, 362, 5, false},
        {2, 142, 352, 5, true},  {2, 141, 352, 5, false}, {2, 182, 352, 5, true}, {2, 183, 352, 5, false},
        {2, 150, 342, 10, true}, {2, 150, 341, 10, false}, {2, 150, 361, 10, true}, {2, 150, 362, 10, false},
        {2, 187, 360, 10, true}, {2, 188, 360, 10, false},
    };
    for (const BoxCase& c : cases) {
        placeBall(c.ballX, c.ballY, 0, 0, c.size);
        EXPECT_EQ(ballInContactBox(match, c.player), c.inside)
            << "player " << c.player << " ball " << c.ballX << "," << c.ballY << " size " << c.size;
    }
}

// --- Catching -------------------------------------------------------------

struct CatchCase {
    int player;
    int ballX, ballY, vx, vy;
    bool caught;
    int expectX, expectY, expectVx, expectVy;
};

TEST_F(MatchContact, ABallIsCaughtWhereTheFramesMovementLeavesIt) {
    // Paddle 1 at (50, 100), paddle 2 at (50, 300), both still.
    const CatchCase cases[] = {
        {1, 60, 120, 3, -12, true, 65, 108, 0, 0},    // ends on the box's lower edge: stopped dead
        {1, 60, 120, 0, -24, true, 65, 108, 0, 0},    // ends on its upper edge
        {1, 60, 120, 0, -11, false, 60, 109, 0, -11},
        {1, 60, 120, 0, -30, false, 60, 90, 0, -30},  // crossed the whole box in one frame
        {2, 60, 280, 3, 15, true, 65, 295, 2, 14},    // paddle 2 takes one unit off
        {2, 60, 280, 0, 29, true, 65, 295, 0, 28},
        {2, 60, 280, 0, 14, false, 60, 294, 0, 14},
        {2, 60, 280, 0, 30, false, 60, 310, 0, 30},
    };
    for (const CatchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " v " << c.vx << "," << c.vy);
        SetUp();
        placePaddle(1, 50, 100);
        placePaddle(2, 50, 300);
        placeBall(c.ballX, c.ballY, c.vx, c.vy);
        hold(c.player, action::grab);
        runFrame();
        const PaddleState& p = match.paddle[c.player];
        EXPECT_EQ(p.catchHeld, 1);
        EXPECT_EQ(p.carrying, c.caught ? 1 : 0);
        EXPECT_EQ(match.ball.x, c.expectX);
        EXPECT_EQ(match.ball.y, c.expectY);
        EXPECT_EQ(match.ball.vx, c.expectVx);
        EXPECT_EQ(match.ball.vy, c.expectVy);
    }
}

TEST_F(MatchContact, PaddleTwoSlowsAHeldBallOneUnitPerFrame) {
    hold(2, action::grab);
    placeBall(150, 345, -2, 4);
    runFrame();
    EXPECT_EQ(match.paddle[2].carrying, 1);
    EXPECT_EQ(match.ball.vx, -1);
    EXPECT_EQ(match.ball.vy, 3);
    EXPECT_EQ(match.ball.x, 160);
    EXPECT_EQ(match.ball.y, 347);
    int previous = match.ball.vy;
    for (int frame = 0; frame < 6; ++frame) {
        runFrame();
        EXPECT_EQ(match.ball.x, 160);
        EXPECT_EQ(match.ball.y, 347);
        EXPECT_LE(match.ball.vy, std::max(previous - 1, 0));
        EXPECT_GE(match.ball.vy, 0);
        previous = match.ball.vy;
    }
    EXPECT_EQ(match.ball.vx, 0);
    EXPECT_EQ(match.ball.vy, 0);
    EXPECT_EQ(match.paddle[2].carrying, 1);
}

struct DoubleCatchCase {
    int paddle1Y, paddle2Y, ballY;
    int catchOrder;  // 0: paddle 1 first
    int expectBallY;
    int carrying1, carrying2;
};

TEST_F(MatchContact, WhenBothCatchTheSecondCatchNeedsTheFirstsHoldPoint) {
    const DoubleCatchCase cases[] = {
        {100, 112, 108, 0, 107, 1, 1},
        {100, 112, 108, 1, 108, 1, 1},
        {100, 99, 100, 0, 94, 1, 1},
        {100, 99, 100, 1, 94, 0, 1},  // paddle 2's hold point lies above paddle 1's box
    };
    for (const DoubleCatchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paddle1Y << " " << c.paddle2Y << " order " << c.catchOrder);
        SetUp();
        placePaddle(1, 145, c.paddle1Y);
        placePaddle(2, 145, c.paddle2Y);
        placeBall(160, c.ballY, 0, 0);
        hold(1, action::grab);
        hold(2, action::grab);
        seedFrame(c.catchOrder, -1, 0);
        runFrame();
        EXPECT_EQ(match.ball.x, 160);
        EXPECT_EQ(match.ball.y, c.expectBallY);
        EXPECT_EQ(match.paddle[1].carrying, c.carrying1);
        EXPECT_EQ(match.paddle[2].carrying, c.carrying2);
        EXPECT_EQ(match.paddle[1].catchHeld, 1);
        EXPECT_EQ(match.paddle[2].catchHeld, 1);
    }
}

TEST_F(MatchContact, ACatchDuringTheGoalSlowDownBringsTheKickOffAtOnce) {
    match.goalScored = 1;
    placePaddle(1, 145, 100);
    placeBall(161, 109, 2, -2);
    hold(1, action::grab);
    EXPECT_EQ(runFrame(), FrameResult::Play);
    EXPECT_EQ(match.ball.vx, 0);
    EXPECT_EQ(match.ball.vy, 0);
    EXPECT_EQ(runFrame(), FrameResult::Restart);
}

// --- Carrying and the release shot ----------------------------------------

TEST_F(MatchContact, PaddleOneCarriesForwardAndThrowsOnRelease) {
    placePaddle(1, 145, 100);
    placeBall(160, 108, 0, 0);
    hold(1, action::grab | action::down);
    for (int frame = 0; frame < 10; ++frame) {
        runFrame();
        const PaddleState& p = match.paddle[1];
        ASSERT_EQ(p.carrying, 1) << frame;
        ASSERT_EQ(match.ball.x, p.x + 15) << frame;
        ASSERT_EQ(match.ball.y, p.y + 8) << frame;
        ASSERT_EQ(match.ball.vx, 0);
        ASSERT_EQ(match.ball.vy, 0);
        // Carry speed 4, plus the gain of 1 from the held direction.
        ASSERT_LE(p.vy, 5);
    }
    EXPECT_EQ(match.paddle[1].vy, 5);

    release(1, action::grab);
    seedFrame(-1, -1, 1);
    const int before = match.paddle[1].y;
    runFrame();
    const int moved = match.paddle[1].y - before;
    EXPECT_GE(moved, 4);
    EXPECT_EQ(match.paddle[1].carrying, 0);
    EXPECT_EQ(match.paddle[1].catchHeld, 0);
    // Shot speed 4: the impulse equals the paddle's speed.
    EXPECT_EQ(match.ball.vy, moved);
    EXPECT_EQ(match.ball.vx, 0);
    // Without the ball the cap is the paddle's speed again.
    EXPECT_EQ(match.paddle[1].vy, 6);
}

TEST_F(MatchContact, PaddleTwoCarriesUpfieldAndThrowsOnRelease) {
    placePaddle(2, 145, 300);
    placeBall(160, 295, 0, 0);
    hold(2, action::grab | action::up);
    for (int frame = 0; frame < 10; ++frame) {
        runFrame();
        const PaddleState& p = match.paddle[2];
        ASSERT_EQ(p.carrying, 1) << frame;
        ASSERT_EQ(match.ball.x, p.x + 15) << frame;
        ASSERT_EQ(match.ball.y, p.y - 5) << frame;
    }
    release(2, action::grab);
    seedFrame(-1, -1, 1);
    const int before = match.paddle[2].y;
    runFrame();
    const int moved = match.paddle[2].y - before;
    EXPECT_LE(moved, -4);
    EXPECT_EQ(match.ball.vy, moved);
    EXPECT_EQ(match.paddle[2].carrying, 0);
}

TEST_F(MatchContact, ACarriedBallFollowsSidewaysMotion) {
    placePaddle(1, 100, 100);
    placeBall(115, 108, 0, 0);
    hold(1, action::grab | action::right);
    for (int frame = 0; frame < 12; ++frame) {
        runFrame();
        ASSERT_EQ(match.ball.x, match.paddle[1].x + 15) << frame;
        ASSERT_EQ(match.ball.y, 108) << frame;
    }
    EXPECT_GT(match.paddle[1].x, 130);
}

TEST_F(MatchContact, BackingAwayLeavesTheBallButKeepsCarryingUntilRelease) {
    placePaddle(1, 145, 100);
    placeBall(160, 108, 0, 0);
    hold(1, action::grab | action::up);
    runFrame();
    ASSERT_EQ(match.paddle[1].carrying, 1);
    runFrame();  // one row up: the ball is no longer in the box
    EXPECT_EQ(match.paddle[1].y, 99);
    EXPECT_EQ(match.ball.y, 108);
    EXPECT_EQ(match.paddle[1].carrying, 1);
    // Still carrying: the carry speed caps the paddle.
    for (int frame = 0; frame < 8; ++frame) runFrame();
    EXPECT_GE(match.paddle[1].vy, -5);
    // Coming back with the catch still held catches the ball again.
    release(1, action::up);
    hold(1, action::down);
    bool caughtAgain = false;
    for (int frame = 0; frame < 40 && !caughtAgain; ++frame) {
        runFrame();
        caughtAgain = match.ball.y == match.paddle[1].y + 8 && match.ball.x == 160;
    }
    EXPECT_TRUE(caughtAgain);
}

// --- Bounce off the face and the shot impulse -------------------------------

struct FaceCase {
    int player;
    int paddleVx, paddleVy;
    int ballX, ballY, vx, vy, size;
    int expectY, expectVx, expectVy;
};

TEST_F(MatchContact, OnlyABallMovingTowardTheFaceIsTurned) {
    // Paddle 1 at (50, 100), paddle 2 at (50, 300); shot speed 4 gives an
    // impulse equal to the paddle's speed.
    const FaceCase cases[] = {
        {1, 0, 0, 55, 111, 0, -6, 5, 108, 0, 6},   // moving up into paddle 1: turned, put below it
        {1, 0, 0, 55, 99, 0, 3, 5, 102, 0, 3},     // moving away: untouched
        {1, 0, 0, 55, 105, 2, 0, 5, 105, 2, 0},    // sideways: untouched
        {1, 0, 3, 55, 111, 0, -6, 5, 111, 0, 9},   // turned, then the impulse on top
        {1, 2, 0, 55, 99, 0, 3, 5, 102, 2, 3},     // not turned, still pushed
        {2, 0, 0, 55, 288, 0, 8, 5, 295, 0, -8},   // moving down into paddle 2: put above it
        {2, 0, 0, 55, 308, 0, -3, 5, 305, 0, -3},
        {2, 0, 0, 55, 284, 0, 8, 10, 290, 0, -8},  // a bigger ball is put higher
        {2, -3, -2, 55, 288, 0, 8, 5, 293, -3, -10},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " ball " << c.ballX << "," << c.ballY
                                        << " v " << c.vx << "," << c.vy);
        SetUp();
        placePaddle(1, 50, 100);
        placePaddle(2, 50, 300);
        placePaddle(c.player, 50, c.player == 1 ? 100 : 300, c.paddleVx, c.paddleVy);
        placeBall(c.ballX, c.ballY, c.vx, c.vy, c.size);
        seedFrame(-1, -1, 1);
        runFrame();
        EXPECT_EQ(match.ball.y, c.expectY);
        EXPECT_EQ(match.ball.vx, c.expectVx);
        EXPECT_EQ(match.ball.vy, c.expectVy);
    }
}

struct ImpulseRow {
    int shotSpeed;
    int paddle;         // a paddle with that shot speed
    int impulse[6];     // for paddle speeds 1, 2, 3, 4, 5, -5
};

TEST_F(MatchContact, ShotImpulseIsTheNearestIntegerToSpeedTimesKOverThree) {
    const ImpulseRow rows[] = {
        {2, 2, {0, 1, 1, 1, 2, -2}},   {3, 4, {1, 1, 2, 3, 3, -3}},   {4, 1, {1, 2, 3, 4, 5, -5}},
        {5, 9, {1, 3, 4, 5, 7, -7}},   {6, 5, {2, 3, 5, 7, 8, -8}},   {7, 3, {2, 4, 6, 8, 10, -10}},
        {8, 10, {2, 5, 7, 9, 12, -12}},
    };
    const int speeds[6] = {1, 2, 3, 4, 5, -5};
    for (const ImpulseRow& row : rows) {
        ASSERT_EQ(paddleStats(row.paddle).shotSpeed, row.shotSpeed);
        for (int i = 0; i < 6; ++i) {
            for (int player = 1; player <= 2; ++player) {
                SCOPED_TRACE(testing::Message() << "shot speed " << row.shotSpeed << " s " << speeds[i]
                                                << " player " << player);
                SetUp();
                world.setup.paddle[player] = static_cast<uint8_t>(row.paddle);
                placePaddle(1, 145, 100);
                placePaddle(2, 145, 300);
                // Player 1 pushes sideways, player 2 along the pitch.
                if (player == 1) {
                    placePaddle(1, 145, 100, speeds[i], 0);
                    placeBall(160, 104, 0, 0);
                } else {
                    placePaddle(2, 145, 300, 0, speeds[i]);
                    placeBall(160, 302, 0, 0);
                }
                seedFrame(-1, -1, 1);
                runFrame();
                EXPECT_EQ(player == 1 ? match.ball.vx : match.ball.vy, row.impulse[i]);
                EXPECT_EQ(player == 1 ? match.ball.vy : match.ball.vx, 0);
            }
        }
    }
}

TEST_F(MatchContact, TheImpulseComesInEveryFrameInTheBox) {
    // A paddle pushing sideways at the ball, which stays in the box.
    world.setup.paddle[1] = 2;  // shot speed 2: an impulse of 1 at speed 2
    placePaddle(1, 145, 100, 2, 0);
    placeBall(160, 104, 0, 0);
    seedFrame(-1, -1, 1);
    runFrame();
    EXPECT_EQ(match.ball.vx, 1);
    match.paddle[1].vx = 2;
    seedFrame(-1, -1, 1);
    runFrame();
    EXPECT_EQ(match.ball.vx, 2);
}

TEST_F(MatchContact, AScatteredShotAddsOffsetsOfMinusFiveToFive) {
    world.setup.arena = 4;  // shot accuracy 4: one shot in 8 is scattered
    int scattered = 0;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        Random r;
        seedRandom(r, seed);
        randomBelow(r, 2);
        randomBelow(r, 2);
        if (randomBelow(r, 8) != 1) continue;
        const int offsetX = static_cast<int>(randomBelow(r, 11)) - 5;
        const int offsetY = static_cast<int>(randomBelow(r, 11)) - 5;
        ++scattered;
        SetUp();
        world.setup.arena = 4;
        placePaddle(1, 145, 100, 3, 0);
        placeBall(160, 104, 0, 0);
        seedRandom(world.random, seed);
        runFrame();
        // Shot speed 4: the impulse equals the scattered speed.
        EXPECT_EQ(match.ball.vx, 3 + offsetX) << seed;
        EXPECT_EQ(match.ball.vy, offsetY) << seed;
    }
    EXPECT_GT(scattered, 20);
}

TEST_F(MatchContact, BothPaddlesTouchInTheDrawnOrderAndTheSecondHasTheLastWord) {
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        SetUp();
        placePaddle(1, 145, 100);
        placePaddle(2, 145, 104);
        placeBall(160, 109, 0, -3);
        seedFrame(-1, order, 2);
        runFrame();
        // Paddle 1 first: it turns the ball down, then paddle 2 turns it up.
        EXPECT_EQ(match.ball.y, order == 0 ? 99 : 108);
        EXPECT_EQ(match.ball.vy, order == 0 ? -3 : 3);
    }
}

// --- Tackle kicks ---------------------------------------------------------

TEST_F(MatchContact, TouchingTheBallOfACarryingOpponentKicksItLoose) {
    int lowest = 100, highest = -100;
    for (int toucher = 1; toucher <= 2; ++toucher) {
        for (uint32_t seed = 1; seed < 300; ++seed) {
            // The frame's draws: catch order, contact order, the two kicks, the scatter test.
            Random r;
            seedRandom(r, seed);
            randomBelow(r, 2);
            randomBelow(r, 2);
            const int kickY = static_cast<int>(randomBelow(r, 10)) + 1;
            const int kickX = static_cast<int>(randomBelow(r, 10)) + 1;
            if (randomBelow(r, 12) == 1) continue;
            SCOPED_TRACE(testing::Message() << "toucher " << toucher << " seed " << seed);
            SetUp();
            placePaddle(1, 145, 100);
            placePaddle(2, 145, 300);
            const int carrier = 3 - toucher;
            match.paddle[carrier].carrying = 1;
            hold(carrier, action::grab);
            if (toucher == 1) placeBall(160, 104, 0, 0);
            else placeBall(160, 302, 0, 0);
            seedRandom(world.random, seed);
            runFrame();
            const int sign = toucher == 1 ? 1 : -1;
            ASSERT_EQ(match.ball.vy, sign * kickY);
            ASSERT_EQ(match.ball.vx, sign * kickX);
            lowest = std::min({lowest, kickX, kickY});
            highest = std::max({highest, kickX, kickY});
            }
    }
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 10);
}

TEST_F(MatchContact, AnOpponentHoldingTheCatchWithoutTheBallGivesNoKick) {
    placePaddle(1, 145, 100);
    placePaddle(2, 145, 300);
    hold(2, action::grab);
    placeBall(160, 104, 0, 0);
    seedFrame(-1, -1, 1);
    runFrame();
    EXPECT_EQ(match.paddle[2].catchHeld, 1);
    EXPECT_EQ(match.paddle[2].carrying, 0);
    EXPECT_EQ(match.ball.vx, 0);
    EXPECT_EQ(match.ball.vy, 0);
}

}  // namespace

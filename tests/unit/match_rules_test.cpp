// The frame rules of a match: kick-off, clock, goal slow-down, friction,
// motion, walls and goals, height level, speed caps and acceleration, driven
// by frame inputs alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/random.h"
#include "rules/match_state.h"
#include "rules/tables.h"

#include "match_fixture.h"

namespace {

// Each test writes the fields a rule reads straight into the world, runs one or more frames and
// compares the result with numbers worked out in advance. match reads and writes the state inside
// world, so a change through either name is what the next frame sees. Tables of cases run inside
// one test body, and most of these loops call SetUp again so that a case does not inherit speeds,
// counters or flags from the one before. Where a rule must leave all other state alone, two whole
// worlds are compared byte by byte, one produced by the frame and one prepared by hand.
class MatchRules : public MatchFixture {
protected:
    // Paddles out of the ball's way, in mid-pitch.
    void paddlesAside() {
        // Column 240 is well to the right of the goal mouth, whose last column for a ball 5 wide
        // is 190, so a ball sent at either goal meets no paddle on its way.
        placePaddle(1, 240, 100);
        placePaddle(2, 240, 300);
    }
    // Folds the clock into one number, 4:59 being 299, so that a whole match can be checked by
    // subtraction instead of by handling the minute boundary.
    int clockSeconds() const { return match.minutes * 60 + match.seconds; }
};

// --- Kick-off and the start of a match ------------------------------------

TEST_F(MatchRules, KickOffSetsItsFieldsAndLeavesTheRest) {
    // The fields start with values that differ from those of a kick-off. A field that was reset
    // and a field that was left alone can then be told apart afterwards.
    match.refereeState = 3;
    match.goalScored = 1;
    match.minutes = 2;
    match.seconds = 13;
    match.score[1] = 4;
    match.score[2] = 7;
    match.paddleFrictionCount = 3;
    match.ballRollCount = 2;
    placeBall(30, 40, 3, 3, 8);
    placePaddle(1, 20, 30, 4, -4);
    placePaddle(2, 200, 300, -2, 5);
    for (int p = 1; p <= 2; ++p) match.paddle[p].catchHeld = match.paddle[p].carrying = 1;

    kickOff(world, noonMs);

    EXPECT_EQ(match.refereeState, 1);
    EXPECT_EQ(match.goalScored, 0);
    EXPECT_EQ(match.ball.x, 155);
    EXPECT_EQ(match.ball.y, 200);
    EXPECT_EQ(match.ball.heightLevel, 1);
    EXPECT_EQ(match.ball.width, 5);
    EXPECT_EQ(match.ball.height, 5);
    EXPECT_EQ(match.paddle[1].x, 145);
    EXPECT_EQ(match.paddle[1].y, 39);
    EXPECT_EQ(match.paddle[2].x, 145);
    EXPECT_EQ(match.paddle[2].y, 352);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(match.paddle[p].vx, 0);
        EXPECT_EQ(match.paddle[p].vy, 0);
        // A kick-off stops the paddles but keeps both flags as they were. Code that relies on it
        // to release a held ball would be mistaken.
        EXPECT_EQ(match.paddle[p].catchHeld, 1);
        EXPECT_EQ(match.paddle[p].carrying, 1);
    }
    EXPECT_EQ(match.minutes, 2);
    EXPECT_EQ(match.seconds, 13);
    EXPECT_EQ(match.score[1], 4);
    EXPECT_EQ(match.score[2], 7);
    EXPECT_EQ(match.paddleFrictionCount, 3);
    EXPECT_EQ(match.ballRollCount, 2);
}

TEST_F(MatchRules, KickOffReseedsFromItsSeed) {
    kickOff(world, noonMs + 4321);
    EXPECT_EQ(world.random.lastSeed, noonMs + 4321);
    const int16_t vx = match.ball.vx, vy = match.ball.vy;
    // The next draw stands for the generator's whole later sequence. The 17 extra draws then move
    // the generator on, so the second kick-off can only repeat the velocities and this number by
    // seeding afresh from its argument.
    const uint32_t next = randomBelow(world.random, 1000000);
    for (int i = 0; i < 17; ++i) randomBelow(world.random, 7);

    kickOff(world, noonMs + 4321);
    EXPECT_EQ(match.ball.vx, vx);
    EXPECT_EQ(match.ball.vy, vy);
    EXPECT_EQ(randomBelow(world.random, 1000000), next);
}

TEST_F(MatchRules, KickOffBallVelocityLiesInMinusEightToEleven) {
    // The extremes start outside the possible range, so the first velocities replace them. The
    // 3000 seeds give 6000 components over only 20 possible values, enough to meet both ends; a
    // range one too narrow fails the last two checks and one too wide fails the assertions in the
    // loop.
    int lowest = 100, highest = -100;
    for (uint32_t ms = 0; ms < 3000; ++ms) {
        kickOff(world, noonMs + ms * 7);
        for (int v : {int{match.ball.vx}, int{match.ball.vy}}) {
            ASSERT_GE(v, -8);
            ASSERT_LE(v, 11);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    EXPECT_EQ(lowest, -8);
    EXPECT_EQ(highest, 11);
}

TEST_F(MatchRules, StartMatchSetsClockAndScoresThenKicksOff) {
    match.minutes = 0;
    match.seconds = 7;
    match.score[1] = 3;
    match.score[2] = 9;
    match.lastSecond = 42;
    match.refereeState = 3;
    match.goalScored = 1;
    match.paddleFrictionCount = 5;
    match.ballRollCount = 1;
    match.paddle[1].catchHeld = match.paddle[2].carrying = 1;
    placeBall(30, 40, 3, 3, 8);
    // The copy is taken after the fields were disturbed and before the match starts. It therefore
    // holds the same leftovers, and applying the clock, the scores and a plain kick-off to it by
    // hand must lead to the same world.
    MatchWorld kickedOff = world;

    const FrameReport report = startMatch(world, 99);
    EXPECT_EQ(match.minutes, 5);
    EXPECT_EQ(match.seconds, 0);
    EXPECT_EQ(match.score[1], 0);
    EXPECT_EQ(match.score[2], 0);
    // Carried over from the match before.
    EXPECT_EQ(match.lastSecond, 42);
    EXPECT_EQ(match.paddleFrictionCount, 5);
    EXPECT_EQ(match.ballRollCount, 1);
    EXPECT_EQ(match.paddle[1].catchHeld, 1);
    EXPECT_EQ(match.paddle[2].carrying, 1);
    // Everything else is the kick-off from the given seed.
    kickedOff.state.minutes = 5;
    kickedOff.state.seconds = 0;
    kickedOff.state.score[1] = kickedOff.state.score[2] = 0;
    kickOff(kickedOff, 99);
    // memcmp also sees fields that no line here names, the random generator among them. It
    // compares padding too, which is why both worlds have to descend from the same copy.
    EXPECT_EQ(std::memcmp(&world, &kickedOff, sizeof world), 0);
    EXPECT_EQ(match.refereeState, 1);
    EXPECT_EQ(match.goalScored, 0);

    EXPECT_EQ(report.result, FrameResult::Play);
    // The count is asserted before the first event is read, since an empty report has no
    // meaningful entry there.
    ASSERT_EQ(report.eventCount, 1);
    EXPECT_EQ(report.events[0].kind, MatchEventKind::KickOff);
}

TEST_F(MatchRules, ProgramStartStateHasClearFlagsAndCounters) {
    match.lastSecond = 17;
    match.paddleFrictionCount = 3;
    match.ballRollCount = 1;
    match.paddle[1].catchHeld = match.paddle[2].carrying = 1;
    // The assignment replaces the contents of the world that match looks into, so the checks below
    // read the new state without rebinding anything.
    world = programStartWorld();
    EXPECT_EQ(match.lastSecond, 0);
    EXPECT_EQ(match.paddleFrictionCount, 0);
    EXPECT_EQ(match.ballRollCount, 0);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(match.paddle[p].catchHeld, 0);
        EXPECT_EQ(match.paddle[p].carrying, 0);
    }
}

TEST_F(MatchRules, ARandomStateInTheInputIsPutInBeforeTheFrame) {
    // Paddle 1 pushes the ball: the frame draws the orders and the scatter test.
    placePaddle(1, 145, 100, 3, 0);
    // The ball lies inside the paddle's area, which covers columns 145 to 174 and rows 100 to 107.
    // Without this contact the frame might draw no random numbers, and a wrong generator state
    // would go unnoticed.
    placeBall(160, 104, 0, 0);
    const uint64_t state = 0x0123456789ABCDEFull;
    FrameInput withState = input;
    withState.hasRandomState = 1;
    withState.randomState = state;

    // Both runs start from copies of the same untouched world. One receives the state through the
    // input and the other directly in its generator, so any difference would come from when or how
    // the input's state is applied.
    MatchWorld given = world;
    matchFrame(given, withState);
    MatchWorld putInBefore = world;
    putInBefore.random.state = state;
    matchFrame(putInBefore, input);
    EXPECT_EQ(std::memcmp(&given, &putInBefore, sizeof given), 0);

    // Without the flag the state in the input is not used.
    withState.hasRandomState = 0;
    MatchWorld ignored = world;
    matchFrame(ignored, withState);
    runFrame();
    EXPECT_EQ(std::memcmp(&ignored, &world, sizeof world), 0);
    // Guards the comparisons above: if the generator's starting state had no influence on where it
    // ends, they would hold even with the input ignored.
    EXPECT_NE(world.random.state, given.random.state);
}

// --- Clock ----------------------------------------------------------------

TEST_F(MatchRules, AWholeMatchRunsFromFourFiftyNineToTimeUp) {
    // Program start: lastSecond is 0, and the match begins on second 30.
    world = programStartWorld();
    const uint32_t startMs = noonMs + 30000;
    startMatch(world, startMs);

    int changes = 0;
    uint16_t secondBefore = match.lastSecond;
    FrameResult result = FrameResult::Play;
    int frame = 0;
    for (; frame < 2000; ++frame) {
        // Frames are 250 ms apart, so each second of the day is seen by four frames in a row and
        // only the first of them may move the clock.
        const uint32_t now = startMs + 250u * static_cast<uint32_t>(frame);
        setSecond(static_cast<int>((now / 1000) % 60));
        input.kickOffSeed = now;
        const int shownBefore = clockSeconds();
        result = runFrame();
        if (result == FrameResult::TimeUp) break;
        if ((now / 1000) % 60 != secondBefore) ++changes;
        secondBefore = static_cast<uint16_t>((now / 1000) % 60);
        // Frame 0 already counts as a change, because second 30 differs from the stored 0. It
        // shows 300 - 1 = 299, which is 4:59. The 300th change comes at frame 4 * 299 = 1196 and
        // shows 0:00, and the next new second, at frame 1200, ends the match.
        ASSERT_EQ(clockSeconds(), 300 - changes) << "frame " << frame;
        ASSERT_LE(shownBefore - clockSeconds(), 1);
        if (frame == 0) {
            EXPECT_EQ(match.minutes, 4);
            EXPECT_EQ(match.seconds, 59);
        }
    }
    ASSERT_EQ(result, FrameResult::TimeUp);
    // Four frames a second: 300 steps after the first frame, then one more.
    EXPECT_EQ(frame, 1200);
    EXPECT_EQ(changes, 300);
    // The frame before showed 0:00; the time-up frame does not take the second.
    EXPECT_EQ(match.lastSecond, 29);
}

struct ClockCase {
    int minutes, seconds;
    uint16_t lastSecond;
    int second;  // the time of day's second the frame sees
    int expectMinutes, expectSeconds;
    uint16_t expectLastSecond;
};

// The clock compares the frame's second with the stored one for inequality only. A jump from 5 to
// 10 costs one second of play just as 5 to 6 would, and 59 to 0 needs no special case.
TEST_F(MatchRules, ClockStepsOnceOnAChangeOfTheSecond) {
    const ClockCase cases[] = {
        {5, 0, 0, 0, 5, 0, 0},        // same second: nothing moves
        {5, 0, 0, 1, 4, 59, 1},       // next second
        {5, 0, 59, 0, 4, 59, 0},      // the minute of the day rolls over
        {3, 17, 5, 10, 3, 16, 10},    // ten seconds later: still one step
        {1, 0, 20, 21, 0, 59, 21},    // minute boundary
        {0, 1, 20, 21, 0, 0, 21},     // down to 0:00
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "second " << c.second << " after " << c.lastSecond);
        match.minutes = static_cast<int16_t>(c.minutes);
        match.seconds = static_cast<int16_t>(c.seconds);
        match.lastSecond = c.lastSecond;
        // State 3 is planted to show a second effect of a clock step: it puts the referee back to
        // 1. A frame within the same second leaves the 3 standing.
        match.refereeState = 3;
        setSecond(c.second);
        EXPECT_EQ(runFrame(), FrameResult::Play);
        EXPECT_EQ(match.minutes, c.expectMinutes);
        EXPECT_EQ(match.seconds, c.expectSeconds);
        EXPECT_EQ(match.lastSecond, c.expectLastSecond);
        const bool stepped = c.minutes != c.expectMinutes || c.seconds != c.expectSeconds;
        EXPECT_EQ(match.refereeState, stepped ? 1 : 3);
    }
}

// At 0:00 a new second finishes the match before anything else happens. The ball and the paddle
// have speed but stay where they are, the friction counter does not advance, and the new second is
// not stored.
TEST_F(MatchRules, TimeUpEndsTheFrameAtOnce) {
    match.minutes = 0;
    match.seconds = 0;
    match.lastSecond = 0;
    placeBall(155, 200, 4, 0);
    placePaddle(1, 145, 100, 3, 0);
    setSecond(1);
    EXPECT_EQ(runFrame(), FrameResult::TimeUp);
    EXPECT_EQ(match.ball.x, 155);
    EXPECT_EQ(match.paddle[1].x, 145);
    EXPECT_EQ(match.lastSecond, 0);
    EXPECT_EQ(match.paddleFrictionCount, 0);
}

// startMatch does not touch lastSecond, so what the first frame shows depends on the second in
// which the previous match stopped. With 29 stored, a first frame in second 29 still shows 5:00,
// while any other second would go straight to 4:59.
TEST_F(MatchRules, LastSecondCarriesOverToTheNextMatch) {
    setSecond(29);
    runFrame();
    ASSERT_EQ(match.lastSecond, 29);
    // A new match started within the same second shows 5:00 at first.
    startMatch(world, noonMs + 29000);
    runFrame();
    EXPECT_EQ(match.minutes, 5);
    EXPECT_EQ(match.seconds, 0);
    setSecond(30);
    runFrame();
    EXPECT_EQ(match.minutes, 4);
    EXPECT_EQ(match.seconds, 59);
}

// --- Walls and goals ------------------------------------------------------

TEST(WallBounce, ReversesAndDividesRoundingHalfToEven) {
    struct Case {
        int v, divisor, expected;
    };
    // The result is the negated quotient, with exact halves going to the even neighbour. 5 / 2 =
    // 2.5 becomes 2 and gives -2, while 3 / 2 = 1.5 also becomes 2 and gives -2; 4 / 8 = 0.5
    // becomes 0, so a slow ball can stop dead at a wall. Rounding halves away from zero would turn
    // the first into -3.
    const Case cases[] = {
        {5, 2, -2}, {3, 2, -2},  {1, 2, 0},    {-7, 2, 4},  {6, 1, -6},   {-13, 1, 13}, {4, 8, 0},
        {12, 8, -2}, {20, 8, -2}, {-12, 8, 2}, {7, 7, -1},  {3, 7, 0},    {11, 7, -2},  {2, 4, 0},
        {6, 4, -2},  {10, 4, -2}, {14, 4, -4}, {0, 3, 0},   {9, 6, -2},   {15, 6, -2},  {5, 5, -1},
        {-32768, 1, -32768},  // 32768 does not fit: the 16-bit value wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(bounceVelocity(static_cast<int16_t>(c.v), c.divisor), c.expected) << c.v << " / " << c.divisor;
}

enum class Wall { Left, Right, Top, Bottom };

struct BounceCase {
    int arena;
    int speed;     // toward the wall
    int expected;  // away from the wall, as a positive speed
};

// The divisor is 9 minus the arena's wall bounce, so a bounce of 8 returns the full speed and one
// of 1 an eighth of it. In arena 2 a speed of 10 gives 10 / 4 = 2.5, rounded to 2, and 14 gives
// 3.5, rounded to 4.
TEST_F(MatchRules, BallBouncesOffEveryWallWithTheArenasDivisor) {
    // Wall bounce 2, 5, 8, 1: divisors 7, 4, 1, 8.
    const BounceCase cases[] = {
        {1, 7, 1},  {1, 3, 0},  {1, 11, 2}, {1, 4, 1},  {2, 2, 0},  {2, 6, 2},  {2, 10, 2}, {2, 5, 1},
        {2, 14, 4}, {3, 6, 6},  {3, 13, 13}, {3, 1, 1}, {4, 4, 0},  {4, 12, 2}, {4, 20, 2}, {4, 13, 2},
    };
    for (const BounceCase& c : cases) {
        for (Wall wall : {Wall::Left, Wall::Right, Wall::Top, Wall::Bottom}) {
            SCOPED_TRACE(testing::Message() << "arena " << c.arena << " speed " << c.speed << " wall "
                                            << static_cast<int>(wall));
            // gtest calls SetUp once per test. Calling it here keeps the velocity, ball size and
            // counters left by one bounce out of the next.
            SetUp();
            world.setup.arena = static_cast<uint8_t>(c.arena);
            switch (wall) {
                // The ball starts exactly on its limit, so even a speed of 1 takes it past the
                // wall and it has to be put back. Column 60, used for the end walls, lies outside
                // the goal mouth, so those hits are bounces and not goals.
                case Wall::Left: placeBall(19, 200, -c.speed, 0); break;
                case Wall::Right: placeBall(295, 200, c.speed, 0); break;
                case Wall::Top: placeBall(60, 22, 0, -c.speed); break;
                case Wall::Bottom: placeBall(60, 372, 0, c.speed); break;
            }
            EXPECT_EQ(runFrame(), FrameResult::Play);
            switch (wall) {
                case Wall::Left:
                    EXPECT_EQ(match.ball.x, 19);
                    EXPECT_EQ(match.ball.vx, c.expected);
                    break;
                case Wall::Right:
                    EXPECT_EQ(match.ball.x, 295);
                    EXPECT_EQ(match.ball.vx, -c.expected);
                    break;
                case Wall::Top:
                    EXPECT_EQ(match.ball.y, 22);
                    EXPECT_EQ(match.ball.vy, c.expected);
                    break;
                case Wall::Bottom:
                    EXPECT_EQ(match.ball.y, 372);
                    EXPECT_EQ(match.ball.vy, -c.expected);
                    break;
            }
            // Hitting an end wall outside the goal sets the referee to 2, while the side walls
            // leave him at 1.
            const bool endWall = wall == Wall::Top || wall == Wall::Bottom;
            EXPECT_EQ(match.refereeState, endWall ? 2 : 1);
            EXPECT_EQ(match.goalScored, 0);
        }
    }
}

// The limits apply to the ball's far edges, 300 across and 377 down: 300 - 10 = 290 and 377 - 10 =
// 367, against 295 and 372 for a ball 5 wide. Here 288 + 6 = 294 and 365 + 6 = 371 are both pulled
// back.
TEST_F(MatchRules, BallLimitsFollowItsSize) {
    // A ball 10 wide stops at column 290 and row 367.
    placeBall(288, 365, 6, 6, 10);
    runFrame();
    EXPECT_EQ(match.ball.x, 290);
    EXPECT_EQ(match.ball.y, 367);
}

struct GoalCase {
    int x, y, vx, vy, size;
    int goalsFor1, goalsFor2;
};

// The test is made on the position after the move and uses the ball's whole width: its left edge
// must be at least 125 and its left edge plus width at most 195. That admits 190 for a width of 5
// but only 185 for 10. At the top the row must be 36 or less. At the bottom row plus height must
// reach 362, so 357 + 5 and 352 + 10 both count.
TEST_F(MatchRules, GoalMouthsAreInclusiveAtBothEnds) {
    const GoalCase cases[] = {
        // Top goal (player 1's): counts for player 2.
        {125, 40, 0, -4, 5, 0, 1},
        {190, 40, 0, -4, 5, 0, 1},
        {124, 40, 0, -4, 5, 0, 0},
        {191, 40, 0, -4, 5, 0, 0},
        {150, 41, 0, -4, 5, 0, 0},  // row 37 is not in
        {185, 40, 0, -4, 10, 0, 1},
        {186, 40, 0, -4, 10, 0, 0},
        {110, 30, 16, 0, 5, 0, 1},  // sideways from the end zone into the goal
        {150, 25, 0, -8, 5, 0, 1},  // past the line to the end wall
        // Bottom goal (player 2's): counts for player 1.
        {125, 353, 0, 4, 5, 1, 0},
        {190, 353, 0, 4, 5, 1, 0},
        {124, 353, 0, 4, 5, 0, 0},
        {191, 353, 0, 4, 5, 0, 0},
        {150, 352, 0, 4, 5, 0, 0},  // row 356 is not in
        {150, 348, 0, 4, 10, 1, 0},  // row 352 is in for a ball 10 high
        {150, 347, 0, 4, 10, 0, 0},
        {205, 370, -16, 0, 5, 1, 0},  // sideways into the bottom goal
    };
    for (const GoalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
        SetUp();
        // SetUp has just put the paddles back, so they have to be moved out of the way again for
        // each case.
        paddlesAside();
        placeBall(c.x, c.y, c.vx, c.vy, c.size);
        EXPECT_EQ(runFrame(), FrameResult::Play);
        EXPECT_EQ(match.score[1], c.goalsFor1);
        EXPECT_EQ(match.score[2], c.goalsFor2);
        EXPECT_EQ(match.goalScored, c.goalsFor1 + c.goalsFor2 > 0 ? 1 : 0);
    }
}

TEST_F(MatchRules, NoSecondGoalDuringTheSlowDown) {
    paddlesAside();
    match.goalScored = 1;
    match.score[2] = 1;
    // The slow-down takes one unit off the speed before the ball moves, so -5 becomes -4 and the
    // ball lands on row 36, not 35. That row is inside the goal mouth, and only goalScored being
    // set already keeps the score from rising.
    placeBall(150, 40, 0, -5);
    runFrame();
    EXPECT_EQ(match.ball.y, 36);
    EXPECT_EQ(match.score[1], 0);
    EXPECT_EQ(match.score[2], 1);
}

TEST_F(MatchRules, ScoresStopAt255) {
    paddlesAside();
    // At the cap the score stays put instead of wrapping to 0, yet the goal still sets goalScored,
    // so the slow-down and the kick-off follow as usual.
    match.score[2] = 255;
    placeBall(150, 40, 0, -4);
    runFrame();
    EXPECT_EQ(match.score[2], 255);
    EXPECT_EQ(match.goalScored, 1);
}

struct SlowDownCase {
    int vx, vy;
    int framesToRestart;
};

TEST_F(MatchRules, GoalSlowDownEndsWithAKickOffOnceTheBallRests) {
    // Each component loses one unit per frame, and the frame in which both reach 0 is the one that
    // restarts, so 3,0 takes three frames and 1,1 only one. 3,-5 needs four rather than five,
    // because a fast ball also loses a unit to rolling friction on the way.
    const SlowDownCase cases[] = {{1, 1, 1}, {1, 0, 1}, {3, 0, 3}, {0, -2, 2}, {3, -5, 4}};
    for (const SlowDownCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vx << "," << c.vy);
        SetUp();
        paddlesAside();
        match.goalScored = 1;
        placeBall(155, 200, c.vx, c.vy);
        for (int frame = 1; frame < c.framesToRestart; ++frame) ASSERT_EQ(runFrame(), FrameResult::Play);
        // The frame that finds the ball at rest kicks off and does nothing more:
        // no motion, no friction, and the kick-off positions stay as they are.
        match.paddle[1].vx = 3;
        input.kickOffSeed = 4321;
        // The snapshots are taken after the paddle's speed and the seed are planted. A frame that
        // went on to move or slow anything after the kick-off would differ from the copy, which
        // received the kick-off alone.
        const MatchState before = match;
        MatchWorld kickedOff = world;
        kickOff(kickedOff, 4321);
        ASSERT_EQ(runFrame(), FrameResult::Restart);
        EXPECT_EQ(match.goalScored, 0);
        EXPECT_EQ(match.ball.x, 155);
        EXPECT_EQ(match.ball.y, 200);
        EXPECT_EQ(match.paddle[1].x, 145);
        EXPECT_EQ(match.paddle[1].y, 39);
        EXPECT_EQ(match.paddle[1].vx, 0);
        EXPECT_EQ(match.paddleFrictionCount, before.paddleFrictionCount);
        EXPECT_EQ(match.ballRollCount, before.ballRollCount);
        EXPECT_EQ(world.random.lastSeed, 4321u);
        EXPECT_EQ(std::memcmp(&world, &kickedOff, sizeof world), 0);
    }
}

// A speed of 1 makes this the restarting frame as well, and the second has changed. The clock
// reads 59 seconds afterwards, so it is stepped before the restart ends the frame.
TEST_F(MatchRules, ClockRunsOnDuringTheSlowDown) {
    match.goalScored = 1;
    placeBall(155, 200, 1, 0);
    setSecond(1);
    EXPECT_EQ(runFrame(), FrameResult::Restart);
    EXPECT_EQ(match.seconds, 59);
}

// --- Friction, rolling, height --------------------------------------------

struct FrictionCase {
    int arena;
    int startCount;
    std::vector<int> speeds;  // paddle 1's vx after each frame
};

// A counter goes up each frame, and a unit is lost when it reaches a multiple of the arena's
// slickness: 8 in arena 2, 4 in arena 1 and 2 in arena 3. Starting from 5 in arena 2, the third
// frame reaches 8 and the eleventh reaches 16, hence the drops at those two places. Negative
// speeds shrink toward zero in step with positive ones.
TEST_F(MatchRules, PaddlesLoseOneUnitPerSlicknessPeriod) {
    const FrictionCase cases[] = {
        // Slickness 8: still after the fifth decay.
        {2, 0, {5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 2,
                2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
        // The counter is never reset, so the first decay may come sooner.
        {2, 5, {5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3}},
        {1, 0, {5, 5, 5, 4, 4, 4, 4, 3}},
        {3, 1, {4, 4, 3, 3, 2, 2, 1, 1, 0}},
    };
    for (const FrictionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "arena " << c.arena << " count " << c.startCount);
        SetUp();
        world.setup.arena = static_cast<uint8_t>(c.arena);
        match.paddleFrictionCount = static_cast<uint8_t>(c.startCount);
        placePaddle(1, 100, 100, 5, 0);
        placePaddle(2, 100, 300, 0, -5);
        // The expected position adds the speed as it stands after the frame's decay. This fixes
        // the order within a frame: friction first, then motion.
        int x = 100;
        for (std::size_t frame = 0; frame < c.speeds.size(); ++frame) {
            runFrame();
            x += c.speeds[frame];
            ASSERT_EQ(match.paddle[1].vx, c.speeds[frame]) << "frame " << frame + 1;
            ASSERT_EQ(match.paddle[1].x, x) << "frame " << frame + 1;
            ASSERT_EQ(match.paddle[2].vy, -c.speeds[frame]) << "frame " << frame + 1;
        }
    }
}

struct RollingCase {
    int arena;
    int vx, vy, size;
    // An empty list means that this component is not checked.
    std::vector<int> vxAfter;
    std::vector<int> vyAfter;
};

// Above level 1 the ball loses a unit every second frame whatever the arena; at level 1 the
// arena's rolling period takes over. In arena 2 the speed falls from 9 to 3 by frame 12, then
// holds for six frames until frame 18. Both components lose their unit together, as -5,1 shows by
// turning into -4,0. The sizes given match the starting speeds, since a ball is 4 plus its level
// wide.
TEST_F(MatchRules, BallRollsOnForTheArenasPeriodOnlyWhenSlow) {
    const RollingCase cases[] = {
        // Rolling 4: every second frame while fast, every fourth at level 1.
        {1, 5, 0, 6, {5, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0}, {}},
        {1, -5, 1, 6, {-5, -4, -4, -3}, {1, 0, 0, 0}},
        {4, 3, 0, 5, {3, 2, 2, 1, 1, 0, 0}, {}},
        {3, -2, 0, 5, {-2, -2, -2, -2, -2, -2, -1, -1, -1, -1, -1, -1, -1, 0}, {}},
        {2, 0, 9, 7, {}, {9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 3, 3, 3, 3, 2}},
    };
    for (const RollingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "arena " << c.arena << " v " << c.vx << "," << c.vy);
        SetUp();
        world.setup.arena = static_cast<uint8_t>(c.arena);
        placeBall(155, 180, c.vx, c.vy, c.size);
        // The longer list sets the number of frames, because one of the two may be empty.
        const std::size_t frames = std::max(c.vxAfter.size(), c.vyAfter.size());
        for (std::size_t frame = 0; frame < frames; ++frame) {
            runFrame();
            if (frame < c.vxAfter.size()) {
                ASSERT_EQ(match.ball.vx, c.vxAfter[frame]) << "frame " << frame + 1;
            }
            if (frame < c.vyAfter.size()) {
                ASSERT_EQ(match.ball.vy, c.vyAfter[frame]) << "frame " << frame + 1;
            }
        }
    }
}

struct HeightCase {
    int vx, vy;
    int level;
};

// The cases pin both sides of each threshold: 3 and 4, 7 and 8, 10 and 11, 13 and 14, 18 and 19.
// The sign is ignored and the components are not added, so 3,-3 stays at level 1. Width and height
// follow the level within the same frame, which in turn shifts the wall and goal limits.
TEST_F(MatchRules, HeightLevelFollowsTheLargerSpeedComponent) {
    const HeightCase cases[] = {
        {0, 0, 1},   {3, -3, 1},  {-4, 1, 2},  {0, 7, 2},   {8, 0, 3},   {0, -10, 3}, {11, 2, 4},
        {-13, 0, 4}, {14, 0, 5},  {0, 18, 5},  {-19, 0, 6}, {25, -30, 6},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vx << "," << c.vy);
        SetUp();
        placeBall(155, 200, c.vx, c.vy);
        runFrame();
        EXPECT_EQ(match.ball.heightLevel, c.level);
        EXPECT_EQ(match.ball.width, 4 + c.level);
        EXPECT_EQ(match.ball.height, 4 + c.level);
    }
}

// --- Speed caps and acceleration ------------------------------------------

struct CapCase {
    int player, paddle;
    bool carrying;
    int vx, vy;
    uint8_t actions;       // held by the player
    uint8_t otherActions;  // held by the other player
    int expectVx, expectVy;
};

// The gain is added after the cap, so a driven paddle may exceed its speed: 20 is cut to 5 and a
// held right makes it 6. Opposite directions cancel, leaving the capped 5. The gains agree with a
// third of the acceleration rounded to the nearest whole: 4 gives 1, 7 gives 2 and 8 gives 3.
TEST_F(MatchRules, SpeedIsCappedBeforeTheActionsAccelerate) {
    using namespace action;
    const CapCase cases[] = {
        // Paddle 1: speed 5, carry speed 4, acceleration 4 (gain 1).
        {1, 1, false, 20, 0, right, 0, 6, 0},
        {1, 1, false, -20, 0, left, 0, -6, 0},
        {1, 1, false, 20, -20, 0, 0, 5, -5},
        {1, 1, false, 20, 0, left | right, 0, 5, 0},
        {1, 1, false, 0, 0, up | down, 0, 0, 0},
        {1, 1, true, 20, 20, right | down, 0, 5, 5},
        {1, 1, false, 0, 0, 0, left | right | up | down, 0, 0},  // the other player's actions
        // Paddle 2: speed 5, acceleration 8 (gain 3).
        {2, 2, false, 20, 0, right, 0, 8, 0},
        {2, 2, true, 0, -20, up, 0, 0, -6},
        // Paddle 6: speed 6, acceleration 7 (gain 2).
        {1, 6, false, 0, -20, up, 0, 0, -8},
        {2, 6, false, 0, 0, left | down, 0, -2, 2},
        // Acceleration 2 and 3 still give 1; 5 and 6 give 2.
        {1, 8, false, 0, 0, right, 0, 1, 0},
        {2, 4, false, 0, 0, up, 0, 0, -1},
        {1, 3, false, 0, 0, down, 0, 0, 2},
        {2, 11, false, 0, 0, right, 0, 2, 0},
        // Paddle 16: carry speed 1.
        {2, 16, true, -9, 9, 0, 0, -1, 1},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " paddle " << c.paddle << " actions "
                                        << int{c.actions} << " other " << int{c.otherActions});
        SetUp();
        world.setup.paddle[c.player] = static_cast<uint8_t>(c.paddle);
        placePaddle(1, 145, 100);
        placePaddle(2, 145, 300);
        PaddleState& p = match.paddle[c.player];
        p.vx = static_cast<int16_t>(c.vx);
        p.vy = static_cast<int16_t>(c.vy);
        const int startX = p.x, startY = p.y;
        if (c.carrying) {
            // The lower carry cap is tested with the carrying flag set and grab held as well, so
            // that the paddle is still carrying when the cap is chosen.
            p.carrying = 1;
            hold(c.player, grab);
        }
        hold(c.player, c.actions);
        // 3 - player turns 1 into 2 and 2 into 1.
        hold(3 - c.player, c.otherActions);
        EXPECT_EQ(runFrame(), FrameResult::Play);
        // The frame moved the paddle at its old speed, then capped and accelerated.
        EXPECT_EQ(p.x, startX + c.vx);
        EXPECT_EQ(p.y, startY + c.vy);
        EXPECT_EQ(p.vx, c.expectVx);
        EXPECT_EQ(p.vy, c.expectVy);
    }
}

// The position lags one frame behind the speed, because motion comes before acceleration: the
// first frame leaves the paddle at 40 with speed 2, and the second moves it to 42. From the fourth
// frame on, 8 is cut to 6 and raised to 8 again, so the steady pace is 8 and not the nominal 6.
TEST_F(MatchRules, HeldDirectionCarriesAPaddleCapPlusGainPerFrame) {
    world.setup.arena = 2;      // slickness 8: no decay in the first seven frames
    world.setup.paddle[1] = 6;  // speed 6, gain 2
    placePaddle(1, 40, 100);
    hold(1, action::right);
    const int expectVx[] = {2, 4, 6, 8, 8, 8, 8};
    const int expectX[] = {40, 42, 46, 52, 60, 68, 76};
    for (int frame = 0; frame < 7; ++frame) {
        runFrame();
        EXPECT_EQ(match.paddle[1].vx, expectVx[frame]) << frame;
        EXPECT_EQ(match.paddle[1].x, expectX[frame]) << frame;
    }
}

// --- Paddles against the walls --------------------------------------------

struct PaddleWallCase {
    int arena;
    bool goalKick;
    int player;
    int x, y, vx, vy;
    int expectX, expectY, expectVx, expectVy;
};

// With the goal kick on, paddle 1 is held at row 352 and paddle 2 at row 39; otherwise both range
// over rows 22 to 369. Columns run from 18 to 273 either way. The returned speed uses the ball's
// rounding and divisor: in arena 4 a speed of 5 gives 5 / 8, rounded to 1, but 4 gives exactly a
// half and so 0.
TEST_F(MatchRules, PaddlesStopAtTheirLimitsAndBounce) {
    const PaddleWallCase cases[] = {
        // Divisor 1 (wall bounce 8).
        {3, true, 1, 20, 200, -5, 0, 18, 200, 5, 0},
        {3, true, 2, 20, 200, -5, 0, 18, 200, 5, 0},
        {3, true, 1, 270, 200, 5, 0, 273, 200, -5, 0},
        {3, true, 2, 270, 200, 5, 0, 273, 200, -5, 0},
        {3, true, 1, 145, 24, 0, -5, 145, 22, 0, 5},
        {3, false, 1, 145, 24, 0, -5, 145, 22, 0, 5},
        // Goal kick on: each paddle stays out of the stretch behind the other's line.
        {3, true, 2, 145, 41, 0, -5, 145, 39, 0, 5},
        {3, true, 1, 145, 350, 0, 5, 145, 352, 0, -5},
        {3, true, 1, 145, 350, 0, 9, 145, 352, 0, -5},  // capped to 5, then bounced
        // Goal kick off: both reach the far end wall.
        {3, false, 2, 145, 41, 0, -5, 145, 36, 0, -5},
        {3, false, 2, 145, 24, 0, -5, 145, 22, 0, 5},
        {3, false, 1, 145, 350, 0, 5, 145, 355, 0, 5},
        {3, false, 1, 145, 367, 0, 5, 145, 369, 0, -5},
        {3, true, 2, 145, 367, 0, 5, 145, 369, 0, -5},
        {3, false, 2, 145, 367, 0, 5, 145, 369, 0, -5},
        // Other divisors.
        {1, true, 1, 145, 350, 0, 5, 145, 352, 0, -1},
        {2, true, 2, 20, 200, -5, 0, 18, 200, 1, 0},
        {4, true, 1, 270, 200, 5, 0, 273, 200, -1, 0},
        {4, true, 2, 145, 41, 0, -4, 145, 39, 0, 0},
    };
    for (const PaddleWallCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "arena " << c.arena << " goal kick " << c.goalKick << " player "
                                        << c.player << " at " << c.x << "," << c.y);
        SetUp();
        world.setup.arena = static_cast<uint8_t>(c.arena);
        world.setup.options.goalKick = c.goalKick ? 1 : 0;
        placePaddle(1, 145, 100);
        placePaddle(2, 145, 300);
        // This overwrites one of the two placements above, leaving the other paddle at rest far
        // from the tested spot. The ball goes to column 60 for the same reason, so that only the
        // wall can change the speed.
        placePaddle(c.player, c.x, c.y, c.vx, c.vy);
        placeBall(60, 200, 0, 0);
        runFrame();
        const PaddleState& p = match.paddle[c.player];
        EXPECT_EQ(p.x, c.expectX);
        EXPECT_EQ(p.y, c.expectY);
        EXPECT_EQ(p.vx, c.expectVx);
        EXPECT_EQ(p.vy, c.expectVy);
    }
}

// Repeated bounces and acceleration against the line must not let a paddle creep past it, so the
// limit is checked in every frame and not just at the end. The longest way is 369 - 39 = 330 rows,
// which 200 frames cover at an average below 2 a frame.
TEST_F(MatchRules, HeldDirectionsStopAPaddleAtTheGoalKickLine) {
    for (bool goalKick : {true, false}) {
        SCOPED_TRACE(goalKick);
        SetUp();
        world.setup.options.goalKick = goalKick ? 1 : 0;
        // Clear of the resting ball, so that no goal interrupts the run.
        placePaddle(1, 30, 39);
        placePaddle(2, 30, 352);
        hold(1, action::down);
        hold(2, action::up);
        for (int frame = 0; frame < 200; ++frame) {
            runFrame();
            ASSERT_LE(match.paddle[1].y, goalKick ? 352 : 369);
            ASSERT_GE(match.paddle[2].y, goalKick ? 39 : 22);
        }
        // With the direction still held the paddle stays at the line.
        runFrame();
        EXPECT_EQ(match.paddle[1].y, goalKick ? 352 : 369);
        EXPECT_EQ(match.paddle[2].y, goalKick ? 39 : 22);
    }
}

struct RefereeCase {
    int player, paddleY, ballY;
    int expect;
};

// Both the paddle and the ball have to be deep in the zone: a ball on row 357 or a paddle on row
// 352 leaves the state at 1, and player 2's cases mirror this at the top. The goal kick is off
// because its line would keep the paddles out. Paddle and ball stand at columns 240 and 60, apart
// from each other and clear of the goal mouth.
TEST_F(MatchRules, DeepInTheEndZoneWithTheBallSignalsTheReferee) {
    const RefereeCase cases[] = {
        {1, 360, 365, 3}, {1, 360, 357, 1}, {1, 352, 365, 1},
        {2, 30, 30, 3},   {2, 30, 38, 1},   {2, 38, 30, 1},
    };
    for (const RefereeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " " << c.paddleY << " " << c.ballY);
        SetUp();
        world.setup.options.goalKick = 0;
        placePaddle(1, 240, 100);
        placePaddle(2, 240, 300);
        placePaddle(c.player, 240, c.paddleY);
        placeBall(60, c.ballY, 0, 0);
        runFrame();
        EXPECT_EQ(match.refereeState, c.expect);
    }
}

// 150 + 32767 does not fit in 16 bits, so a position added up in that width would wrap to the
// wrong side of the pitch. Divisor 1 keeps the ball's speed extreme after a bounce, and -32768
// even stays -32768 because its negation wraps. Several frames are run so that the bounced speeds
// are used as well.
TEST_F(MatchRules, ExtremeVelocitiesStayOnThePitch) {
    world.setup.arena = 3;
    placeBall(150, 200, 32767, -32768);
    placePaddle(1, 145, 100, -32768, 32767);
    placePaddle(2, 145, 300, 32767, -32768);
    for (int frame = 0; frame < 5; ++frame) {
        runFrame();
        EXPECT_GE(match.ball.x, 19);
        EXPECT_LE(match.ball.x, 295);
        EXPECT_GE(match.ball.y, 22);
        EXPECT_LE(match.ball.y, 372);
        for (int p = 1; p <= 2; ++p) {
            EXPECT_GE(match.paddle[p].x, 18);
            EXPECT_LE(match.paddle[p].x, 273);
        }
    }
}

}  // namespace

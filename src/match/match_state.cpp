/*
 * Runs the rules of a match on one shared state: clock, ball, two paddles, walls, goals and
 * friction. Before play, resetMatch sets clock and score and kickOff places ball and paddles;
 * after that, matchFrame advances everything by one step per call. Its result tells the caller to
 * go on, to kick off again after a goal, or to stop because time is up. The order within a frame
 * matters, since each phase works on positions and speeds left by the one before, and keys read at
 * the end first move a paddle in the next frame.
 */
#include "match/match_state.h"

#include <algorithm>
#include <cstdlib>

#include "common/random.h"
#include "common/rounding.h"
#include "common/shared_state.h"
#include "display/keyboard.h"
#include "match/match_input.h"
#include "match/tables.h"

MatchState match{};

namespace {

// Pitch geometry, in pitch coordinates (top-left pixels).
constexpr int ballLeftLimit = 19;
constexpr int ballRightEdge = 300;   // limit is 300 - width
constexpr int ballTopLimit = 22;
constexpr int ballBottomEdge = 377;  // limit is 377 - height
constexpr int goalMouthLeft = 125;
constexpr int goalMouthRightEdge = 195;  // mouth ends at 195 - width
constexpr int topGoalLine = 37;          // ball y below this is in the top goal
constexpr int bottomGoalEdge = 361;      // ball y above 361 - height is in the bottom goal
constexpr int paddleLeftLimit = 18;
constexpr int paddleRightLimit = 273;
constexpr int paddleTopLimit = 22;
constexpr int paddleBottomLimit = 369;
constexpr int kickOffLine1 = 352;  // paddle 1's lowest row with the goal kick on
constexpr int kickOffLine2 = 39;   // paddle 2's highest row with the goal kick on

struct PlayerKeys {
    uint8_t left, right, up, down;
};
// Indexed by player number, so row 0 is only a filler.
constexpr PlayerKeys playerKeys[3] = {
    {0, 0, 0, 0},
    {scan::left, scan::right, scan::up, scan::down},
    {scan::a, scan::d, scan::w, scan::s},
};

// A wall bounce of 7 gives divisor 2, so half the speed survives; 9 gives 0, which bounceVelocity
// raises to 1.
int bounceDivisor() { return 9 - arenaStats(chosenArena).wallBounce; }

// Setting goalScored also blocks further goals, because ballAgainstWalls tests it first; kickOff
// clears it.
void addGoal(int player) {
    // A score stays at 255 rather than wrapping back to 0.
    if (match.score[player] < 255) ++match.score[player];
    match.goalScored = 1;
}

bool inGoalMouth(const BallState& ball) {
    return ball.x >= goalMouthLeft && ball.x <= goalMouthRightEdge - ball.width;
}

// Clamping to an end wall doesn't hide a goal: a ball at y 10 is put back to 22, still below 37,
// so it counts if its x lies in the mouth. Player 2 scores at the top, player 1 at the bottom. The
// ball's size here is the one set at the end of the previous frame.
void ballAgainstWalls() {
    BallState& ball = match.ball;
    const int divisor = bounceDivisor();
    if (ball.x < ballLeftLimit) {
        ball.x = ballLeftLimit;
        ball.vx = bounceVelocity(ball.vx, divisor);
    }
    if (ball.y < ballTopLimit) {
        ball.y = ballTopLimit;
        ball.vy = bounceVelocity(ball.vy, divisor);
        match.refereeState = 2;
    }
    if (!match.goalScored && ball.y < topGoalLine && inGoalMouth(ball)) addGoal(2);
    if (ball.x > ballRightEdge - ball.width) {
        ball.x = static_cast<int16_t>(ballRightEdge - ball.width);
        ball.vx = bounceVelocity(ball.vx, divisor);
    }
    if (!match.goalScored && ball.y > bottomGoalEdge - ball.height && inGoalMouth(ball)) addGoal(1);
    if (ball.y > ballBottomEdge - ball.height) {
        ball.y = static_cast<int16_t>(ballBottomEdge - ball.height);
        ball.vy = bounceVelocity(ball.vy, divisor);
        match.refereeState = 2;
    }
}

// The faster axis alone decides the level, and the size follows from it: vx -12 and vy 5 give 12,
// so level 4 and a ball 8 pixels wide and high.
void setHeightLevel() {
    BallState& ball = match.ball;
    const int m = std::max(std::abs(int{ball.vx}), std::abs(int{ball.vy}));
    int level = 6;
    if (m <= 3) level = 1;
    else if (m <= 7) level = 2;
    else if (m <= 10) level = 3;
    else if (m <= 13) level = 4;
    else if (m <= 18) level = 5;
    ball.heightLevel = static_cast<int16_t>(level);
    ball.width = ball.height = static_cast<uint8_t>(4 + level);
}

int16_t limit(int16_t v, int cap) {
    if (v > cap) return static_cast<int16_t>(cap);
    if (v < -cap) return static_cast<int16_t>(-cap);
    return v;
}

// Each axis is capped on its own, so a diagonal can be faster than the cap. A carrying paddle uses
// its separate carry cap.
void capPaddleSpeed(int player) {
    PaddleState& paddle = match.paddle[player];
    const PaddleStats stats = paddleStats(chosenPaddle[player]);
    const int cap = paddle.carrying ? stats.carrySpeed : stats.speed;
    paddle.vx = limit(paddle.vx, cap);
    paddle.vy = limit(paddle.vy, cap);
}

// With the goal kick on, each paddle is kept out of the far end: paddle 1 stops at row 352 instead
// of 369, paddle 2 at 39 instead of 22.
void paddlesAgainstWalls() {
    PaddleState& p1 = match.paddle[1];
    PaddleState& p2 = match.paddle[2];
    const int divisor = bounceDivisor();
    const bool goalKick = options.goalKick != 0;
    const int limit1 = goalKick ? kickOffLine1 : paddleBottomLimit;
    const int limit2 = goalKick ? kickOffLine2 : paddleTopLimit;
    if (p1.x < paddleLeftLimit) {
        p1.x = paddleLeftLimit;
        p1.vx = bounceVelocity(p1.vx, divisor);
    }
    if (p2.x < paddleLeftLimit) {
        p2.x = paddleLeftLimit;
        p2.vx = bounceVelocity(p2.vx, divisor);
    }
    if (p1.x > paddleRightLimit) {
        p1.x = paddleRightLimit;
        p1.vx = bounceVelocity(p1.vx, divisor);
    }
    if (p2.x > paddleRightLimit) {
        p2.x = paddleRightLimit;
        p2.vx = bounceVelocity(p2.vx, divisor);
    }
    if (p1.y < paddleTopLimit) {
        p1.y = paddleTopLimit;
        p1.vy = bounceVelocity(p1.vy, divisor);
    }
    if (p2.y < limit2) {
        p2.y = static_cast<int16_t>(limit2);
        p2.vy = bounceVelocity(p2.vy, divisor);
    }
    if (p1.y > limit1) {
        p1.y = static_cast<int16_t>(limit1);
        p1.vy = bounceVelocity(p1.vy, divisor);
    }
    if (p2.y > paddleBottomLimit) {
        p2.y = paddleBottomLimit;
        p2.vy = bounceVelocity(p2.vy, divisor);
    }
}

// Speed a held direction key adds per frame.
int accelerationGain(int player) {
    // Acceleration 2 gives 0.4, rounded to 0 and raised to 1 so that a held key still has an
    // effect; 6 gives 2.
    const int k = paddleStats(chosenPaddle[player]).acceleration;
    int a = k < 4 ? roundHalfEven(k / 5.0) : roundHalfEven(k / 3.0);
    return a < 1 ? 1 : a;
}

// Opposite keys held together cancel out, as each adds or subtracts the same gain.
void accelerate(int player) {
    PaddleState& paddle = match.paddle[player];
    const PlayerKeys& keys = playerKeys[player];
    const int a = accelerationGain(player);
    if (matchKeyDown(keys.left)) paddle.vx = static_cast<int16_t>(paddle.vx - a);
    if (matchKeyDown(keys.right)) paddle.vx = static_cast<int16_t>(paddle.vx + a);
    if (matchKeyDown(keys.up)) paddle.vy = static_cast<int16_t>(paddle.vy - a);
    if (matchKeyDown(keys.down)) paddle.vy = static_cast<int16_t>(paddle.vy + a);
}

void move(int16_t& position, int16_t velocity) { position = static_cast<int16_t>(position + velocity); }

}  // namespace

// With divisor 2, -5 becomes 2.5 and rounds to 2, while -7 becomes 3.5 and rounds to 4. A divisor
// below 1 counts as 1, which rules out division by zero.
int16_t bounceVelocity(int16_t v, int divisor) {
    if (divisor < 1) divisor = 1;
    return static_cast<int16_t>(roundHalfEven(-static_cast<double>(v) / divisor));
}

int16_t stepTowardZero(int16_t v) {
    if (v > 0) return static_cast<int16_t>(v - 1);
    if (v < 0) return static_cast<int16_t>(v + 1);
    return v;
}

void resetMatchStateForProgramStart() { match = MatchState{}; }

// Leaves positions, speeds and goalScored alone; kickOff sets those.
void resetMatch() {
    match.minutes = 5;
    match.seconds = 0;
    match.score[1] = 0;
    match.score[2] = 0;
}

// The friction counters, lastSecond and the catch flags are not touched, so they carry over from
// the play before.
void kickOff() {
    match.refereeState = 1;
    matchReseed();
    BallState& ball = match.ball;
    ball.heightLevel = 1;
    ball.width = ball.height = 5;
    ball.x = 155;
    ball.y = 200;
    // A draw of 0 to 19 becomes a speed of -8 to 11 on each axis.
    ball.vx = static_cast<int16_t>(static_cast<int>(randomBelow(20)) - 8);
    ball.vy = static_cast<int16_t>(static_cast<int>(randomBelow(20)) - 8);
    match.paddle[1].x = 145;
    match.paddle[1].y = 39;
    match.paddle[2].x = 145;
    match.paddle[2].y = 352;
    match.goalScored = 0;
    for (int p = 1; p <= 2; ++p) {
        match.paddle[p].vx = 0;
        match.paddle[p].vy = 0;
    }
    match.clockFrame = 1;
}

FrameResult matchFrame() {
    BallState& ball = match.ball;
    PaddleState& p1 = match.paddle[1];
    PaddleState& p2 = match.paddle[2];
    const ArenaStats arena = arenaStats(chosenArena);

    // The clock follows the time of day, one second per change of its second.
    const uint16_t second = matchClockSecond();
    // 5:00 turns into 4:59 by way of second -1. At 0:00 the next change ends the match, and the
    // frame stops there before anything moves.
    if (second != match.lastSecond) {
        match.seconds = static_cast<int16_t>(match.seconds - 1);
        match.refereeState = 1;
        if (match.seconds < 0) {
            match.minutes = static_cast<int16_t>(match.minutes - 1);
            match.seconds = 59;
            if (match.minutes < 0) return FrameResult::TimeUp;
        }
    }
    match.lastSecond = second;

    // After a goal the ball slows down; once it rests, a kick-off follows.
    if (match.goalScored) {
        // This comes on top of the rolling friction below, so the ball can lose two units per axis
        // in one frame.
        ball.vx = stepTowardZero(ball.vx);
        ball.vy = stepTowardZero(ball.vy);
        if (ball.vx == 0 && ball.vy == 0) return FrameResult::Restart;
    }

    // A slickness of 3 slows the paddles on every third frame.
    ++match.paddleFrictionCount;
    if (match.paddleFrictionCount >= arena.slickness) {
        p1.vx = stepTowardZero(p1.vx);
        p1.vy = stepTowardZero(p1.vy);
        p2.vx = stepTowardZero(p2.vx);
        p2.vy = stepTowardZero(p2.vy);
        match.paddleFrictionCount = 0;
    }

    // The arena's rolling value counts only at level 1, where neither speed exceeds 3; a faster
    // ball slows every second frame.
    const int rollPeriod = ball.heightLevel == 1 ? arena.ballRolling : 2;
    ++match.ballRollCount;
    if (match.ballRollCount >= rollPeriod) {
        ball.vx = stepTowardZero(ball.vx);
        ball.vy = stepTowardZero(ball.vy);
        match.ballRollCount = 0;
    }

    move(p1.x, p1.vx);
    move(p1.y, p1.vy);
    move(p2.x, p2.vx);
    move(p2.y, p2.vy);
    move(ball.x, ball.vx);
    move(ball.y, ball.vy);

    ballAgainstWalls();

    // Releasing the key drops the catch before the contact steps, so they see this frame's key
    // state.
    if (!matchKeyDown(scan::p)) p1.carrying = p1.catchHeld = 0;
    if (!matchKeyDown(scan::tab)) p2.carrying = p2.catchHeld = 0;

    // The order is drawn anew each frame, so neither player always goes first when both reach the
    // ball.
    if (randomBelow(2) == 0) {
        catchStep(1);
        catchStep(2);
    } else {
        catchStep(2);
        catchStep(1);
    }
    // A paddle holding its catch key does not push the ball.
    const int first = randomBelow(2) == 0 ? 1 : 2;
    const int last = 3 - first;
    if (!match.paddle[first].catchHeld) contactStep(first);
    if (!match.paddle[last].catchHeld) contactStep(last);

    // Runs after contact so that level and size match the speed the ball leaves the frame with.
    setHeightLevel();

    capPaddleSpeed(1);
    capPaddleSpeed(2);

    paddlesAgainstWalls();

    // Reached only with the goal kick off, since otherwise the limits just applied hold the
    // paddles at 352 and 39. The state lasts until the clock's next second sets it back to 1.
    if (p1.y > 352 && ball.y - ball.height > 352) match.refereeState = 3;
    if (p2.y < 38 && ball.y < 38) match.refereeState = 3;

    // Comes after the caps, so a paddle may move next frame at its cap plus one gain before being
    // cut back.
    accelerate(1);
    accelerate(2);

    return FrameResult::Play;
}

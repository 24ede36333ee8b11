// Paddle meets ball: catching, carrying, the bounce off the face, the tackle
// kick and the shot impulse.
#include "common/random.h"
#include "common/rounding.h"
#include "display/keyboard.h"
#include "match/match_input.h"
#include "match/match_state.h"
#include "match/tables.h"

namespace {

int randomOffset(uint32_t n, int base) { return static_cast<int>(randomBelow(n)) + base; }

void addTo(int16_t& v, int amount) { v = static_cast<int16_t>(v + amount); }

// The impulse for one component: nearest integer to s * k / 3.
int shotImpulse(int s, int k) { return roundHalfEven(s / 6.0 * (2 * k)); }

}  // namespace

bool ballInContactBox(int player) {
    const BallState& ball = match.ball;
    const PaddleState& paddle = match.paddle[player];
    const int u = ball.x - paddle.x;
    const int w = ball.y - paddle.y;
    if (u < -3 || u > 32 + ball.width) return false;
    // The boxes are not mirror images: paddle 2's reaches deeper below it.
    if (player == 1) return w >= -4 && w <= 8;
    return w >= -ball.height && w <= 9;
}

void catchStep(int player) {
    BallState& ball = match.ball;
    PaddleState& paddle = match.paddle[player];
    if (!matchKeyDown(player == 1 ? scan::p : scan::tab)) return;
    paddle.catchHeld = 1;
    if (!ballInContactBox(player)) return;
    paddle.carrying = 1;
    if (player == 1) {
        // Paddle 1 stops the ball dead just below itself.
        ball.vx = 0;
        ball.vy = 0;
        ball.x = static_cast<int16_t>(paddle.x + 15);
        ball.y = static_cast<int16_t>(paddle.y + 8);
    } else {
        // Paddle 2 only takes one unit of speed off per frame.
        ball.vx = stepTowardZero(ball.vx);
        ball.vy = stepTowardZero(ball.vy);
        ball.x = static_cast<int16_t>(paddle.x + 15);
        ball.y = static_cast<int16_t>(paddle.y - 5);
    }
}

void contactStep(int player) {
    if (!ballInContactBox(player)) return;
    BallState& ball = match.ball;
    const PaddleState& paddle = match.paddle[player];
    const PaddleState& other = match.paddle[3 - player];

    // Only a ball moving toward the face is turned.
    if (player == 1) {
        if (ball.vy < 0) {
            ball.vy = static_cast<int16_t>(-ball.vy);
            ball.y = static_cast<int16_t>(paddle.y + 8);
        }
    } else if (ball.vy > 0) {
        ball.y = static_cast<int16_t>(paddle.y - ball.height);
        ball.vy = static_cast<int16_t>(-ball.vy);
    }

    // Knocking the ball loose from a carrying opponent.
    if (other.carrying) {
        const int sign = player == 1 ? 1 : -1;
        addTo(ball.vy, sign * randomOffset(10, 1));
        addTo(ball.vx, sign * randomOffset(10, 1));
    }

    // The shot: part of the paddle's velocity, now and then scattered.
    const int k = paddleStats(chosenPaddle[player]).shotSpeed - 1;
    const auto chances = static_cast<uint32_t>(2 * arenaStats(chosenArena).shotAccuracy);
    int sx = paddle.vx;
    int sy = paddle.vy;
    if (randomBelow(chances) == 1) {
        sx += randomOffset(11, -5);
        sy += randomOffset(11, -5);
    }
    addTo(ball.vx, shotImpulse(sx, k));
    addTo(ball.vy, shotImpulse(sy, k));
}

// Paddle meets ball: catching, carrying, the bounce off the face, the tackle
// kick and the shot impulse.
#include "common/random.h"
#include "common/rounding.h"
#include "rules/match_rules.h"
#include "rules/match_state.h"
#include "rules/tables.h"

namespace {

int randomOffset(Random& random, uint32_t n, int base) { return static_cast<int>(randomBelow(random, n)) + base; }

void addTo(int16_t& v, int amount) { v = static_cast<int16_t>(v + amount); }

// The impulse for one component: nearest integer to s * k / 3.
int shotImpulse(int s, int k) { return roundHalfEven(s / 6.0 * (2 * k)); }

void catchStep(Frame& f, int player) {
    MatchState& m = f.world.state;
    BallState& ball = m.ball;
    PaddleState& paddle = m.paddle[player];
    if (!actionHeld(f, player, action::grab)) return;
    paddle.catchHeld = 1;
    if (!ballInContactBox(m, player)) return;
    if (!paddle.carrying) report(f, MatchEventKind::Catch, player, 0);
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

void contactStep(Frame& f, int player) {
    MatchState& m = f.world.state;
    if (!ballInContactBox(m, player)) return;
    BallState& ball = m.ball;
    const PaddleState& paddle = m.paddle[player];
    const PaddleState& other = m.paddle[3 - player];
    Random& random = f.world.random;
    const int16_t vx = ball.vx, vy = ball.vy;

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
        addTo(ball.vy, sign * randomOffset(random, 10, 1));
        addTo(ball.vx, sign * randomOffset(random, 10, 1));
    }

    // The shot: part of the paddle's velocity, now and then scattered.
    const int k = paddleStats(f.world.setup.paddle[player]).shotSpeed - 1;
    const auto chances = static_cast<uint32_t>(2 * arenaStats(f.world.setup.arena).shotAccuracy);
    int sx = paddle.vx;
    int sy = paddle.vy;
    if (randomBelow(random, chances) == 1) {
        sx += randomOffset(random, 11, -5);
        sy += randomOffset(random, 11, -5);
    }
    addTo(ball.vx, shotImpulse(sx, k));
    addTo(ball.vy, shotImpulse(sy, k));

    if (f.released[player])
        report(f, MatchEventKind::Shot, player, ballSpeed(ball));
    else if (ball.vx != vx || ball.vy != vy)
        report(f, MatchEventKind::PaddleHit, player, ballSpeed(ball));
}

}  // namespace

bool ballInContactBox(const MatchState& m, int player) {
    const BallState& ball = m.ball;
    const PaddleState& paddle = m.paddle[player];
    const int u = ball.x - paddle.x;
    const int w = ball.y - paddle.y;
    if (u < -3 || u > 32 + ball.width) return false;
    // The boxes are not mirror images: paddle 2's reaches deeper below it.
    if (player == 1) return w >= -4 && w <= 8;
    return w >= -ball.height && w <= 9;
}

void contactPhase(Frame& f) {
    MatchState& m = f.world.state;
    Random& random = f.world.random;
    if (randomBelow(random, 2) == 0) {
        catchStep(f, 1);
        catchStep(f, 2);
    } else {
        catchStep(f, 2);
        catchStep(f, 1);
    }
    // A paddle holding its catch key does not push the ball.
    const int first = randomBelow(random, 2) == 0 ? 1 : 2;
    const int last = 3 - first;
    if (!m.paddle[first].catchHeld) contactStep(f, first);
    if (!m.paddle[last].catchHeld) contactStep(f, last);
}

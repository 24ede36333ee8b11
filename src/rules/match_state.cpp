/*
 * Advances a match by one frame and sets up its beginning and its kick-offs. matchFrame wraps the
 * caller's world and the input in a Frame, and runFrame then takes it through clock, friction,
 * movement, walls, contact, speed caps and acceleration, changing the world in place. The steps
 * build on each other, so their order is part of the rules. Events collect in the frame's report
 * along the way, and a finished clock or a new kick-off ends the frame early. The rest of the
 * state lives in MatchWorld and carries over from frame to frame.
 */
#include "rules/match_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/png.h"
#include "common/rounding.h"
#include "rules/match_rules.h"
#include "rules/tables.h"

namespace {

// Pitch geometry, in pitch coordinates (top-left pixels).
constexpr int ballLeftLimit = 19;
constexpr int ballRightEdge = 300;   // limit is 300 - width
constexpr int ballTopLimit = 22;
constexpr int ballBottomEdge = 377;  // limit is 377 - height
constexpr int goalMouthLeft = 125;
constexpr int goalMouthRightEdge = 195;  // mouth ends at 195 - width
constexpr int topGoalLine = 37;          // ball y below this is in the top goal
// The wall stops the ball behind this line: with height 5 the goal counts from y 357, while the
// ball can go down to 372.
constexpr int bottomGoalEdge = 361;      // ball y above 361 - height is in the bottom goal
constexpr int paddleLeftLimit = 18;
constexpr int paddleRightLimit = 273;
constexpr int paddleTopLimit = 22;
constexpr int paddleBottomLimit = 369;
constexpr int kickOffLine1 = 352;  // paddle 1's lowest row with the goal kick on
constexpr int kickOffLine2 = 39;   // paddle 2's highest row with the goal kick on

// A higher wallBounce gives a smaller divisor and so a livelier rebound: 7 gives 2, which keeps
// half the speed. bounceVelocity raises results below 1 to 1.
int bounceDivisor(const MatchWorld& w) { return 9 - arenaStats(w.setup.arena).wallBounce; }

// The player is the one who scores: the top goal counts for 2, the bottom goal for 1.
void addGoal(Frame& f, int player) {
    MatchState& m = f.world.state;
    // A score stays at 255 rather than wrapping back to 0.
    if (m.score[player] < 255) ++m.score[player];
    // Stays set until kickOff clears it, and starts the slowing down in runFrame.
    m.goalScored = 1;
    report(f, MatchEventKind::Goal, player, m.score[player]);
}

bool inGoalMouth(const BallState& ball) {
    return ball.x >= goalMouthLeft && ball.x <= goalMouthRightEdge - ball.width;
}

// The ball leaves a wall with velocity v reversed and damped.
void bounceBall(Frame& f, int16_t& v, int divisor) {
    // Reported before v changes, so the event carries the speed of the impact, not of the rebound.
    report(f, MatchEventKind::WallBounce, 0, static_cast<int16_t>(std::abs(int{v})));
    v = bounceVelocity(v, divisor);
}

void ballAgainstWalls(Frame& f) {
    MatchState& m = f.world.state;
    BallState& ball = m.ball;
    const int divisor = bounceDivisor(f.world);
    if (ball.x < ballLeftLimit) {
        ball.x = ballLeftLimit;
        bounceBall(f, ball.vx, divisor);
    }
    if (ball.y < ballTopLimit) {
        ball.y = ballTopLimit;
        bounceBall(f, ball.vy, divisor);
        m.refereeState = 2;
    }
    // The ball can stay in the goal for many frames while it slows down; without the goalScored
    // test each of them would score again. A ball just set back to row 22 still counts, as 22 lies
    // above the goal line.
    if (!m.goalScored && ball.y < topGoalLine && inGoalMouth(ball)) addGoal(f, 2);
    if (ball.x > ballRightEdge - ball.width) {
        ball.x = static_cast<int16_t>(ballRightEdge - ball.width);
        bounceBall(f, ball.vx, divisor);
    }
    if (!m.goalScored && ball.y > bottomGoalEdge - ball.height && inGoalMouth(ball)) addGoal(f, 1);
    if (ball.y > ballBottomEdge - ball.height) {
        ball.y = static_cast<int16_t>(ballBottomEdge - ball.height);
        bounceBall(f, ball.vy, divisor);
        m.refereeState = 2;
    }
}

// The faster component alone decides: vx 5 and vy -9 give 9, so level 3 and a ball 7 pixels wide
// and high. The size runs from 5 to 10, and the walls and contact boxes of the next frame use it.
void setHeightLevel(BallState& ball) {
    const int m = ballSpeed(ball);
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

// Each component is capped by itself, so a diagonal move may be faster than the cap. Since
// contactPhase has already run, a catch lowers the cap in the same frame.
void capPaddleSpeed(MatchWorld& w, int player) {
    PaddleState& paddle = w.state.paddle[player];
    const PaddleStats stats = paddleStats(w.setup.paddle[player]);
    const int cap = paddle.carrying ? stats.carrySpeed : stats.speed;
    paddle.vx = limit(paddle.vx, cap);
    paddle.vy = limit(paddle.vy, cap);
}

void paddlesAgainstWalls(MatchWorld& w) {
    PaddleState& p1 = w.state.paddle[1];
    PaddleState& p2 = w.state.paddle[2];
    const int divisor = bounceDivisor(w);
    // With the goal kick on, each paddle is kept out of the rows at the far end: paddle 1 stops at
    // 352 instead of 369, paddle 2 at 39 instead of 22.
    const bool goalKick = w.setup.options.goalKick != 0;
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

// Speed a held direction adds per frame.
int accelerationGain(const MatchWorld& w, int player) {
    const int k = paddleStats(w.setup.paddle[player]).acceleration;
    // Small values all come to the same gain: 4 gives 1.33 and so 1, 5 gives 1.67 and so 2. The
    // floor of 1 keeps a paddle with a low value, such as 2 (0.4, rounded to 0), able to move.
    int a = k < 4 ? roundHalfEven(k / 5.0) : roundHalfEven(k / 3.0);
    return a < 1 ? 1 : a;
}

// Opposite directions held together cancel out.
void accelerate(Frame& f, int player) {
    PaddleState& paddle = f.world.state.paddle[player];
    const int a = accelerationGain(f.world, player);
    if (actionHeld(f, player, action::left)) paddle.vx = static_cast<int16_t>(paddle.vx - a);
    if (actionHeld(f, player, action::right)) paddle.vx = static_cast<int16_t>(paddle.vx + a);
    if (actionHeld(f, player, action::up)) paddle.vy = static_cast<int16_t>(paddle.vy - a);
    if (actionHeld(f, player, action::down)) paddle.vy = static_cast<int16_t>(paddle.vy + a);
}

void move(int16_t& position, int16_t velocity) { position = static_cast<int16_t>(position + velocity); }

// The frame's rules up to its result; the events go into f.
FrameResult runFrame(Frame& f) {
    MatchWorld& w = f.world;
    MatchState& m = w.state;
    BallState& ball = m.ball;
    PaddleState& p1 = m.paddle[1];
    PaddleState& p2 = m.paddle[2];
    const ArenaStats arena = arenaStats(w.setup.arena);

    // The clock follows the time of day, one second per change of its second.
    const uint16_t second = f.input.second;
    // Only a difference counts, so a jump of several seconds still takes one off. 0:00 is a full
    // step of the clock: time is up at the change after it, when both seconds and minutes fall
    // below zero.
    if (second != m.lastSecond) {
        m.seconds = static_cast<int16_t>(m.seconds - 1);
        m.refereeState = 1;
        if (m.seconds < 0) {
            m.minutes = static_cast<int16_t>(m.minutes - 1);
            m.seconds = 59;
            if (m.minutes < 0) {
                report(f, MatchEventKind::TimeUp, 0, 0);
                return FrameResult::TimeUp;
            }
        }
        report(f, MatchEventKind::ClockSecond, 0, static_cast<int16_t>(m.minutes * 60 + m.seconds));
    }
    m.lastSecond = second;

    // After a goal the ball slows down; once it rests, a kick-off follows.
    if (m.goalScored) {
        // This comes on top of the normal rolling friction below.
        ball.vx = stepTowardZero(ball.vx);
        ball.vy = stepTowardZero(ball.vy);
        if (ball.vx == 0 && ball.vy == 0) {
            kickOff(w, f.input.kickOffSeed);
            report(f, MatchEventKind::KickOff, 0, 0);
            return FrameResult::Restart;
        }
    }

    ++m.paddleFrictionCount;
    // A higher slickness means longer slides: at 3, each component loses one unit every third
    // frame.
    if (m.paddleFrictionCount >= arena.slickness) {
        p1.vx = stepTowardZero(p1.vx);
        p1.vy = stepTowardZero(p1.vy);
        p2.vx = stepTowardZero(p2.vx);
        p2.vy = stepTowardZero(p2.vy);
        m.paddleFrictionCount = 0;
    }

    // heightLevel is still that of the last frame. Only a slow ball, at level 1, feels the arena's
    // own rolling; a faster one loses a unit every second frame.
    const int rollPeriod = ball.heightLevel == 1 ? arena.ballRolling : 2;
    ++m.ballRollCount;
    if (m.ballRollCount >= rollPeriod) {
        ball.vx = stepTowardZero(ball.vx);
        ball.vy = stepTowardZero(ball.vy);
        m.ballRollCount = 0;
    }

    move(p1.x, p1.vx);
    move(p1.y, p1.vy);
    move(p2.x, p2.vx);
    move(p2.y, p2.vy);
    move(ball.x, ball.vx);
    move(ball.y, ball.vy);

    ballAgainstWalls(f);

    // Must come before contactPhase: released turns the contact into a Shot event, and clearing
    // catchHeld lets the paddle push the ball again.
    for (int p = 1; p <= 2; ++p) {
        PaddleState& paddle = m.paddle[p];
        if (actionHeld(f, p, action::grab)) continue;
        if (paddle.carrying) f.released[p] = true;
        paddle.carrying = paddle.catchHeld = 0;
    }

    contactPhase(f);

    // Waits for the contacts, since a hit or a catch changes the ball's speed.
    setHeightLevel(ball);

    capPaddleSpeed(w, 1);
    capPaddleSpeed(w, 2);

    paddlesAgainstWalls(w);

    // Can only happen with the goal kick off, as paddlesAgainstWalls otherwise keeps both paddles
    // out of these rows. It overrides a state set earlier in the frame.
    if (p1.y > 352 && ball.y - ball.height > 352) m.refereeState = 3;
    if (p2.y < 38 && ball.y < 38) m.refereeState = 3;

    // Comes after the caps and the moves, so the gain first moves the paddle in the next frame and
    // may carry it past its cap there.
    accelerate(f, 1);
    accelerate(f, 2);

    return FrameResult::Play;
}

}  // namespace

void report(Frame& f, MatchEventKind kind, int player, int value) {
    FrameReport& r = f.report;
    // Once the list is full, further events of the frame are dropped; the world itself is not
    // affected.
    if (r.eventCount >= std::size(r.events)) return;
    r.events[r.eventCount++] = MatchEvent{kind, static_cast<uint8_t>(player), static_cast<int16_t>(value)};
}

int ballSpeed(const BallState& ball) { return std::max(std::abs(int{ball.vx}), std::abs(int{ball.vy})); }

int16_t bounceVelocity(int16_t v, int divisor) {
    if (divisor < 1) divisor = 1;
    // Slow impacts can die at the wall: with divisor 3, -7 becomes 2, but 1 becomes 0.
    return static_cast<int16_t>(roundHalfEven(-static_cast<double>(v) / divisor));
}

int16_t stepTowardZero(int16_t v) {
    if (v > 0) return static_cast<int16_t>(v - 1);
    if (v < 0) return static_cast<int16_t>(v + 1);
    return v;
}

MatchWorld programStartWorld() {
    MatchWorld w;
    // Clears the gaps between members too, because worldChecksum reads the raw bytes.
    std::memset(static_cast<void*>(&w), 0, sizeof w);
    w.random = Random{};
    w.setup = MatchSetup{};
    return w;
}

void kickOff(MatchWorld& w, uint32_t seed) {
    MatchState& m = w.state;
    m.refereeState = 1;
    // Seeding comes before the draws, so the same seed gives the same kick-off. Score, clock and
    // friction counters stay as they are.
    seedRandom(w.random, seed);
    BallState& ball = m.ball;
    ball.heightLevel = 1;
    ball.width = ball.height = 5;
    ball.x = 155;
    ball.y = 200;
    // Draws of 0 to 19 give -8 to 11, so the ball may also start at rest.
    ball.vx = static_cast<int16_t>(static_cast<int>(randomBelow(w.random, 20)) - 8);
    ball.vy = static_cast<int16_t>(static_cast<int>(randomBelow(w.random, 20)) - 8);
    m.paddle[1].x = 145;
    m.paddle[1].y = 39;
    m.paddle[2].x = 145;
    m.paddle[2].y = 352;
    m.goalScored = 0;
    for (int p = 1; p <= 2; ++p) {
        m.paddle[p].vx = 0;
        m.paddle[p].vy = 0;
    }
}

FrameReport startMatch(MatchWorld& world, uint32_t kickOffSeed) {
    MatchState& m = world.state;
    m.minutes = 5;
    m.seconds = 0;
    m.score[1] = 0;
    m.score[2] = 0;
    kickOff(world, kickOffSeed);
    FrameReport r;
    r.eventCount = 1;
    r.events[0] = MatchEvent{MatchEventKind::KickOff, 0, 0};
    return r;
}

FrameReport matchFrame(MatchWorld& world, const FrameInput& input) {
    // Replaces the generator's state before any draw of the frame, so the random order of the
    // contacts follows from the input.
    if (input.hasRandomState) world.random.state = input.randomState;
    Frame f{world, input, FrameReport{}, {}};
    f.report.result = runFrame(f);
    return f.report;
}

uint32_t worldChecksum(const MatchWorld& world) {
    // Depends on the memory layout, so sums compare only between builds that lay out MatchWorld
    // alike.
    return crc32(reinterpret_cast<const uint8_t*>(&world), sizeof world);
}

std::string_view setupName(const MatchSetup& setup, int player) {
    // The view points into setup and must not outlive it. A name of full length has no closing
    // zero, so the stored length is what counts.
    return std::string_view(setup.name[player], setup.nameLength[player]);
}

void setSetupName(MatchSetup& setup, int player, std::string_view name) {
    const std::size_t n = std::min(name.size(), nameCapacity);
    // Wipes the rest of a longer old name, which would otherwise still count in the checksum. The
    // new name must therefore not be a view of this same field.
    std::memset(setup.name[player], 0, nameCapacity);
    std::memcpy(setup.name[player], name.data(), n);
    setup.nameLength[player] = static_cast<uint8_t>(n);
}

/*
 * Turns a match state into the action bits one paddle holds for a frame. The chaser and the driver
 * decide from the current state; a person's states go into a ring, and personDecides reads an
 * older one. The carry count and the Person are kept by the caller between calls, and personBegin
 * prepares a Person before its first personActions.
 */
#include "ai/reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Offsets of up to two pixels press nothing, so a paddle at its target does not jitter: (5, -1)
// gives right alone.
uint8_t towards(int dx, int dy) {
    uint8_t bits = 0;
    if (dx < -2) bits |= action::left;
    if (dx > 2) bits |= action::right;
    if (dy < -2) bits |= action::up;
    if (dy > 2) bits |= action::down;
    return bits;
}

// Keys that brake on the way, so the paddle does not fly past the point.
uint8_t steerTo(const PaddleState& p, int tx, int ty) { return towards(tx - (p.x + 3 * p.vx), ty - (p.y + 3 * p.vy)); }

int goalLine(int player) { return player == 1 ? 370 : 30; }

}  // namespace

uint8_t chaserActions(Chaser& chaser, const MatchWorld& w, int player) {
    const PaddleState& p = w.state.paddle[player];
    const BallState& b = w.state.ball;
    if (p.carrying && ballInContactBox(w.state, player)) {
        ++chaser.carried;
        const bool near = std::abs(goalLine(player) - b.y) < 120 || chaser.carried > 90;
        const uint8_t run = towards(0, player == 1 ? 10 : -10);
        return near ? run : static_cast<uint8_t>(run | action::grab);
    }
    chaser.carried = 0;
    return static_cast<uint8_t>(steerTo(p, b.x - 13, b.y - 2) | action::grab);
}

uint8_t driverActions(const MatchWorld& w, int player) {
    const PaddleState& p = w.state.paddle[player];
    const BallState& b = w.state.ball;
    const int fw = player == 1 ? 1 : -1;
    const double gx = 160 - b.x, gy = goalLine(player) - b.y;
    // The floor of 1 avoids dividing by zero when the ball lies on the target.
    const double len = std::max(1.0, std::sqrt(gx * gx + gy * gy));
    const bool behind = fw * (b.y - p.y) > 0 && std::abs(p.x + 13 - b.x) < 14;
    if (behind) return towards(static_cast<int>(gx), static_cast<int>(gy));
    // Player 1 with the ball at (160, 270) has gx 0, gy 100 and len 100, so it heads for (147,
    // 244), where the behind test holds.
    const int bx = static_cast<int>(b.x - 24 * gx / len) - 13;
    const int by = static_cast<int>(b.y - 24 * gy / len) - 2;
    return steerTo(p, bx, by);
}

namespace {

struct PersonTraits {
    // delay must stay below personMaxDelay, or the ring slot is overwritten before it is read; an
    // openShotWithin of 0 turns the open shot off.
    int delay, every, missBy, aimOff, shootWithin, openShotWithin;
};
constexpr PersonTraits personTraits[2] = {
    {12, 6, 12, 20, 110, 0},  // casual
    {9, 4, 5, 8, 90, 110},    // good
};

int spread(Random& random, int size) {
    return static_cast<int>(randomBelow(random, static_cast<uint32_t>(2 * size + 1))) - size;
}

// Whether the other paddle stands between the ball and the goal's mouth.
bool goalOpen(const MatchState& m, int player) {
    const PaddleState& keeper = m.paddle[3 - player];
    const int line = goalLine(player);
    // Positive when the keeper and the goal line lie on the same side of the ball; a keeper level
    // with it gives 0, so the goal counts as open.
    const bool between = (keeper.y - m.ball.y) * (line - m.ball.y) > 0;
    return !between || keeper.x + 30 < 125 || keeper.x > 195;
}

uint8_t personDecides(Person& person, const MatchState& m) {
    const PersonTraits& t = personTraits[static_cast<int>(person.kind)];
    const int me = person.player;
    const PaddleState& p = m.paddle[me];
    const BallState& b = m.ball;
    if (p.carrying && ballInContactBox(m, me)) {
        if (person.carried == 0) person.aimX = 160 + spread(person.random, t.aimOff);
        // Counts frames, not decisions: steps of 6 pass 90 at 96, steps of 4 at 92.
        person.carried += t.every;
        const int distance = std::abs(goalLine(me) - b.y);
        const bool shoot = distance < t.shootWithin || person.carried > 90 ||
                           (t.openShotWithin > 0 && distance < t.openShotWithin && goalOpen(m, me));
        const uint8_t keys = towards(person.aimX - (b.x + 3 * p.vx), goalLine(me) - b.y);
        return shoot ? keys : static_cast<uint8_t>(keys | action::grab);
    }
    person.carried = 0;
    const int lead = t.delay / 2;
    const int tx = b.x + lead * b.vx - 15 + spread(person.random, t.missBy);
    const int ty = b.y + lead * b.vy - (me == 1 ? 2 : -1) + spread(person.random, t.missBy);
    return static_cast<uint8_t>(steerTo(p, tx, ty) | action::grab);
}

}  // namespace

void personBegin(Person& person, PersonKind kind, int player, uint32_t seed) {
    person = Person{};
    person.kind = kind;
    person.player = static_cast<uint8_t>(player);
    seedRandom(person.random, seed);
}

uint8_t personActions(Person& person, const MatchWorld& world) {
    const PersonTraits& t = personTraits[static_cast<int>(person.kind)];
    person.seen[person.frame % personMaxDelay] = world.state;
    // Before frame number delay there is no state old enough and the subtraction would wrap, so
    // the keys stay 0.
    if (person.waitFor <= 0 && person.frame >= static_cast<uint32_t>(t.delay)) {
        person.held = personDecides(person, person.seen[(person.frame - t.delay) % personMaxDelay]);
        // The decrement below runs in this same call, so a decision at frame 12 with every at 6
        // leads to the next at frame 18.
        person.waitFor = t.every;
    }
    --person.waitFor;
    ++person.frame;
    return person.held;
}

#include "ai/reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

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
    const double len = std::max(1.0, std::sqrt(gx * gx + gy * gy));
    const bool behind = fw * (b.y - p.y) > 0 && std::abs(p.x + 13 - b.x) < 14;
    if (behind) return towards(static_cast<int>(gx), static_cast<int>(gy));
    const int bx = static_cast<int>(b.x - 24 * gx / len) - 13;
    const int by = static_cast<int>(b.y - 24 * gy / len) - 2;
    return steerTo(p, bx, by);
}

#include "ai/computer.h"

#include <algorithm>
#include <cstdlib>

#include "ai/reference.h"
#include "rules/tables.h"

namespace {

// What makes a level: how late it sees, how often it thinks again, how far
// ahead it follows a shot, how many ways of carrying on it weighs before a
// shot, and how much its aim and timing wander.
struct LevelTraits {
    int delay;        // frames between the world and what it sees of it
    int thinkEvery;   // frames between two decisions
    int horizon;      // frames a shot is followed
    int carrySteps[3];
    int carryStepCount;
    int aimNoise;     // pixels off where it means to carry the ball
    int timingNoise;  // frames it may let go late
    int maxCarry;     // frames it carries before it shoots whatever the aim
    int planHold;     // frames a plan holds its first keys
};

constexpr LevelTraits traits[4] = {
    {},
    {3, 2, 30, {0, 0, 0}, 1, 10, 3, 130, 14},   // HELPPO
    {2, 2, 40, {0, 8, 0}, 2, 4, 1, 150, 14},    // NORMAALI
    {1, 1, 35, {0, 6, 12}, 3, 0, 0, 160, 14},   // VAIKEA
};

const LevelTraits& traitsOf(const ComputerPlayer& c) { return traits[static_cast<int>(c.level)]; }


// Player 1 plays down the pitch (+y), player 2 up it.
int forward(int player) { return player == 1 ? 1 : -1; }

uint8_t directionBits(int sx, int sy) {
    uint8_t bits = 0;
    if (sx < 0) bits |= action::left;
    if (sx > 0) bits |= action::right;
    if (sy < 0) bits |= action::up;
    if (sy > 0) bits |= action::down;
    return bits;
}

int noise(Random& random, int size) {
    if (size <= 0) return 0;
    return static_cast<int>(randomBelow(random, static_cast<uint32_t>(2 * size + 1))) - size;
}

// A copy of the world to think with: it draws from the computer's own
// generator, so nothing it simulates reveals the match's coming draws.
MatchWorld thinkingCopy(ComputerPlayer& c, const MatchWorld& w) {
    MatchWorld copy = w;
    seedRandom(copy.random, randomBelow(c.random, 0xFFFFFFFFu));
    return copy;
}

// One simulated frame: the computer's actions, the other side as the
// computer guesses it plays (the chaser's way: after the ball, catching
// what it can), the clock standing still.
FrameReport simulate(MatchWorld& copy, int player, uint8_t actions) {
    FrameInput input;
    input.actions[player] = actions;
    Chaser chaser;
    input.actions[3 - player] = chaserActions(chaser, copy, 3 - player);
    input.second = static_cast<uint8_t>(copy.state.lastSecond);
    return matchFrame(copy, input);
}

bool goalFor(const FrameReport& r, int player, bool& against) {
    for (int k = 0; k < r.eventCount; ++k)
        if (r.events[k].kind == MatchEventKind::Goal) {
            against = r.events[k].player != player;
            return true;
        }
    return false;
}

// The world as the computer believes it is now: what it saw `delay` frames
// ago, run on with the actions it has held since and the other side idle;
// its own paddle it knows as it is.
MatchWorld estimateNow(ComputerPlayer& c, const MatchWorld& world) {
    const int delay = std::min<int>(traitsOf(c).delay, static_cast<int>(c.frame));
    const uint32_t from = c.frame - static_cast<uint32_t>(delay);
    MatchWorld est = thinkingCopy(c, c.seen[from % computerMaxDelay]);
    for (uint32_t f = from; f < c.frame; ++f) {
        if (simulate(est, c.player, c.did[f % computerMaxDelay]).result != FrameResult::Play) {
            est = thinkingCopy(c, world);
            est.state.ball = c.seen[from % computerMaxDelay].state.ball;
            break;
        }
    }
    est.state.paddle[c.player] = world.state.paddle[c.player];
    return est;
}

// Where the paddle stands to have the ball in the middle of its catch box;
// never so near its own end wall that a ball caught there lies in its own
// goal.
void catchSpot(int player, const BallState& ball, int& x, int& y) {
    x = ball.x + ball.width / 2 - 14;
    y = player == 1 ? ball.y - 2 : ball.y - 1;
    if (ball.x < 110 || ball.x > 200) return;
    y = player == 1 ? std::max(y, 31) : std::min(y, 358);
}

// Keys that take the paddle toward (tx, ty) and slow it down on arrival.
uint8_t steer(const PaddleState& p, int tx, int ty, int maxSpeed) {
    auto axis = [maxSpeed](int position, int velocity, int target) {
        const int error = target - position;
        int wanted = error * 3 / 10;
        wanted = std::clamp(wanted, -maxSpeed, maxSpeed);
        if (velocity < wanted) return 1;
        if (velocity > wanted) return -1;
        return 0;
    };
    return directionBits(axis(p.x, p.vx, tx), axis(p.y, p.vy, ty));
}

// Follows a shot in a copy: carried on in `direction` for `steps` frames,
// then let go. A goal for the computer scores highest, the sooner the
// better; one against, lowest; otherwise how far the ball got toward the
// other goal and how near its mouth.
int shotValue(ComputerPlayer& c, const MatchWorld& est, uint8_t direction, int steps, int horizon) {
    MatchWorld copy = thinkingCopy(c, est);
    const int me = c.player;
    for (int f = 0; f < steps + horizon; ++f) {
        const uint8_t actions = f < steps ? static_cast<uint8_t>(direction | action::grab) : f == steps ? direction : 0;
        const FrameReport r = simulate(copy, me, actions);
        bool against = false;
        if (goalFor(r, me, against)) return against ? -100000 : 100000 - 50 * f;
        if (r.result != FrameResult::Play) break;
        // Caught by the other side: the shot is lost.
        if (copy.state.paddle[3 - me].carrying) return -50000;
    }
    const BallState& b = copy.state.ball;
    const int progress = forward(me) * (b.y - 200);
    return progress - std::abs(b.x + b.width / 2 - 160) / 2;
}

// Carrying: shoot when a shot scores, or carry on toward a place in front
// of the goal from which one will; shoot anyway after a while.
uint8_t whileCarrying(ComputerPlayer& c, const MatchWorld& est) {
    const LevelTraits& t = traitsOf(c);
    const int me = c.player;
    const PaddleState& p = est.state.paddle[me];
    const int fw = forward(me);
    if (c.carried <= t.thinkEvery) {
        // Aim at the side of the goal away from the other paddle.
        const PaddleState& other = est.state.paddle[3 - me];
        c.aimX = static_cast<int16_t>((other.x + 15 < 160 ? 178 : 112) + noise(c.random, t.aimNoise));
    }
    const int sideways[3] = {0, -1, 1};
    int best = -1000000;
    uint8_t bestDirection = 0;
    int bestSteps = 0;
    for (int sx : sideways)
        for (int sy : {fw, 0})
            for (int k = 0; k < t.carryStepCount; ++k) {
                if (sx == 0 && sy == 0 && t.carrySteps[k] > 0) continue;
                const uint8_t direction = directionBits(sx, sy);
                const int v = shotValue(c, est, direction, t.carrySteps[k], t.horizon);
                if (v > best) {
                    best = v;
                    bestDirection = direction;
                    bestSteps = t.carrySteps[k];
                }
            }
    if (best > 50000 && bestSteps == 0) {
        // A person's timing: the slower levels may let go a little late.
        const int late = static_cast<int>(randomBelow(c.random, static_cast<uint32_t>(t.timingNoise + 1)));
        if (late == 0) return bestDirection;
        c.releaseIn = late - 1;
        c.releaseDirection = bestDirection;
        return static_cast<uint8_t>(bestDirection | action::grab);
    }
    if (best > 50000) return static_cast<uint8_t>(bestDirection | action::grab);
    // The other paddle close by: shoot the best way rather than lose the ball.
    const PaddleState& other = est.state.paddle[3 - me];
    if (std::abs(other.x - p.x) < 40 && std::abs(other.y - p.y) < 40 && bestSteps == 0) return bestDirection;
    // Never parked on the ball: after a while it shoots forward whatever the aim.
    if (c.carried > t.maxCarry) return directionBits(0, fw);
    // Toward the place to shoot from: beside the middle, well in front of the goal.
    const int ty = me == 1 ? 250 : 150;
    const int carrySpeed = paddleStats(est.setup.paddle[me]).carrySpeed;
    return static_cast<uint8_t>(steer(p, c.aimX - 15, ty, carrySpeed) | action::grab);
}

// Whether the paddle really has the ball: its catch flag outlives a ball
// knocked away.
bool holdsBall(const MatchState& m, int player) { return m.paddle[player].carrying && ballInContactBox(m, player); }

// How good a moment of play is for the computer: the ball far up the pitch
// toward the other goal, moving that way, near the middle of the mouth, and
// its own paddle near the ball.
int positionValue(int me, const MatchWorld& w) {
    const BallState& b = w.state.ball;
    const PaddleState& p = w.state.paddle[me];
    const int fw = forward(me);
    const int bx = b.x + b.width / 2;
    const int progress = fw * (b.y - 200);
    const int pace = fw * b.vy;
    const int mouth = -std::abs(bx - 160);
    const int reach = -std::max(std::abs(p.x + 15 - bx), std::abs(p.y + 4 - b.y));
    // Between the ball and its own goal, in line with the mouth, it can stop a shot.
    const int ownGoal = me == 1 ? 30 : 370;
    const bool goalSide = (p.y - b.y) * fw < 0;
    const int guard = goalSide ? 60 - std::abs(p.x + 15 - (bx + 160) / 2) / 2 : -60;
    const int threat = std::abs(ownGoal - b.y) < 200 || pace < 0 ? 3 : 1;
    return 4 * progress + 20 * pace + mouth + 2 * reach + threat * guard;
}

// The simple way to the ball inside a simulation: at its catch spot,
// braking on the way, the catch held.
uint8_t chase(int me, const MatchWorld& w) {
    int tx = 0, ty = 0;
    catchSpot(me, w.state.ball, tx, ty);
    const PaddleState& p = w.state.paddle[me];
    return static_cast<uint8_t>(steer(p, tx, ty, paddleStats(w.setup.paddle[me]).speed) | action::grab);
}

// Between the ball and the middle of its own goal, a little way from the
// ball, the catch held: where a shot at the goal meets the paddle.
uint8_t guard(int me, const MatchWorld& w) {
    const BallState& b = w.state.ball;
    const int goalY = me == 1 ? 30 : 370;
    const int bx = b.x + b.width / 2;
    const int dx = 160 - bx, dy = goalY - b.y;
    const int len = std::max(1, std::max(std::abs(dx), std::abs(dy)));
    const int reach = std::min(40, len / 2);
    const PaddleState& p = w.state.paddle[me];
    return static_cast<uint8_t>(steer(p, bx + dx * reach / len - 15, b.y + dy * reach / len - 2,
                                      paddleStats(w.setup.paddle[me]).speed) |
                                action::grab);
}

// The ways a plan goes on after its first keys.
enum class Then : uint8_t { Chase, Guard };

// Plays a plan in a copy: `first` for `hold` frames, then the simple way to
// the ball or the guard, until a goal, a catch or the horizon.
int planValue(ComputerPlayer& c, const MatchWorld& est, uint8_t first, int hold, int horizon,
              Then then = Then::Chase) {
    MatchWorld copy = thinkingCopy(c, est);
    const int me = c.player;
    for (int f = 0; f < horizon; ++f) {
        const uint8_t after = then == Then::Chase ? chase(me, copy) : guard(me, copy);
        const FrameReport r = simulate(copy, me, f < hold ? first : after);
        bool against = false;
        if (goalFor(r, me, against)) return against ? -100000 + 50 * f : 100000 - 50 * f;
        if (r.result != FrameResult::Play) break;
        if (holdsBall(copy.state, me)) return 20000 - 20 * f + positionValue(me, copy);
        if (holdsBall(copy.state, 3 - me)) return -20000 + 20 * f + positionValue(me, copy);
    }
    return positionValue(me, copy);
}

// Not carrying: of a few plans (each way with or without the catch held,
// for a moment, and then after the ball), the one that plays out best.
uint8_t playBall(ComputerPlayer& c, const MatchWorld& est) {
    const LevelTraits& t = traitsOf(c);
    const int me = c.player;
    uint8_t bestFirst = chase(me, est);
    int best = planValue(c, est, bestFirst, 0, t.horizon);
    if (const int v = planValue(c, est, 0, 0, t.horizon, Then::Guard); v > best) {
        best = v;
        bestFirst = guard(me, est);
    }
    for (int sx = -1; sx <= 1; ++sx)
        for (int sy = -1; sy <= 1; ++sy)
            for (uint8_t grab : {uint8_t{0}, action::grab}) {
                const uint8_t first = static_cast<uint8_t>(directionBits(sx, sy) | grab);
                const int v = planValue(c, est, first, t.planHold, t.horizon);
                if (v > best) {
                    best = v;
                    bestFirst = first;
                }
            }
    return bestFirst;
}

uint8_t decide(ComputerPlayer& c, const MatchWorld& world) {
    const MatchWorld est = estimateNow(c, world);
    if (holdsBall(world.state, c.player)) return whileCarrying(c, est);
    return playBall(c, est);
}

}  // namespace

void computerBegin(ComputerPlayer& c, int player, ComputerLevel level, uint32_t seed) {
    c = ComputerPlayer{};
    c.player = static_cast<uint8_t>(player);
    c.level = level;
    seedRandom(c.random, seed);
}

uint8_t computerActions(ComputerPlayer& c, const MatchWorld& world) {
    const LevelTraits& t = traitsOf(c);
    c.seen[c.frame % computerMaxDelay] = world;
    if (holdsBall(world.state, c.player)) {
        ++c.carried;
    } else if (c.carried > 0) {
        // The ball has left the paddle: think again at once.
        c.carried = 0;
        c.releaseIn = -1;
        c.thinkIn = 0;
    }
    if (c.releaseIn > 0) {
        // A shot decided: carry on until the moment comes, then let go.
        c.held = static_cast<uint8_t>(c.releaseDirection | action::grab);
        --c.releaseIn;
    } else if (c.releaseIn == 0) {
        c.held = c.releaseDirection;
        c.releaseIn = -1;
        c.thinkIn = t.thinkEvery;
    } else {
        if (c.thinkIn <= 0) {
            c.held = decide(c, world);
            c.thinkIn = t.thinkEvery;
        }
        --c.thinkIn;
    }
    c.did[c.frame % computerMaxDelay] = c.held;
    ++c.frame;
    return c.held;
}

int computerPaddleChoice(ComputerLevel level) {
    // The stronger levels take the paddles whose speed, acceleration and shot
    // add up to the most; the easiest takes the first, plain one.
    if (level == ComputerLevel::Easy) return 1;
    int best = 1, second = 1, bestSum = -1, secondSum = -1;
    for (int paddle = 1; paddle <= paddleCount; ++paddle) {
        const PaddleStats s = paddleStats(paddle);
        const int sum = s.speed + s.acceleration + s.shotSpeed + s.carrySpeed;
        if (sum > bestSum) {
            second = best;
            secondSum = bestSum;
            best = paddle;
            bestSum = sum;
        } else if (sum > secondSum) {
            second = paddle;
            secondSum = sum;
        }
    }
    return level == ComputerLevel::Hard ? best : second;
}

const char* computerLevelName(ComputerLevel level) {
    switch (level) {
        case ComputerLevel::Easy: return "HELPPO";
        case ComputerLevel::Normal: return "NORMAALI";
        case ComputerLevel::Hard: return "VAIKEA";
    }
    return "";
}

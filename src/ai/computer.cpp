#include "ai/computer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/reference.h"
#include "rules/tables.h"

namespace {

// What a point on the scale of strength makes of the player.
struct Traits {
    int delay;       // frames between the world and what it sees of it
    int gap;         // frames between two changes of its keys
    int horizon;     // frames a plan is followed in a copy
    int aimNoise;    // pixels off where it means to carry the ball
    int valueNoise;  // how far it misjudges what a plan is worth
    int missWide;    // in 1000: a shot that goes off wide of the aim
    int maxCarry;    // frames it carries before it shoots whatever the aim
    int minCarry;    // frames it carries, with room, before it shoots
    int collectFor;  // frames after a kick-off it collects the ball, not knocks it on
    int kickOffPause;  // frames it takes to take in a kick-off before it moves
    int pressedWithin; // carrying, how near the other paddle may come before it shoots whatever the aim
    int guardWeight;   // how much it cares to stand between the ball and its own goal
    int guardReach;    // how far from the ball, toward its own goal, it stands on guard
};

double mixOf(double a, double b, double t) { return a + (b - a) * t; }

// Between the points 0, 1 (HELPPO), 2 (NORMAALI) and 3 (VAIKEA).
double along(double x, const double (&at)[4]) {
    x = std::clamp(x, 0.0, 3.0);
    const int k = std::min(2, static_cast<int>(x));
    return mixOf(at[k], at[k + 1], x - k);
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

Traits traitsAt(double x) {
    Traits t;
    t.delay = rounded(along(x, {15, 12, 9, 6}));
    t.gap = rounded(along(x, {10, 10, 8, 8}));
    t.horizon = rounded(along(x, {24, 26, 30, 30}));
    t.aimNoise = rounded(along(x, {40, 30, 5, 0}));
    t.valueNoise = rounded(along(x, {3000, 1500, 50, 0}));
    t.missWide = rounded(along(x, {900, 500, 20, 0}));
    t.maxCarry = rounded(along(x, {150, 130, 140, 150}));
    t.minCarry = rounded(along(x, {20, 20, 30, 30}));
    t.collectFor = 120;
    t.kickOffPause = rounded(along(x, {24, 20, 16, 13}));
    t.pressedWithin = rounded(along(x, {44, 44, 10, 0}));
    t.guardWeight = rounded(along(x, {3, 3, 25, 25}));
    // VAIKEA stands close up to the ball it guards: a carry runs into its
    // catch before a shot is let go.
    t.guardReach = rounded(along(x, {40, 40, 40, 10}));
    return t;
}

Traits traitsOf(const ComputerPlayer& c) { return traitsAt(c.strength); }

// Frames over which the thinking for a change is spread.
int thinkFrames(const Traits& t) { return t.gap - 1; }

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

// Ahead on the score it plays for time: from a lead of `asPlayer1` goals
// (as player 1) or `asPlayer2` (as player 2) it guards its goal and keeps
// the ball `keepFrames` frames before it goes for another goal. The top
// side's goals come harder, so there it plays on longer; NORMAALI plays for
// time soonest, as a person who has just got ahead holds on to it.
struct PlayForTime {
    int asPlayer1, asPlayer2, keepFrames;
};

PlayForTime playForTime(ComputerLevel level) {
    if (level == ComputerLevel::Normal) return {4, 1, 600};
    return {7, 3, 300};
}

// SOPIVA, one goal ahead, keeps the ball until it is taken, and level it
// keeps it ten seconds before it goes for goal: the fewer goals, the closer
// the match stays.
constexpr int suitableAheadBy = 1;
constexpr int suitableKeepsWhileLevel = 600;

// Whether it is far enough ahead to play for time: against a paddle that
// stands still too, where it keeps the ball in the middle of the pitch
// rather than leave it lying for a run at the goal every two seconds.
bool wellAhead(const ComputerPlayer& c) {
    if (c.level == ComputerLevel::Suitable) return c.lead >= suitableAheadBy;
    const PlayForTime p = playForTime(c.level);
    return c.lead >= (c.player == 1 ? p.asPlayer1 : p.asPlayer2);
}

// How long it keeps the ball before it goes for goal.
int keepsFor(const ComputerPlayer& c) {
    if (c.level == ComputerLevel::Suitable) return wellAhead(c) ? 1 << 20 : c.lead == 0 ? suitableKeepsWhileLevel : 0;
    return wellAhead(c) ? playForTime(c.level).keepFrames : 0;
}

// SOPIVA takes in a kick-off as slowly as at its weakest, however it plays.
int kickOffPause(const ComputerPlayer& c, const Traits& t) {
    return c.level == ComputerLevel::Suitable ? traitsAt(0).kickOffPause : t.kickOffPause;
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
// what it can; standing still if it has stood still for a good while), the
// clock standing still.
FrameReport simulate(ComputerPlayer& c, MatchWorld& copy, uint8_t actions) {
    ++c.work.frames;
    FrameInput input;
    input.actions[c.player] = actions;
    Chaser chaser;
    if (c.otherStill < 30) input.actions[3 - c.player] = chaserActions(chaser, copy, 3 - c.player);
    input.second = static_cast<uint8_t>(copy.state.lastSecond);
    input.kickOffSeed = copy.random.lastSeed;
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

// Whether the paddle really has the ball: its catch flag outlives a ball
// knocked away.
bool holdsBall(const MatchState& m, int player) { return m.paddle[player].carrying && ballInContactBox(m, player); }

// With the goal kick on, the attacker may not follow the ball into the
// defender's end zone: a ball that comes to rest there, beside the mouth,
// is out of its reach for good.
// Near that place: a ball there is soon lost to the defender or left dead.
bool nearOutOfReach(int me, const MatchWorld& w) {
    const BallState& b = w.state.ball;
    const bool beyond = me == 1 ? b.y > 335 : b.y < 60;
    const bool beside = b.x < 120 || b.x > 200 - b.width;
    return w.setup.options.goalKick && beyond && beside;
}

// Where the ball comes to rest if nobody touches it: its rolling and the
// walls as the computer has come to know them. False when it rolls into a
// goal first.
bool restingBall(const MatchWorld& w, BallState& rest) {
    BallState b = w.state.ball;
    const ArenaStats arena = arenaStats(w.setup.arena);
    const int divisor = 9 - arena.wallBounce;
    int roll = w.state.ballRollCount;
    for (int f = 0; f < 600 && (b.vx != 0 || b.vy != 0); ++f) {
        if (++roll >= (b.heightLevel == 1 ? arena.ballRolling : 2)) {
            b.vx = stepTowardZero(b.vx);
            b.vy = stepTowardZero(b.vy);
            roll = 0;
        }
        b.x = static_cast<int16_t>(b.x + b.vx);
        b.y = static_cast<int16_t>(b.y + b.vy);
        if (b.x < 19) b.x = 19, b.vx = bounceVelocity(b.vx, divisor);
        if (b.y < 22) b.y = 22, b.vy = bounceVelocity(b.vy, divisor);
        if (b.x > 300 - b.width) b.x = static_cast<int16_t>(300 - b.width), b.vx = bounceVelocity(b.vx, divisor);
        if (b.y > 377 - b.height) b.y = static_cast<int16_t>(377 - b.height), b.vy = bounceVelocity(b.vy, divisor);
        const bool mouth = b.x >= 125 && b.x <= 195 - b.width;
        if (mouth && (b.y < 37 || b.y > 361 - b.height)) return false;
        const int speed = std::max(std::abs(int{b.vx}), std::abs(int{b.vy}));
        b.heightLevel = static_cast<int16_t>(speed <= 3 ? 1 : speed <= 7 ? 2 : speed <= 10 ? 3 : speed <= 13 ? 4 : speed <= 18 ? 5 : 6);
        b.width = b.height = static_cast<uint8_t>(4 + b.heightLevel);
    }
    rest = b;
    return true;
}

bool outOfReach(int me, const MatchWorld& w) {
    if (!w.setup.options.goalKick) return false;
    const BallState& b = w.state.ball;
    const bool beyond = me == 1 ? b.y > 358 : b.y < 36;
    const bool beside = b.x < 125 || b.x > 195 - b.width;
    return beyond && beside;
}

// Against a paddle that stands still on its line with the goal kick on,
// a ball that goes loose past that line beside the mouth is gone for good:
// the attacker may not follow it there, and nobody else will play it. It
// takes a paddle for one that stands still when it has not moved for two
// seconds, or not at all since the match began (one that stands still for
// a moment, taking in a kick-off, would come for the ball).
bool standsStill(const ComputerPlayer& c) {
    return c.otherStill >= 120 || (c.otherStill >= 30 && c.otherStill + 20 >= static_cast<int>(c.frame));
}

bool guardsTheLine(const ComputerPlayer& c) { return c.setup.options.goalKick && standsStill(c); }

// Frames of the decision's call kept back for the line guard's trials.
int lineGuardReserve(const ComputerPlayer& c) { return guardsTheLine(c) ? 4 * 2 * traitsOf(c).gap : 0; }

// A ball beside the mouth and beyond the line the attacker's paddle stops
// at, out of its catch box even at the line; `margin` pixels nearer the
// field, where only a paddle already on the line can take it.
bool pastTheLine(int me, const BallState& b, int margin = 0) {
    const bool beyond = me == 1 ? b.y > 360 - margin : b.y < 39 - b.height + margin;
    return beyond && (b.x < 125 || b.x > 195 - b.width);
}

bool lostPastTheLine(int me, const MatchState& m) { return !holdsBall(m, me) && pastTheLine(me, m.ball); }

// A loose ball that will come to rest out of the attacker's reach: against
// a player who stands still it is lost for good, against one who plays it
// is theirs.
int deadBallCost(const ComputerPlayer& c, const MatchWorld& w) {
    if (!w.setup.options.goalKick || holdsBall(w.state, 1) || holdsBall(w.state, 2)) return 0;
    MatchWorld rested = w;
    if (!restingBall(w, rested.state.ball) || !outOfReach(c.player, rested)) return 0;
    return c.otherStill >= 30 ? 30000 : 1500;
}

// The world as the computer believes it is at `until`: what it saw `delay`
// frames before `now`, run on with the actions it has held since and will
// hold until then.
MatchWorld guessAt(ComputerPlayer& c, int delay, uint32_t now, uint32_t until) {
    const uint32_t from = now - static_cast<uint32_t>(std::min<int>(delay, static_cast<int>(now)));
    MatchWorld seen;
    seen.state = c.seen[from % computerMemory];
    seen.setup = c.setup;
    MatchWorld guess = thinkingCopy(c, seen);
    for (uint32_t f = from; f < until; ++f) {
        const uint8_t actions = f < now ? c.did[f % computerMemory] : c.held;
        MatchWorld next = guess;
        if (simulate(c, next, actions).result != FrameResult::Play) break;
        guess = next;
    }
    return guess;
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

// Keys to hold for `gap` frames that bring the paddle nearest to (tx, ty)
// and slowest there: a person's taps, not a steering wheel. Going to meet
// the ball, passing through the point is as good as stopping on it: a
// paddle with its catch held takes the ball on the way. Carrying, it never
// moves back toward its own goal: the ball would drop out of the catch.
enum class Steer : uint8_t { Stop, Meet, Carry };

uint8_t heldSteer(const MatchWorld& w, int me, int tx, int ty, int gap, Steer way = Steer::Stop) {
    const PaddleState& p = w.state.paddle[me];
    const PaddleStats stats = paddleStats(w.setup.paddle[me]);
    const int gain = std::max(1, stats.acceleration < 4 ? (stats.acceleration + 2) / 5 : (stats.acceleration + 1) / 3);
    const int cap = p.carrying ? stats.carrySpeed : stats.speed;
    const int slickness = arenaStats(w.setup.arena).slickness;
    auto axis = [&](int position, int velocity, int target, int forbidden) {
        int bestSign = 0, bestCost = 1 << 30;
        for (int sign : {0, -1, 1}) {
            int x = position, v = velocity, back = 0, closest = std::abs(x - target);
            int friction = w.state.paddleFrictionCount;
            for (int f = 0; f < gap; ++f) {
                if (++friction >= slickness) {
                    v = stepTowardZero(static_cast<int16_t>(v));
                    friction = 0;
                }
                x += v;
                v = std::clamp(v + sign * gain, -cap, cap);
                if (forbidden != 0 && v * forbidden > 0) ++back;
                closest = std::min(closest, std::abs(x - target));
            }
            int cost = std::abs(x - target) + 2 * std::abs(v) + 1000 * back;
            if (way == Steer::Meet) cost = 3 * closest + std::abs(x - target);
            if (cost < bestCost) {
                bestCost = cost;
                bestSign = sign;
            }
        }
        return bestSign;
    };
    return directionBits(axis(p.x, p.vx, tx, 0), axis(p.y, p.vy, ty, way == Steer::Carry ? -forward(me) : 0));
}

// How good a moment of play is for the computer: the ball far up the pitch
// toward the other goal, moving that way, near the middle of the mouth, and
// its own paddle near the ball, or between it and its own goal.
int positionValue(int me, const MatchWorld& w, int guardWeight) {
    const BallState& b = w.state.ball;
    const PaddleState& p = w.state.paddle[me];
    const int fw = forward(me);
    const int bx = b.x + b.width / 2;
    const int progress = fw * (b.y - 200);
    const int pace = fw * b.vy;
    const int mouth = -std::abs(bx - 160);
    const int reach = -std::max(std::abs(p.x + 15 - bx), std::abs(p.y + 4 - b.y));
    const int ownGoal = me == 1 ? 30 : 370;
    const bool goalSide = (p.y - b.y) * fw < 0;
    const int guard = goalSide ? 60 - std::abs(p.x + 15 - (bx + 160) / 2) / 2 : -60;
    const int threat = std::abs(ownGoal - b.y) < 200 || pace < 0 ? guardWeight : 1;
    const int corner = nearOutOfReach(me, w) && !holdsBall(w.state, me) ? -600 : 0;
    return 4 * progress + 20 * pace + mouth + 2 * reach + threat * guard + corner;
}

// The simple way to the ball inside a simulation: at its catch spot,
// braking on the way, the catch held.
uint8_t chase(int me, const MatchWorld& w, int gap) {
    int tx = 0, ty = 0;
    BallState ball = w.state.ball;
    ball.x = static_cast<int16_t>(ball.x + ball.vx * gap / 2);
    ball.y = static_cast<int16_t>(ball.y + ball.vy * gap / 2);
    catchSpot(me, ball, tx, ty);
    // A ball between the paddle and its own goal is taken from its far
    // side: running back onto it, the catch would drop it at once.
    const PaddleState& p = w.state.paddle[me];
    if (me == 1 && p.y > ball.y + 4) ty = ball.y - 18;
    if (me == 2 && p.y < ball.y - 9) ty = ball.y + 14;
    return static_cast<uint8_t>(heldSteer(w, me, tx, ty, gap, Steer::Meet) | action::grab);
}

// Between the ball and the middle of its own goal, `within` pixels from the
// ball at most, the catch held: where a shot at the goal meets the paddle.
uint8_t guard(int me, const MatchWorld& w, int gap, int within) {
    const BallState& b = w.state.ball;
    const int goalY = me == 1 ? 30 : 370;
    const int bx = b.x + b.width / 2;
    const int dx = 160 - bx, dy = goalY - b.y;
    const int len = std::max(1, std::max(std::abs(dx), std::abs(dy)));
    const int reach = std::min(within, len / 2);
    return static_cast<uint8_t>(heldSteer(w, me, bx + dx * reach / len - 15, b.y + dy * reach / len - 2, gap) |
                                action::grab);
}

// The ways a plan goes on after its first keys.
enum Then : uint8_t { ThenChase, ThenGuard };
// First keys that are the way it goes on, from the start.
constexpr uint8_t followAtOnce = 0xFF;

uint8_t follow(int me, const MatchWorld& w, Then then, const Traits& t) {
    return then == ThenChase ? chase(me, w, t.gap) : guard(me, w, t.gap, t.guardReach);
}

// Plays a plan in a copy: `first` held until the next change, then the
// simple way to the ball or the guard, until a goal, a catch or the horizon.
int planValue(ComputerPlayer& c, const MatchWorld& from, uint8_t first, Then then) {
    const Traits t = traitsOf(c);
    MatchWorld copy = thinkingCopy(c, from);
    const int me = c.player;
    int caughtAt = -1;
    // Nothing to guard against a paddle that stands still.
    const int guardWeight = c.otherStill >= 30 ? 0 : wellAhead(c) ? 60 : t.guardWeight;
    uint8_t keys = first;
    for (int f = 0; f < t.horizon; ++f) {
        // After the first keys, the plan changes its keys as seldom as the player does.
        if ((f >= t.gap || first == followAtOnce) && f % t.gap == 0) keys = follow(me, copy, then, t);
        const FrameReport r = simulate(c, copy, keys);
        bool against = false;
        if (goalFor(r, me, against)) return against ? -100000 + 50 * f : 100000 - 50 * f;
        if (r.result != FrameResult::Play) break;
        if (outOfReach(me, copy)) return -30000 + positionValue(me, copy, guardWeight);
        // A catch counts, from when it was made, if it lasts past the first
        // keys and a few frames more: held on, they may run the paddle back
        // off the ball, and a paddle that meets the ball running toward its
        // own goal drops it at once.
        if (!holdsBall(copy.state, me)) caughtAt = -1;
        else if (caughtAt < 0) caughtAt = f;
        if (f + 1 < t.gap) continue;
        if (caughtAt >= 0 && f - caughtAt >= 3) return 20000 - 150 * caughtAt + positionValue(me, copy, guardWeight);
        if (holdsBall(copy.state, 3 - me)) return -20000 + 40 * f + positionValue(me, copy, guardWeight);
    }
    return positionValue(me, copy, guardWeight) - deadBallCost(c, copy);
}

// Follows a shot in a copy: carried on in `direction` for `steps` frames,
// then let go. A goal for the computer scores highest, the sooner the
// better; one against, lowest; a catch by the other side is a lost shot;
// otherwise how far the ball got toward the other goal and how near its
// mouth, and never a ball left out of reach.
int shotValue(ComputerPlayer& c, const MatchWorld& from, uint8_t direction, int steps) {
    const Traits t = traitsOf(c);
    MatchWorld copy = thinkingCopy(c, from);
    const int me = c.player;
    for (int f = 0; f < steps + t.horizon; ++f) {
        const uint8_t keys = f < steps ? static_cast<uint8_t>(direction | action::grab) : f == steps ? direction : 0;
        const FrameReport r = simulate(c, copy, keys);
        bool against = false;
        // A ball carried over the line goes in for sure; a shot may yet be
        // knocked wide.
        if (goalFor(r, me, against)) return against ? -100000 : 100000 - 50 * f + (f <= steps ? 5000 : 0);
        if (r.result != FrameResult::Play) break;
        if (copy.state.paddle[3 - me].carrying) return -50000;
        if (outOfReach(me, copy)) return -40000;
    }
    const BallState& b = copy.state.ball;
    const int progress = forward(me) * (b.y - 200);
    return progress - std::abs(b.x + b.width / 2 - 160) / 2 + (nearOutOfReach(me, copy) ? -600 : 0) -
           deadBallCost(c, copy);
}

// The plans weighed for a change: carrying, each way to shoot now or after
// one more stretch of carrying; otherwise each way (or none) with the catch
// held or not, then after the ball or on guard.
void listPlans(ComputerPlayer& c) {
    c.planCount = c.planDone = 0;
    const Traits t = traitsOf(c);
    // After a kick-off it first collects the ball rather than knock it on,
    // and it never knocks it on past a paddle that stands still: the ball
    // could come to rest out of its reach.
    const bool collecting = c.sinceKickOff < t.collectFor || c.otherStill >= 30;
    // While the other side carries the ball it first gets back between the
    // ball and its own goal.
    const bool defending = c.strength >= 1.5 && holdsBall(c.guess.state, 3 - c.player);
    for (int sx = -1; sx <= 1; ++sx)
        for (int sy = -1; sy <= 1; ++sy) {
            const uint8_t way = directionBits(sx, sy);
            if (c.carrying) {
                for (int steps : {0, t.gap}) {
                    if (steps > 0 && way == 0) continue;
                    c.planKeys[c.planCount] = way;
                    c.planSteps[c.planCount] = static_cast<uint8_t>(steps);
                    ++c.planCount;
                }
                continue;
            }
            for (uint8_t grab : {uint8_t{0}, action::grab, followAtOnce})
                for (Then then : {ThenChase, ThenGuard}) {
                    if (grab == followAtOnce && (sx != 0 || sy != 0)) continue;
                    if (grab == 0 && (then == ThenGuard || collecting)) continue;
                    if (then == ThenGuard && c.strength < 1.5) continue;
                    if (then == ThenChase && defending) continue;
                    c.planKeys[c.planCount] = grab == followAtOnce ? grab : static_cast<uint8_t>(way | grab);
                    c.planThen[c.planCount] = then;
                    ++c.planCount;
                }
        }
}

// The most frames weighing a plan simulates (kept in step with weighPlans:
// the budget goes by it).
int planFrames(const ComputerPlayer& c, const Traits& t, int k) {
    if (!c.carrying) return t.horizon;
    return c.planSteps[k] > 0 ? c.planSteps[k] + t.horizon : 2 * t.horizon;
}

// The frames the plans not yet weighed may still simulate.
int framesLeft(const ComputerPlayer& c) {
    const Traits t = traitsOf(c);
    int frames = 0;
    for (int k = c.planDone; k < c.planCount; ++k) frames += planFrames(c, t, k);
    return frames;
}

// Weighs more plans in their order while that brings this call's frames
// nearer to `frames`, within `limit`; the rest wait for the next call.
void weighPlans(ComputerPlayer& c, int frames, int limit) {
    const Traits t = traitsOf(c);
    for (; c.planDone < c.planCount; ++c.planDone) {
        const int k = c.planDone;
        const int bound = planFrames(c, t, k);
        if (c.work.frames + bound > limit || c.work.frames + bound / 2 > frames) break;
        ++c.work.plans;
        const int before = c.work.frames;
        // A shot let go now is followed twice and counts by its worse end:
        // the ball may be knocked off its way.
        int v = 0;
        if (!c.carrying) v = planValue(c, c.guess, c.planKeys[k], static_cast<Then>(c.planThen[k]));
        else if (c.planSteps[k] > 0) v = shotValue(c, c.guess, c.planKeys[k], c.planSteps[k]);
        else v = std::min(shotValue(c, c.guess, c.planKeys[k], 0), shotValue(c, c.guess, c.planKeys[k], 0));
        c.planValue[k] = v + noise(c.random, t.valueNoise);
        if (c.work.frames - before > bound) ++c.work.overBound;
    }
}

// The best of the plans weighed; -1 if none was.
int bestPlan(const ComputerPlayer& c, bool shotsOnly) {
    int best = -1;
    for (int k = 0; k < c.planDone; ++k) {
        if (shotsOnly && c.planSteps[k] > 0) continue;
        if (best < 0 || c.planValue[k] > c.planValue[best]) best = k;
    }
    return best;
}

// A shot that goes off wide: the way turned a step to one side.
uint8_t wide(ComputerPlayer& c, uint8_t way) {
    const uint8_t along = way & (action::up | action::down);
    const uint8_t sideways = randomBelow(c.random, 2) ? action::left : action::right;
    return static_cast<uint8_t>(along | sideways);
}

// Past a paddle that stands still on its goal line, with the goal kick on,
// the ball is walked in through the gap beside it. A carried ball goes as
// deep as the paddle is pushed before the line stops the paddle, and there
// it drops out of the catch: beside the mouth it would lie out of reach for
// good. So each change of keys is tried out in a copy first: on toward the
// line, sideways into the gap's lane, only while the ball goes in or stays
// in the catch; else it coasts or brakes, whichever keeps it.
// False when there is no gap to walk through.
bool walkIn(ComputerPlayer& c, const Traits& t, uint8_t& keys, int preferred) {
    const int me = c.player;
    const MatchWorld& w = c.guess;
    const BallState& b = w.state.ball;
    const PaddleState& other = w.state.paddle[3 - me];
    const int line = me == 1 ? 352 : 39;
    // The still paddle's reach, in the ball's x, and the mouth's.
    const int reachLeft = other.x - 4, reachRight = other.x + 33 + b.width;
    const int mouthLeft = 125, mouthRight = 195 - b.width;
    int lo = mouthLeft, hi = mouthRight;
    const bool keeperOnLine = std::abs(other.y - line) < 24;
    if (keeperOnLine && reachRight >= mouthLeft && reachLeft <= mouthRight) {
        const int left = reachLeft - 1 - lo, right = hi - (reachRight + 1);
        if (std::max(left, right) < 2) return false;
        if (left >= right) hi = reachLeft - 1;
        else lo = reachRight + 1;
    }
    const int laneX = (lo + hi) / 2;
    // Where it waits for the ball to come into the lane: short of the line.
    const int shortOf = me == 1 ? 296 : 96;
    // Played out in a copy, keys held for one change and then only the
    // catch while the paddle coasts: whether the ball goes in, or at least
    // stays in the catch.
    auto keeps = [&](uint8_t first) {
        MatchWorld copy = thinkingCopy(c, w);
        for (int f = 0; f < 3 * t.gap; ++f) {
            const FrameReport r = simulate(c, copy, f < t.gap ? first : action::grab);
            bool against = false;
            if (goalFor(r, me, against)) return !against;
            if (r.result != FrameResult::Play || !holdsBall(copy.state, me)) return false;
            // Carried beside the mouth that near the line, it cannot be
            // stopped short of it without dropping it there.
            if (guardsTheLine(c) && pastTheLine(me, copy.state.ball, 12)) return false;
        }
        return true;
    };
    const uint8_t toLane = heldSteer(w, me, laneX - 15, shortOf, t.gap, Steer::Carry);
    const int steered = toLane & action::left ? -1 : toLane & action::right ? 1 : 0;
    // On toward the line if that keeps the ball, a side key it means to take
    // anyway first; else coasting or braking, a tap toward the lane first.
    const int toward = laneX > b.x + 1 ? 1 : laneX < b.x - 1 ? -1 : 0;
    for (int sy : {forward(me), 0, -forward(me)})
        for (int sx : {sy == forward(me) ? preferred : toward, steered, 0, -1, 1}) {
            if (sx < -1 || sx > 1) continue;
            // Within the frame's share of thinking, as all its trying out.
            if (c.work.frames + 3 * t.gap > computerFrameBudget - lineGuardReserve(c)) break;
            keys = static_cast<uint8_t>(directionBits(sx, sy) | action::grab);
            if (keeps(keys)) return true;
        }
    keys = static_cast<uint8_t>(toLane | action::grab);
    return true;
}

// Whether holding `first` for one change of keys, then only the catch,
// keeps the ball in the catch, out of both goals: a run at speed may carry
// it into the goal, or, with the goal kick on, on past the line that stops
// the paddle, where it drops out of the catch beside the mouth.
bool keepsBall(ComputerPlayer& c, const Traits& t, uint8_t first) {
    MatchWorld copy = thinkingCopy(c, c.guess);
    for (int f = 0; f < 3 * t.gap; ++f) {
        const FrameReport r = simulate(c, copy, f < t.gap ? first : action::grab);
        bool against = false;
        if (goalFor(r, c.player, against) || r.result != FrameResult::Play) return false;
        if (!holdsBall(copy.state, c.player)) return false;
    }
    return true;
}

// Keeping the ball: the keys toward where it means to go if they keep it,
// else a brake, else coasting or a side key, whichever keeps it first
// (tried out within the frame's share of thinking). False when none of
// those tried does.
bool keepingKeys(ComputerPlayer& c, const Traits& t, uint8_t toward, uint8_t& keys) {
    const int back = -forward(c.player);
    const int tries[][2] = {{0, back}, {-1, back}, {1, back}, {0, 0}, {-1, 0}, {1, 0}};
    keys = toward;
    if (c.work.frames + 3 * t.gap > computerFrameBudget || keepsBall(c, t, toward)) return true;
    for (const auto& way : tries) {
        if (c.work.frames + 3 * t.gap > computerFrameBudget) break;
        keys = static_cast<uint8_t>(directionBits(way[0], way[1]) | action::grab);
        if (keys != toward && keepsBall(c, t, keys)) return true;
    }
    keys = toward;
    return false;
}

// Carrying: shoot when a shot scores, or carry on toward a place in front
// of the goal from which one will, with the other paddle kept away; shoot
// the best way when it comes close, and after a while whatever the aim.
uint8_t whileCarrying(ComputerPlayer& c) {
    const Traits t = traitsOf(c);
    const int me = c.player;
    const MatchWorld& w = c.guess;
    const PaddleState& p = w.state.paddle[me];
    const PaddleState& other = w.state.paddle[3 - me];
    const int best = bestPlan(c, false);
    const int shot = bestPlan(c, true);
    auto shoot = [&](int k) {
        const uint8_t way = c.planKeys[k];
        return static_cast<int>(randomBelow(c.random, 1000)) < t.missWide ? wide(c, way) : way;
    };
    // A paddle that stands still takes the ball only if the ball is carried into it.
    const int near = t.pressedWithin;
    const bool pressed = std::abs(other.x - p.x) < near && std::abs(other.y - p.y) < near && c.otherStill < 30;
    // With room it carries on a while, as a person does, before it shoots;
    // past a paddle that stands still it walks the ball in rather than risk
    // a shot knocked wide.
    const int distance = std::abs((me == 1 ? 361 : 37) - w.state.ball.y);
    const bool room = !pressed && (c.carried < t.minCarry || (c.otherStill >= 30 && distance > 12));
    // Well ahead (SOPIVA also level), it keeps the ball a while before it
    // goes for goal.
    const bool patient = c.carried < keepsFor(c) && !pressed;
    if (patient) {
        // Toward the middle of the pitch; SOPIVA, run on deep into the far
        // half, turns aside, away from the mouth.
        const bool suitable = c.level == ComputerLevel::Suitable;
        const bool deep = suitable && forward(me) * (p.y - 200) > 60;
        const int keepX = !deep ? 145 + noise(c.random, 60) : w.state.ball.x < 160 ? 20 : 250;
        const uint8_t toward = static_cast<uint8_t>(heldSteer(w, me, keepX, 200, t.gap, Steer::Carry) | action::grab);
        // The fixed levels are as strong as they are with the goals such a
        // run now and then gives them; SOPIVA, which keeps the ball for
        // good, tries its keys out first. A ball it cannot keep, run on
        // toward a paddle that stands still on its line, it walks in rather
        // than leave it dead beside the mouth.
        if (!suitable) return toward;
        uint8_t keys = toward;
        if (keepingKeys(c, t, toward, keys)) return keys;
        if (c.otherStill >= 30 && w.setup.options.goalKick && walkIn(c, t, keys, 2)) return keys;
        return toward;
    }
    const bool scores = c.planValue[best] > 50000 && c.planSteps[best] > 0;
    uint8_t walking = 0;
    if (c.otherStill >= 30 && w.setup.options.goalKick && !patient) {
        // A carry that scores is taken when its side key keeps the ball in the lane.
        const uint8_t way = scores ? c.planKeys[best] : 0;
        const int side = !scores ? 2 : way & action::left ? -1 : way & action::right ? 1 : 0;
        if (walkIn(c, t, walking, side)) return walking;
    }
    if (scores) return static_cast<uint8_t>(c.planKeys[best] | action::grab);
    if (c.planValue[shot] > 50000 && !room) return shoot(shot);
    if (pressed || c.carried > t.maxCarry + keepsFor(c)) return shoot(shot);
    if (c.carried <= t.gap) c.aimNoise = static_cast<int16_t>(noise(c.random, t.aimNoise));
    // Toward the wider gap beside the other paddle in the mouth, as far up
    // as the level dares, from where the ball is carried in or shot.
    const int left = other.x - 4 - 125, right = 190 - (other.x + 38);
    const bool keeper = std::abs(other.y - (me == 1 ? 352 : 39)) < 30 && std::max(left, right) < 65;
    int aimX = other.x + 15 < 160 ? 178 : 112;
    if (keeper && std::max(left, right) >= 6) aimX = left >= right ? 125 + left / 2 : 190 - right / 2;
    const int depth = rounded(along(c.strength, {250, 250, 290, 335}));
    const int ty = me == 1 ? depth : 397 - depth;
    return static_cast<uint8_t>(heldSteer(w, me, aimX + c.aimNoise - 15, ty, t.gap, Steer::Carry) | action::grab);
}

// Whether `keys`, held until the next change and then a brake (the way back,
// the catch held), leave the ball in play: tried in a copy, the ball does not
// go loose past the line beside the mouth before it scores.
bool keepsBallInPlay(ComputerPlayer& c, uint8_t keys) {
    const Traits t = traitsOf(c);
    const int me = c.player;
    const uint8_t brake = static_cast<uint8_t>(directionBits(0, -forward(me)) | action::grab);
    MatchWorld copy = thinkingCopy(c, c.guess);
    for (int f = 0; f < 2 * t.gap; ++f) {
        const FrameReport r = simulate(c, copy, f < t.gap ? keys : brake);
        bool against = false;
        if (goalFor(r, me, against) || r.result != FrameResult::Play) return true;
        const BallState& b = copy.state.ball;
        if (b.vx == 0 && b.vy == 0 && lostPastTheLine(me, copy.state)) return false;
    }
    // Where a loose ball rolls to, unless into a goal.
    MatchWorld rested = copy;
    return holdsBall(copy.state, me) || !restingBall(copy, rested.state.ball) || !lostPastTheLine(me, rested.state);
}

// The last look at a change of keys before it takes effect: if it would
// leave the ball lost past the line (a ball caught or carried at speed
// toward the line goes as deep as the paddle is pushed and drops out of
// the catch there), the same keys without the push toward the line, or a
// brake, are taken instead, the first that keeps the ball in play. If
// nothing does, the keys stand: the ball is going there whatever it does.
uint8_t lineGuard(ComputerPlayer& c, uint8_t keys) {
    if (!guardsTheLine(c)) return keys;
    const int me = c.player;
    const uint8_t along = forward(me) > 0 ? action::down : action::up;
    const uint8_t back = forward(me) > 0 ? action::up : action::down;
    const uint8_t sideways = keys & (action::left | action::right);
    // Carrying, or on its way toward the line, it coasts before it brakes
    // (a brake drops the ball); standing short of the ball, it backs off to
    // come at it again.
    const bool coastFirst = holdsBall(c.guess.state, me) || forward(me) * c.guess.state.paddle[me].vy > 0;
    const uint8_t coast = static_cast<uint8_t>(keys & ~along);
    const uint8_t brakeAside = static_cast<uint8_t>(sideways | back | action::grab);
    const uint8_t brake = static_cast<uint8_t>(back | action::grab);
    const uint8_t tries[] = {
        keys,
        coastFirst ? coast : brakeAside,
        coastFirst ? brakeAside : brake,
        coastFirst ? brake : coast,
    };
    const int trial = 2 * traitsOf(c).gap;
    for (int k = 0; k < 4; ++k) {
        if (k > 0 && tries[k] == tries[k - 1]) continue;
        if (c.work.frames + trial > computerFrameBudget) break;
        if (keepsBallInPlay(c, tries[k])) return tries[k];
    }
    return keys;
}

// The paddle's rows over the coming frames with its vertical key held
// (sign: +1 toward +y, -1 the other way, 0 none) for `hold` frames and then
// none: friction, the line it stops at with the goal kick on and the bounce
// off it, as the rules have them for a paddle that carries nothing (its
// speed is capped at the paddle's own). Returns the row after `frames` frames, and its speed in `v`.
int rowAfter(const MatchWorld& w, int me, int sign, int hold, int frames, int& v) {
    const PaddleState& p = w.state.paddle[me];
    const PaddleStats stats = paddleStats(w.setup.paddle[me]);
    const int gain = std::max(1, stats.acceleration < 4 ? (stats.acceleration + 2) / 5 : (stats.acceleration + 1) / 3);
    const int slickness = arenaStats(w.setup.arena).slickness;
    const int divisor = 9 - arenaStats(w.setup.arena).wallBounce;
    const int line = me == 1 ? 352 : 39;
    int y = p.y, friction = w.state.paddleFrictionCount;
    v = p.vy;
    for (int f = 0; f < frames; ++f) {
        if (++friction >= slickness) {
            v = stepTowardZero(static_cast<int16_t>(v));
            friction = 0;
        }
        y += v;
        v = std::clamp(v, -int{stats.speed}, int{stats.speed});
        if ((me == 1 && y > line) || (me == 2 && y < line)) {
            y = line;
            v = bounceVelocity(static_cast<int16_t>(v), divisor);
        }
        if (f < hold) v += sign * gain;
    }
    return y;
}

// The vertical key (toward the line, none, or back) that best brings the
// paddle to rest on `row` by the next change, and keeps it there.
uint8_t ontoRow(const MatchWorld& w, int me, int row, int gap) {
    int best = 0, bestCost = 1 << 30;
    for (int sign : {forward(me), 0, -forward(me)}) {
        int v = 0;
        const int y = rowAfter(w, me, sign, gap, gap + 3, v);
        const int cost = 2 * std::abs(y - row) + std::abs(v);
        if (cost < bestCost) bestCost = cost, best = sign;
    }
    return directionBits(0, best);
}

// A ball that lies at the line beside the mouth, past a still keeper, is
// taken along the line: a paddle that came down on it would push it past
// the line or, caught at speed, carry it there. So the paddle comes down to
// the line beside the ball, clear of it (on its far side from the mouth if
// there is room), slides onto it with the catch held and no key toward the
// line, and carries it along the line into the mouth, where it is in.
// False when the ball is not there.
bool alongTheLine(ComputerPlayer& c, uint8_t& keys) {
    if (!guardsTheLine(c)) return false;
    const int gap = traitsOf(c).gap;
    const int me = c.player, fw = forward(me);
    const MatchWorld& w = c.guess;
    const BallState& b = w.state.ball;
    const PaddleState& p = w.state.paddle[me];
    const int line = me == 1 ? 352 : 39;
    const bool beside = b.x < 125 || b.x > 195 - b.width;
    const bool left = b.x < 125;
    const int toMouth = left ? 1 : -1;
    if (holdsBall(w.state, me)) {
        if (p.y != line || !beside) return false;
        keys = static_cast<uint8_t>(directionBits(toMouth, 0) | action::grab);
        return true;
    }
    // Where the ball lies when the paddle at the line carries it.
    const int carriedAt = me == 1 ? line + 8 : line - 5;
    const bool atLine = fw * (carriedAt - b.y) <= 12 && fw * (b.y - carriedAt) <= 0;
    if (!beside || !atLine || std::max(std::abs(int{b.vx}), std::abs(int{b.vy})) > 1) return false;
    // The paddle's x with the ball just clear of its catch box on the far
    // side, and on the near side.
    const int far = left ? b.x - 44 - b.width : b.x + 12;
    const int near = left ? b.x + 12 : b.x - 44 - b.width;
    const bool room = far >= 18 && far <= 273;
    const int u = b.x - p.x;
    const bool clearLeft = u > 32 + b.width, clearRight = u < -3;
    const bool onSide = (left == room) ? clearLeft : clearRight;
    // Rows from which the catch box reaches the ball.
    const int reachFrom = me == 1 ? b.y - 8 : b.y + b.height;
    const bool inReach = fw * (p.y - reachFrom) >= 0;
    const bool nearReach = fw * (p.y - (reachFrom - fw * 6)) >= 0;
    if (!onSide) {
        // Up out of the ball's rows, then across above them, the catch held
        // so as not to knock the ball on the way.
        if (nearReach) keys = directionBits(0, -fw);
        else keys = heldSteer(w, me, room ? far : near, reachFrom - fw * 16, gap, Steer::Meet);
        keys |= action::grab;
        return true;
    }
    // It slides onto the ball once the paddle stays in reach of it with no
    // key toward the line: a paddle that bounces off the line is let come to
    // rest on it first.
    int v = 0;
    const int settled = rowAfter(w, me, 0, 0, 3, v);
    if (!inReach || fw * (settled - reachFrom) < 0 || v != 0) {
        keys = ontoRow(w, me, line, gap);
        return true;
    }
    keys = static_cast<uint8_t>(directionBits(u > 0 ? 1 : -1, 0) | action::grab);
    return true;
}

uint8_t decision(ComputerPlayer& c) {
    c.work.unweighed = static_cast<uint8_t>(c.planCount - c.planDone);
    uint8_t keys = 0;
    if (alongTheLine(c, keys)) return keys;
    // With not one plan weighed in time it goes after the ball the simple way.
    if (c.planDone == 0) return follow(c.player, c.guess, ThenChase, traitsOf(c));
    if (c.carrying) return whileCarrying(c);
    const int best = bestPlan(c, false);
    // No plan takes the ball, and nobody else will: it goes for the ball
    // rather than wait beside it.
    if (c.planValue[best] < 10000 && c.otherStill >= 30) return chase(c.player, c.guess, traitsOf(c).gap);
    if (c.planKeys[best] == followAtOnce) return follow(c.player, c.guess, static_cast<Then>(c.planThen[best]), traitsOf(c));
    return c.planKeys[best];
}

// SOPIVA moves along the scale by what it saw: down while it leads (by
// 0.02 of a level a second for each goal, up to three: ahead it keeps the
// ball, and a side that gives goals away would only make more of them), up
// while it trails (0.2), and a little by which half the play is in, a small
// step each frame so that no change shows.
void adapt(ComputerPlayer& c, const MatchState& seen) {
    const int me = c.player;
    const double pressure = forward(me) * (seen.ball.y - 200) > 0 ? 1 : -1;
    const int lead = std::clamp(c.lead, -3, 3);
    const double perSecond = (lead > 0 ? -0.02 : -0.2) * lead - 0.02 * pressure;
    c.strength = std::clamp(c.strength + perSecond / 60, 0.0, 3.0);
}

}  // namespace

void computerBegin(ComputerPlayer& c, int player, ComputerLevel level, uint32_t seed) {
    c = ComputerPlayer{};
    c.player = static_cast<uint8_t>(player);
    c.level = level;
    // The computer plays better from the bottom of the pitch: there a fixed
    // level plays a twentieth of a level lower.
    c.strength = level == ComputerLevel::Suitable ? 2.0 : static_cast<double>(level) - (player == 2 ? 0.05 : 0);
    seedRandom(c.random, seed);
}

int computerDelay(const ComputerPlayer& c) { return traitsOf(c).delay; }

uint8_t computerActions(ComputerPlayer& c, const MatchWorld& world) {
    c.work = ComputerWork{};
    const uint32_t now = c.frame;
    c.seen[now % computerMemory] = world.state;
    if (now == 0) c.setup = world.setup;
    const Traits t = traitsOf(c);
    if (now >= static_cast<uint32_t>(t.delay)) {
        // What the screen showed `delay` frames ago: all it goes by.
        const MatchState& seen = c.seen[(now - static_cast<uint32_t>(t.delay)) % computerMemory];
        c.lead = seen.score[c.player] - seen.score[3 - c.player];
        if (c.level == ComputerLevel::Suitable) adapt(c, seen);
        if (holdsBall(seen, c.player)) ++c.carried;
        else c.carried = 0;
        ++c.sinceKickOff;
        if (c.goalSeen && !seen.goalScored) c.sinceKickOff = 0;
        c.goalSeen = seen.goalScored != 0;
        const PaddleState& other = seen.paddle[3 - c.player];
        c.otherStill = other.vx == 0 && other.vy == 0 ? c.otherStill + 1 : 0;
        if (c.changeAt < now) c.changeAt = now + static_cast<uint32_t>(thinkFrames(t));
        if (!c.thinking && c.changeAt - now <= static_cast<uint32_t>(thinkFrames(t))) {
            // Begin to think out the next change, a few frames ahead of it.
            c.guess = guessAt(c, t.delay, now, c.changeAt);
            c.carrying = holdsBall(c.guess.state, c.player);
            listPlans(c);
            c.thinking = true;
            c.work.began = 1;
        }
        if (c.thinking) {
            // The frames still to simulate, the guess's among them, shared
            // evenly among the calls left before the change; the line
            // guard's trials come last, in the call that decides.
            const int left = static_cast<int>(c.changeAt - now) + 1;
            const int reserve = lineGuardReserve(c);
            const int limit = computerFrameBudget - (now == c.changeAt ? reserve : 0);
            weighPlans(c, (c.work.frames + framesLeft(c) + reserve + left - 1) / left, limit);
            if (now == c.changeAt) {
                c.work.decided = 1;
                // A ball put down at a kick-off takes a moment to take in.
                c.held = c.sinceKickOff < kickOffPause(c, t) ? 0 : lineGuard(c, decision(c));
                c.thinking = false;
                c.changeAt = now + static_cast<uint32_t>(t.gap);
                // Against a paddle that stands still it sets off as soon as
                // it has taken in a kick-off, not at its next change after.
                const int taken = kickOffPause(c, t) - c.sinceKickOff;
                if (standsStill(c) && taken > t.gap) c.changeAt = now + static_cast<uint32_t>(taken);
            }
        }
    }
    c.did[now % computerMemory] = c.held;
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
        case ComputerLevel::Suitable: return "SOPIVA";
    }
    return "";
}

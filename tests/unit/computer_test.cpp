// The computer player: it scores at every level from either side against a
// player who does nothing (and keeps the ball in play past one with the
// goal kick on), decides the same from the same world and seed,
// and what it decides does not depend on the match's coming random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/computer.h"
#include "ai/reference.h"
#include "rules/match_state.h"

namespace {

struct Outcome {
    int goalsFor = 0, goalsAgainst = 0;
    int stillFrames = 0;  // the ball at rest and nobody carrying it
    std::vector<uint8_t> actions;
};

// A match of `seconds` with the computer on `side`; the other side idle.
// Unless told, the goal kick is off and the computer starts 0 goals ahead.
Outcome play(ComputerLevel level, int side, int seconds, uint32_t seed, uint8_t arena = 1, bool goalKick = false,
             int ahead = 0) {
    MatchWorld w = programStartWorld();
    w.setup.arena = arena;
    w.setup.options.goalKick = goalKick ? 1 : 0;
    w.setup.paddle[side] = static_cast<uint8_t>(computerPaddleChoice(level));
    ComputerPlayer computer;
    computerBegin(computer, side, level, seed);
    startMatch(w, seed * 31u);
    w.state.score[side] = static_cast<uint8_t>(ahead);
    Outcome out;
    for (int frame = 0; frame < seconds * 60; ++frame) {
        FrameInput in;
        in.second = static_cast<uint8_t>((frame / 60) % 60);
        in.kickOffSeed = seed + static_cast<uint32_t>(frame);
        in.actions[side] = computerActions(computer, w);
        out.actions.push_back(in.actions[side]);
        const FrameReport r = matchFrame(w, in);
        for (int e = 0; e < r.eventCount; ++e)
            if (r.events[e].kind == MatchEventKind::Goal) {
                if (r.events[e].player == side) ++out.goalsFor;
                else ++out.goalsAgainst;
            }
        if (r.result == FrameResult::TimeUp) break;
        const MatchState& m = w.state;
        if (m.ball.vx == 0 && m.ball.vy == 0 && !ballInContactBox(m, side)) ++out.stillFrames;
    }
    return out;
}

TEST(ComputerPlayer, ScoresAtEveryLevelFromEitherSideAgainstAPlayerWhoDoesNothing) {
    for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard})
        for (int side : {1, 2}) {
            SCOPED_TRACE(std::string(computerLevelName(level)) + " as player " + std::to_string(side));
            const Outcome o = play(level, side, 60, 7);
            EXPECT_GE(o.goalsFor, 1);
            EXPECT_GE(o.goalsFor, o.goalsAgainst) << "no more own goals than goals";
        }
}

// Eight matches of a minute and a half of VAIKEA against a paddle that
// stands still, with the goal kick on, from both sides in every arena, the
// seeds from firstSeed on: its goals, and the frames with the ball still.
struct PastAStillPaddle {
    int goals = 0, still = 0, frames = 0;
};
PastAStillPaddle pastAStillPaddle(uint32_t firstSeed, int aheadAsPlayer1 = 0, int aheadAsPlayer2 = 0) {
    PastAStillPaddle run;
    for (int k = 0; k < 8; ++k) {
        const int side = 1 + k % 2;
        const Outcome o = play(ComputerLevel::Hard, side, 90, firstSeed + static_cast<uint32_t>(k),
                               static_cast<uint8_t>(1 + k / 2), true, side == 1 ? aheadAsPlayer1 : aheadAsPlayer2);
        run.goals += o.goalsFor;
        run.still += o.stillFrames;
        run.frames += static_cast<int>(o.actions.size());
    }
    return run;
}

// With the goal kick on, the attacker may not follow the ball into the
// idle side's end zone: a ball left beside that goal lies out of its reach
// for good, and one pushed at a keeper who stands in the mouth may well go
// there. Over eight short matches, from both sides in every arena, VAIKEA
// keeps the ball in play, walks it in past the keeper and scores several
// times a minute, and it does not stand beside a still ball (the ball lies
// still in 22 % of these frames, most of them while the computer walks to
// the ball after each kick-off).
TEST(ComputerPlayer, PastAPaddleThatStandsStillWithTheGoalKickOnItKeepsTheBallInPlayAndScores) {
    const auto [goals, still, frames] = pastAStillPaddle(21u);
    EXPECT_GE(goals, 8 * 3) << "goals in eight matches of a minute and a half";
    EXPECT_LE(still * 10, frames * 3) << "frames with the ball lying still: " << still << " of " << frames;
}

// Well ahead it plays for time against a paddle that stands still too: it
// keeps the ball in the middle a while before each goal, rather than leave
// it lying after a kick-off every two seconds. From both sides in every
// arena, far enough ahead, the ball lies still in 6 % of the frames (20 %
// when it ran at the goal at once), and it still scores a goal about every
// ten seconds.
TEST(ComputerPlayer, WellAheadOfAPaddleThatStandsStillItKeepsTheBallBeforeEachGoal) {
    const auto [goals, still, frames] = pastAStillPaddle(31u, 7, 3);
    EXPECT_GE(goals, 8 * 6) << "goals in eight matches of a minute and a half";
    EXPECT_LE(still * 100, frames * 12) << "frames with the ball lying still: " << still << " of " << frames;
}

// SOPIVA keeps the match close with few goals: one goal ahead it keeps the
// ball rather than go for another (and the run that takes the ball off the
// kick-off does not carry it on into the goal), and level it keeps it a
// while and then goes for goal. Against a player who does nothing, from both
// sides in every arena, a minute and a half from one goal ahead brings
// almost no goal (a ball knocked in before it is caught now and then), one
// from level a goal in each.
TEST(ComputerPlayer, TheSuitableLevelKeepsTheBallWhenAheadAndGoesForGoalWhenLevel) {
    int fromAhead = 0, fromLevel = 0;
    for (int side : {1, 2})
        for (uint32_t seed : {5u, 6u, 7u, 8u}) {
            const uint8_t arena = static_cast<uint8_t>(1 + seed % 4);
            fromAhead += play(ComputerLevel::Suitable, side, 90, seed, arena, false, 1).goalsFor;
            fromLevel += play(ComputerLevel::Suitable, side, 90, seed, arena, false, 0).goalsFor;
        }
    EXPECT_LE(fromAhead, 3) << "goals in eight matches from one goal ahead";
    EXPECT_GE(fromLevel, 6) << "goals in eight matches from level";
}

// With the goal kick on, a ball SOPIVA keeps must not be run on past the
// line that stops its paddle beside the far mouth: there it drops out of
// the catch and lies out of reach for the rest of the match. A ball it
// cannot keep it walks in instead. Over 48 matches of a minute and a half,
// from both sides, level and one goal ahead, the ball lies still in 9 % of
// the frames (mostly after kick-offs, and in four matches dead beside the
// far goal from the top of the pitch); run on as it comes, 18 %.
TEST(ComputerPlayer, TheSuitableLevelKeepingTheBallDoesNotLeaveItDeadBesideTheGoal) {
    int still = 0, frames = 0;
    for (int side : {1, 2})
        for (uint32_t seed = 1; seed <= 12; ++seed)
            for (int ahead : {0, 1}) {
                const Outcome o =
                    play(ComputerLevel::Suitable, side, 90, seed, static_cast<uint8_t>(1 + seed % 4), true, ahead);
                still += o.stillFrames;
                frames += static_cast<int>(o.actions.size());
            }
    EXPECT_LE(still * 100, frames * 12) << "frames with the ball lying still: " << still << " of " << frames;
}

// With the goal kick on, a ball that lies beside the far goal near the line
// the attacker stops at can be taken only with care: a paddle that comes
// down on it at speed, or carries it on toward the line, drops it past the
// line, out of reach for good, and one that comes down on it at the line
// knocks it there. From spots beside either post, at the line, a little and
// a good way short of it, in every arena (their walls give back more or
// less of a paddle's push, their floors let it slide more or less), VAIKEA
// from both sides takes the ball and scores within eight seconds nearly
// every time, and it never leaves the ball lying past the line.
TEST(ComputerPlayer, TakesABallLyingBesideTheFarGoalAtTheLineWithoutLosingIt) {
    struct Spot {
        int16_t x, depth;  // depth: pixels short of where the paddle on the line carries it
    };
    const Spot spots[] = {{100, 0}, {112, 3}, {205, 0}, {240, 2}, {70, 9}, {230, 12}, {95, 20}, {215, 24}, {60, 18}, {250, 26}};
    int scored = 0, lost = 0, tries = 0;
    for (uint8_t arena = 1; arena <= 4; ++arena)
        for (int side : {1, 2})
            for (const Spot& spot : spots) {
                SCOPED_TRACE("arena " + std::to_string(arena) + ", player " + std::to_string(side) + ", x " +
                             std::to_string(spot.x) + ", depth " + std::to_string(spot.depth));
                MatchWorld w = programStartWorld();
                w.setup.arena = arena;
                w.setup.paddle[side] = static_cast<uint8_t>(computerPaddleChoice(ComputerLevel::Hard));
                ComputerPlayer computer;
                computerBegin(computer, side, ComputerLevel::Hard, 90u + static_cast<uint32_t>(tries));
                startMatch(w, 77u);
                BallState& b = w.state.ball;
                b.vx = b.vy = 0;
                b.x = spot.x;
                b.y = static_cast<int16_t>(side == 1 ? 360 - spot.depth : 34 + spot.depth);
                ++tries;
                bool goal = false, dead = false;
                for (int frame = 0; frame < 8 * 60 && !goal && !dead; ++frame) {
                    FrameInput in;
                    in.second = static_cast<uint8_t>((frame / 60) % 60);
                    in.kickOffSeed = 5u + static_cast<uint32_t>(frame);
                    in.actions[side] = computerActions(computer, w);
                    const FrameReport r = matchFrame(w, in);
                    for (int e = 0; e < r.eventCount; ++e)
                        if (r.events[e].kind == MatchEventKind::Goal) goal = r.events[e].player == side;
                    const bool beside = b.x < 125 || b.x > 195 - b.width;
                    const bool past = side == 1 ? b.y > 360 : b.y < 39 - b.height;
                    dead = !goal && b.vx == 0 && b.vy == 0 && beside && past && !ballInContactBox(w.state, side);
                }
                EXPECT_FALSE(dead) << "the ball lies past the line";
                scored += goal;
                lost += dead;
            }
    EXPECT_EQ(lost, 0);
    EXPECT_GE(scored * 10, tries * 9) << scored << " of " << tries << " spots scored from";
}

TEST(ComputerPlayer, TheSameWorldAndSeedGiveTheSameActions) {
    const Outcome a = play(ComputerLevel::Hard, 2, 20, 11, 3);
    const Outcome b = play(ComputerLevel::Hard, 2, 20, 11, 3);
    EXPECT_EQ(a.actions, b.actions);
}

// The match's generator state differs between two worlds that are otherwise
// the same: a player that peeked at coming draws could tell them apart.
TEST(ComputerPlayer, DoesNotReadTheMatchGenerator) {
    MatchWorld w = programStartWorld();
    startMatch(w, 99);
    for (int k = 0; k < 30; ++k) matchFrame(w, FrameInput{});
    MatchWorld other = w;
    seedRandom(other.random, 12345);
    ComputerPlayer a, b;
    computerBegin(a, 1, ComputerLevel::Hard, 5);
    computerBegin(b, 1, ComputerLevel::Hard, 5);
    for (int k = 0; k < 120; ++k) {
        ASSERT_EQ(computerActions(a, w), computerActions(b, other)) << "frame " << k;
        // Both worlds go on with the same ball and paddles.
        FrameInput in;
        in.actions[1] = a.held;
        matchFrame(w, in);
        const Random kept = other.random;
        other = w;
        other.random = kept;
    }
}

TEST(ComputerPlayer, TakesAPaddleByItsLevel) {
    for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard}) {
        const int paddle = computerPaddleChoice(level);
        EXPECT_GE(paddle, 1);
        EXPECT_LE(paddle, 16);
    }
    EXPECT_NE(computerPaddleChoice(ComputerLevel::Easy), computerPaddleChoice(ComputerLevel::Hard));
}

}  // namespace

namespace {

// Full matches between a level and a model of a person, with fixed seeds,
// arenas and paddles, the level on each side in turn: the level's goals
// minus the person's, summed.
int goalDifference(ComputerLevel level, PersonKind kind, int matches) {
    int difference = 0;
    for (int k = 0; k < matches; ++k) {
        const int side = 1 + k % 2;
        MatchWorld w = programStartWorld();
        w.setup.arena = static_cast<uint8_t>(1 + k % 4);
        w.setup.paddle[1] = static_cast<uint8_t>(1 + (5 * k) % 16);
        w.setup.paddle[2] = static_cast<uint8_t>(1 + (5 * k + 7) % 16);
        ComputerPlayer computer;
        computerBegin(computer, side, level, 1000u + static_cast<uint32_t>(k));
        Person person;
        personBegin(person, kind, 3 - side, 2000u + static_cast<uint32_t>(k));
        startMatch(w, 3000u + static_cast<uint32_t>(k));
        for (uint32_t frame = 0;; ++frame) {
            FrameInput in;
            in.second = static_cast<uint8_t>((frame / 60) % 60);
            in.kickOffSeed = 4000u + frame;
            in.actions[side] = computerActions(computer, w);
            in.actions[3 - side] = personActions(person, w);
            if (matchFrame(w, in).result == FrameResult::TimeUp) break;
        }
        difference += w.state.score[side] - w.state.score[3 - side];
    }
    return difference;
}

// The levels' strength against the models of people, with margins inside
// what the tournament measures over hundreds of matches: VAIKEA beats the
// good player (by 28 goals in these 8 matches, though well ahead it plays
// for time; one that misjudges its plans as much as HELPPO does is level,
// one that sees as late as HELPPO loses by about 20), and the casual player
// beats HELPPO (by 63 in these 4).
TEST(ComputerPlayer, ItsLevelsStandWhereTheyShouldAgainstModelsOfPeople) {
    const int hard = goalDifference(ComputerLevel::Hard, PersonKind::Good, 8);
    EXPECT_GE(hard, 12) << "VAIKEA against the good player, 8 matches";
    const int easy = goalDifference(ComputerLevel::Easy, PersonKind::Casual, 4);
    EXPECT_LE(easy, -2 * 4) << "HELPPO against the casual player, 4 matches";
}

// What the screen shows now reaches the computer only `delay` frames later:
// one computer is shown a wrong world every frame, each put right in its
// memory just before the delay lets it look there, and plays exactly as one
// shown the right worlds all along. Its keys change no more often than
// every 8 frames.
TEST(ComputerPlayer, SeesTheMatchLateAndChangesItsKeysSeldom) {
    for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard, ComputerLevel::Suitable}) {
        SCOPED_TRACE(computerLevelName(level));
        MatchWorld w = programStartWorld();
        startMatch(w, 77);
        static ComputerPlayer a, b;
        computerBegin(a, 2, level, 9);
        computerBegin(b, 2, level, 9);
        Person other;
        personBegin(other, PersonKind::Good, 1, 3);
        std::vector<MatchWorld> shown;
        int lastChange = -100;
        uint8_t before = 0;
        for (int frame = 0; frame < 1500; ++frame) {
            shown.push_back(w);
            for (int k = std::max(0, frame - computerMemory + 1); k <= frame - computerDelay(b); ++k)
                b.seen[k % computerMemory] = shown[static_cast<std::size_t>(k)].state;
            // In the wrong world the computer carries the ball somewhere else.
            MatchWorld wrong = w;
            PaddleState& p = wrong.state.paddle[2];
            p.x = static_cast<int16_t>(20 + (frame * 37) % 250);
            p.y = static_cast<int16_t>(60 + (frame * 53) % 280);
            p.carrying = p.catchHeld = 1;
            wrong.state.ball.x = static_cast<int16_t>(p.x + 15);
            wrong.state.ball.y = static_cast<int16_t>(p.y - 5);
            wrong.state.score[1] = static_cast<uint8_t>(frame % 7);
            const uint8_t keys = computerActions(a, w);
            ASSERT_EQ(computerActions(b, wrong), keys) << "frame " << frame;
            if (keys != before) {
                EXPECT_GE(frame - lastChange, 8) << "frame " << frame;
                lastChange = frame;
                before = keys;
            }
            FrameInput in;
            in.second = static_cast<uint8_t>((frame / 60) % 60);
            in.actions[1] = personActions(other, w);
            in.actions[2] = keys;
            matchFrame(w, in);
        }
    }
}

}  // namespace

namespace {

// The thinking is spread over the frames and bounded: in two minutes of a
// match (goals, kick-offs and SOPIVA's changes among them) at every level,
// from either side, against the good player, no frame's call simulates more
// than the budget, no plan more than the budget counted for it, and the
// budget never leaves a plan unweighed when a change of keys is decided (it
// bounds the work, not the choice).
TEST(ComputerPlayer, SpreadsItsThinkingWithinTheBudgetOfEveryFrame) {
    for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard, ComputerLevel::Suitable})
        for (int side : {1, 2}) {
            SCOPED_TRACE(std::string(computerLevelName(level)) + " as player " + std::to_string(side));
            MatchWorld w = programStartWorld();
            w.setup.arena = static_cast<uint8_t>(side + 1);
            w.setup.paddle[side] = static_cast<uint8_t>(computerPaddleChoice(level));
            static ComputerPlayer computer;
            computerBegin(computer, side, level, 40u + static_cast<uint32_t>(side));
            Person person;
            personBegin(person, PersonKind::Good, 3 - side, 50u + static_cast<uint32_t>(side));
            startMatch(w, 60u + static_cast<uint32_t>(side));
            int mostFrames = 0, decisions = 0, unweighed = 0, began = 0, overBound = 0;
            for (uint32_t frame = 0; frame < 2 * 60 * 60; ++frame) {
                FrameInput in;
                in.second = static_cast<uint8_t>((frame / 60) % 60);
                in.kickOffSeed = 70u + frame;
                in.actions[side] = computerActions(computer, w);
                in.actions[3 - side] = personActions(person, w);
                mostFrames = std::max<int>(mostFrames, computer.work.frames);
                decisions += computer.work.decided;
                began += computer.work.began;
                unweighed += computer.work.unweighed;
                overBound += computer.work.overBound;
                if (matchFrame(w, in).result == FrameResult::TimeUp) break;
            }
            EXPECT_LE(mostFrames, computerFrameBudget);
            EXPECT_GT(mostFrames, 0);
            EXPECT_GE(decisions, 2 * 60 * 60 / 12) << "a change decided at least every 12 frames";
            EXPECT_TRUE(began == decisions || began == decisions + 1) << "every change thought out, the last maybe cut off";
            EXPECT_EQ(unweighed, 0);
            EXPECT_EQ(overBound, 0) << "a plan's frames as the budget counts them";
        }
}

}  // namespace

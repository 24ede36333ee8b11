// The computer player: it scores at every level from either side against a
// player who does nothing, decides the same from the same world and seed,
// and what it decides does not depend on the match's coming random draws.
#include <gtest/gtest.h>

#include <vector>

#include "ai/computer.h"
#include "rules/match_state.h"

namespace {

struct Outcome {
    int goalsFor = 0, goalsAgainst = 0;
    std::vector<uint8_t> actions;
};

// A match of `seconds` with the computer on `side`; the other side idle.
// With the goal kick on, a ball that comes to rest against the idle side's
// end wall lies beyond the attacker's reach for good, so that option is off.
Outcome play(ComputerLevel level, int side, int seconds, uint32_t seed, uint8_t arena = 1) {
    MatchWorld w = programStartWorld();
    w.setup.arena = arena;
    w.setup.options.goalKick = 0;
    w.setup.paddle[side] = static_cast<uint8_t>(computerPaddleChoice(level));
    ComputerPlayer computer;
    computerBegin(computer, side, level, seed);
    startMatch(w, seed * 31u);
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

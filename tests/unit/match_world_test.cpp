// The match as a function of its world and its inputs: each event is
// reported on the frame it happens, and a saved world run again from the
// same inputs gives the same worlds and events.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rules/match_state.h"

namespace {

// A match just kicked off on arena 1 with paddle 1 for both, the ball and
// both paddles at rest and out of each other's way, the clock on second 0.
MatchWorld restingWorld() {
    MatchWorld w = programStartWorld();
    startMatch(w, 1234);
    // These lines must follow startMatch, which sets up the world they overwrite. The cases place
    // their balls between x 30 and 200, so paddles left at x 240 stay clear of them.
    w.state.ball.vx = w.state.ball.vy = 0;
    w.state.paddle[1].x = 240;
    w.state.paddle[1].y = 100;
    w.state.paddle[2].x = 240;
    w.state.paddle[2].y = 300;
    return w;
}

// Sets only position and velocity, and the rest of the ball's state stays as startMatch left it.
// Values must fit in 16 bits, since the casts would silently cut larger ones.
void placeBall(MatchWorld& w, int x, int y, int vx, int vy) {
    BallState& b = w.state.ball;
    b.x = static_cast<int16_t>(x);
    b.y = static_cast<int16_t>(y);
    b.vx = static_cast<int16_t>(vx);
    b.vy = static_cast<int16_t>(vy);
}

// Gives kind/player/value, with the kind as its enum number. The copy tests compare these strings,
// so a difference in any of the three parts counts as a different event.
std::string describe(const MatchEvent& e) {
    return std::to_string(static_cast<int>(e.kind)) + "/" + std::to_string(e.player) + "/" + std::to_string(e.value);
}

// The first frame (from 0) whose report holds the event, or -1.
struct Seen {
    // The -1 also keeps the search loop running, and an event that never comes fails the frame
    // check with -1.
    int frame = -1;
    MatchEvent event{};
};

// One scenario: arrange edits a fresh resting world, then input supplies each frame until the
// first event of the wanted kind. Other kinds on the way, such as the catch before a shot, are
// only logged.
struct EventCase {
    const char* name;
    std::function<void(MatchWorld&)> arrange;
    // The input of frame k.
    std::function<FrameInput(int k)> input;
    MatchEventKind kind;
    int player;
    int frame;  // the frame it must first be reported on
    // Left out where the value is not part of the expectation. A negative value could not be
    // checked this way.
    int value = -1;  // checked when not -1
};

FrameInput still(int) { return FrameInput{}; }

// The index is the player number itself, 1 or 2. Actions are bits, so several can be held at once
// by joining them with |.
FrameInput holding(int player, uint8_t actions) {
    FrameInput in;
    in.actions[player] = actions;
    return in;
}

TEST(MatchEvents, EachIsReportedOnTheFrameItHappens) {
    const EventCase cases[] = {
        {"a ball into the top goal scores for player 2",
         [](MatchWorld& w) { placeBall(w, 150, 48, 0, -5); }, still, MatchEventKind::Goal, 2, 2, 1},
        {"a ball into the bottom goal scores for player 1",
         [](MatchWorld& w) { placeBall(w, 150, 345, 0, 5); }, still, MatchEventKind::Goal, 1, 2, 1},
        // The ball rolls a unit slower every second frame on its way.
        {"the left wall", [](MatchWorld& w) { placeBall(w, 30, 200, -5, 0); }, still, MatchEventKind::WallBounce,
         0, 2, 4},
        {"the top end wall beside the goal", [](MatchWorld& w) { placeBall(w, 40, 34, 0, -6); }, still,
         MatchEventKind::WallBounce, 0, 2, 5},
        {"paddle 1 turns a ball coming up at it",
         [](MatchWorld& w) {
             w.state.paddle[1].x = 145;
             w.state.paddle[1].y = 100;
             // The ball starts 20 below the paddle's y and comes up at 4 a frame, which brings the
             // hit on frame 3.
             placeBall(w, 160, 120, 0, -4);
         },
         still, MatchEventKind::PaddleHit, 1, 3},
        {"paddle 2 turns a ball coming down at it",
         [](MatchWorld& w) {
             w.state.paddle[2].x = 145;
             w.state.paddle[2].y = 300;
             // The same distance of 20 and speed of 4 as for paddle 1, from the other side, yet
             // the hit is due on frame 4. The two expected frames are not interchangeable.
             placeBall(w, 160, 280, 0, 4);
         },
         still, MatchEventKind::PaddleHit, 2, 4},
        {"paddle 1 catches a ball in its box",
         [](MatchWorld& w) {
             w.state.paddle[1].x = 145;
             w.state.paddle[1].y = 100;
             // The ball lies in reach from frame 0 but grab is first held on frame 3, so a catch
             // any earlier would mean the paddle took it without being asked.
             placeBall(w, 160, 104, 0, 0);
         },
         [](int k) { return k >= 3 ? holding(1, action::grab) : FrameInput{}; }, MatchEventKind::Catch, 1, 3},
        {"paddle 2 catches a ball in its box",
         [](MatchWorld& w) {
             w.state.paddle[2].x = 145;
             w.state.paddle[2].y = 300;
             placeBall(w, 160, 296, 0, 0);
         },
         [](int k) { return k >= 1 ? holding(2, action::grab) : FrameInput{}; }, MatchEventKind::Catch, 2, 1},
        {"paddle 1 lets a carried ball go running forward",
         [](MatchWorld& w) {
             w.state.paddle[1].x = 145;
             w.state.paddle[1].y = 100;
             placeBall(w, 160, 104, 0, 0);
         },
         [](int k) {
             // Frames 0 to 19 catch and carry the ball while running. Frame 20 drops only the grab
             // bit, and that release is the shot. Down is forward for paddle 1, whose own goal is
             // at the top.
             if (k < 20) return holding(1, action::grab | action::down);
             return holding(1, action::down);
         },
         MatchEventKind::Shot, 1, 20},
        {"paddle 2 lets a carried ball go running forward",
         [](MatchWorld& w) {
             w.state.paddle[2].x = 145;
             w.state.paddle[2].y = 300;
             placeBall(w, 160, 296, 0, 0);
         },
         [](int k) {
             // Mirrors paddle 1: up is forward here, and the release comes on frame 12.
             if (k < 12) return holding(2, action::grab | action::up);
             return holding(2, action::up);
         },
         MatchEventKind::Shot, 2, 12},
        {"the kick-off once the ball rests after a goal",
         [](MatchWorld& w) {
             placeBall(w, 200, 200, 3, 0);
             // A marked goal makes the game wait for the ball to rest before kicking off. From
             // speed 3 that takes until frame 2, while the later test starts at speed 1 and
             // restarts on its first frame.
             w.state.goalScored = 1;
         },
         still, MatchEventKind::KickOff, 0, 2},
        {"a new second of the time of day",
         [](MatchWorld&) {}, [](int k) {
             FrameInput in;
             // The clock follows the change of this value, not a count of frames. The one tick
             // takes it from 5:00 to 4:59, hence the expected value of 4 * 60 + 59 = 299 seconds
             // left.
             in.second = k >= 4 ? 1 : 0;
             return in;
         },
         MatchEventKind::ClockSecond, 0, 4, 4 * 60 + 59},
        {"the clock passing 0:00",
         [](MatchWorld& w) {
             // Time is not up at 0:00 itself. The world stands there for frames 0 to 4, and only
             // the next tick, on frame 5, ends the match.
             w.state.minutes = 0;
             w.state.seconds = 0;
         },
         [](int k) {
             FrameInput in;
             in.second = k >= 5 ? 1 : 0;
             return in;
         },
         MatchEventKind::TimeUp, 0, 5},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        MatchWorld w = restingWorld();
        c.arrange(w);
        Seen seen;
        std::string log;
        // Stops at the first match, and 40 frames bound a case whose event never comes. The latest
        // expected frame is 20.
        for (int k = 0; k < 40 && seen.frame < 0; ++k) {
            const FrameReport r = matchFrame(w, c.input(k));
            for (int e = 0; e < r.eventCount; ++e) {
                log += " " + std::to_string(k) + ":" + describe(r.events[e]);
                // The second condition keeps the first of two events of the same kind in one
                // frame, as the outer loop only tests it between frames.
                if (r.events[e].kind == c.kind && seen.frame < 0) seen = {k, r.events[e]};
            }
            // Comes after the events are read, so the TimeUp event of the last frame is still
            // found.
            if (r.result == FrameResult::TimeUp) break;
        }
        EXPECT_EQ(seen.frame, c.frame) << "events:" << log;
        EXPECT_EQ(seen.event.player, c.player) << log;
        if (c.value >= 0) {
            EXPECT_EQ(seen.event.value, c.value) << log;
        }
    }
}

TEST(MatchEvents, ACatchIsReportedOnceAndAKickOffEndsTheFrame) {
    MatchWorld w = restingWorld();
    w.state.paddle[1].x = 145;
    w.state.paddle[1].y = 100;
    placeBall(w, 160, 104, 0, 0);
    int catches = 0;
    for (int k = 0; k < 30; ++k) {
        // Grab is held on all 30 frames, so a catch reported for each carrying frame would count
        // far more than one.
        const FrameReport r = matchFrame(w, holding(1, action::grab));
        for (int e = 0; e < r.eventCount; ++e) catches += r.events[e].kind == MatchEventKind::Catch;
    }
    EXPECT_EQ(catches, 1) << "carrying on is no new catch";
    EXPECT_EQ(w.state.paddle[1].carrying, 1);

    // The kick-off frame: Restart, the ball on the spot, reseeded from the input.
    MatchWorld g = restingWorld();
    placeBall(g, 200, 200, 1, 0);
    g.state.goalScored = 1;
    FrameInput in;
    in.kickOffSeed = 777;
    const FrameReport r = matchFrame(g, in);
    // Stops the test here on failure, because the checks below only mean something once the
    // restart has happened.
    ASSERT_EQ(r.result, FrameResult::Restart);
    EXPECT_EQ(g.state.ball.x, 155);
    EXPECT_EQ(g.state.ball.y, 200);
    EXPECT_EQ(g.state.goalScored, 0);
    EXPECT_EQ(g.random.lastSeed, 777u);
    // A direct kickOff with the same seed supplies the expected velocity, so the restart inside
    // matchFrame must launch the ball just as that call does.
    MatchWorld same = restingWorld();
    kickOff(same, 777);
    EXPECT_EQ(g.state.ball.vx, same.state.ball.vx);
    EXPECT_EQ(g.state.ball.vy, same.state.ball.vy);
}

// Random frame inputs with some structure: each player holds a set of
// actions for a while, the clock's second moves on every 60 frames.
std::vector<FrameInput> randomInputs(uint32_t seed, int count) {
    // The standard fixes the sequence of mt19937 for a given seed, and plain % is used on it, so a
    // failing seed gives the same inputs on every platform.
    std::mt19937 gen(seed);
    std::vector<FrameInput> inputs(static_cast<std::size_t>(count));
    // Indexed by player number, so slot 0 stays unused. Each player draws a new set with a chance
    // of 1 in 12 a frame, which holds it for about 12 frames on average.
    uint8_t held[3] = {};
    for (int k = 0; k < count; ++k) {
        for (int p = 1; p <= 2; ++p)
            if (gen() % 12 == 0) held[p] = static_cast<uint8_t>(gen() % 32);
        FrameInput& in = inputs[static_cast<std::size_t>(k)];
        in.actions[1] = held[1];
        in.actions[2] = held[2];
        // Frames 0 to 59 give second 0 and frames 60 to 119 give second 1. Frame 3600 wraps to 0
        // as a real clock does.
        in.second = static_cast<uint8_t>((k / 60) % 60);
        // Drawn for every frame, since the inputs are made before anyone knows on which frame a
        // kick-off will fall.
        in.kickOffSeed = static_cast<uint32_t>(gen());
    }
    return inputs;
}

struct Trace {
    std::vector<uint32_t> checksums;  // after each frame
    std::vector<std::string> events;  // frame:event
};

// Plays frames from up to but not including to, changing w and appending to out. Here k is the
// index in the whole input list, so a run resumed at 997 labels its events just as an unbroken run
// does.
void runFrames(MatchWorld& w, const std::vector<FrameInput>& inputs, std::size_t from, std::size_t to, Trace& out) {
    for (std::size_t k = from; k < to; ++k) {
        const FrameReport r = matchFrame(w, inputs[k]);
        for (int e = 0; e < r.eventCount; ++e) out.events.push_back(std::to_string(k) + ":" + describe(r.events[e]));
        out.checksums.push_back(worldChecksum(w));
        if (r.result == FrameResult::TimeUp) break;
    }
}

TEST(MatchWorldCopies, RunningOnFromASavedWorldRepeatsTheFramesExactly) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        const int frames = 6000;
        const std::vector<FrameInput> inputs = randomInputs(seed, frames);
        MatchWorld start = programStartWorld();
        // The setup is filled in before startMatch. Seeds 1 to 6 give arenas 2, 3, 4, 1, 2, 3, so
        // each arena is played, and seed 3 gives paddles 16 and 10.
        start.setup.arena = static_cast<uint8_t>(1 + seed % 4);
        start.setup.paddle[1] = static_cast<uint8_t>(1 + seed * 5 % 16);
        start.setup.paddle[2] = static_cast<uint8_t>(1 + seed * 3 % 16);
        start.setup.options.goalKick = static_cast<uint8_t>(seed % 2);
        startMatch(start, seed * 1000);

        MatchWorld straight = start;
        Trace whole;
        runFrames(straight, inputs, 0, frames, whole);
        // Guards against a match that ends early and leaves less to compare. 6000 frames at 60 to
        // the second make 99 ticks, well short of the five minutes on the clock.
        ASSERT_EQ(whole.checksums.size(), static_cast<std::size_t>(frames));

        // Saved at frame k, run on, restored and run again from k.
        for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{997}, std::size_t{4321}}) {
            MatchWorld w = start;
            Trace before;
            runFrames(w, inputs, 0, k, before);
            // A plain copy is the whole save, so anything matchFrame depends on must live in the
            // world or its input. State kept elsewhere would make the second run differ.
            const MatchWorld saved = w;
            Trace first, second;
            runFrames(w, inputs, k, frames, first);
            const MatchWorld end = w;
            w = saved;
            runFrames(w, inputs, k, frames, second);
            // Compares all bytes of the two worlds, so it can also show a difference in a part
            // that the checksum leaves out.
            EXPECT_EQ(std::memcmp(&w, &end, sizeof w), 0) << "restored at " << k;
            EXPECT_EQ(first.checksums, second.checksums) << "restored at " << k;
            EXPECT_EQ(first.events, second.events) << "restored at " << k;
            // And the same as the run that never stopped.
            before.checksums.insert(before.checksums.end(), first.checksums.begin(), first.checksums.end());
            // Frames 0 to k-1 joined with those from k on must equal the unbroken run, which shows
            // that stopping to save changes nothing.
            before.events.insert(before.events.end(), first.events.begin(), first.events.end());
            EXPECT_EQ(before.checksums, whole.checksums);
            EXPECT_EQ(before.events, whole.events);
        }
    }
}

TEST(MatchWorldCopies, TheChecksumSeesEveryPartOfTheWorld) {
    const MatchWorld base = restingWorld();
    const uint32_t c = worldChecksum(base);
    // Each entry must really alter the resting world: arena 3 differs from its arena 1, and
    // clearing goalKick counts only because the starting world has it set. A new part of the world
    // needs an entry here.
    const std::function<void(MatchWorld&)> changes[] = {
        [](MatchWorld& w) { ++w.state.ball.x; },
        [](MatchWorld& w) { ++w.state.paddle[2].vy; },
        [](MatchWorld& w) { ++w.state.score[1]; },
        [](MatchWorld& w) { ++w.random.state; },
        [](MatchWorld& w) { w.setup.arena = 3; },
        [](MatchWorld& w) { w.setup.options.goalKick = 0; },
        [](MatchWorld& w) { setSetupName(w.setup, 2, "KONE"); },
    };
    for (const auto& change : changes) {
        // A fresh copy for each change, so one that goes unseen cannot hide behind an earlier one.
        MatchWorld w = base;
        change(w);
        EXPECT_NE(worldChecksum(w), c);
    }
}

TEST(MatchWorldCopies, SetupNamesAreCutToTheirCapacity) {
    MatchSetup setup;
    setSetupName(setup, 1, std::string(300, 'A'));
    // All nameCapacity characters are usable, with none given up to a terminator.
    EXPECT_EQ(setupName(setup, 1), std::string(nameCapacity, 'A'));
    setSetupName(setup, 1, "OLLI");
    // A short name after a full one must leave none of the old letters behind it.
    EXPECT_EQ(setupName(setup, 1), "OLLI");
    EXPECT_EQ(setupName(setup, 2), "");
}

}  // namespace

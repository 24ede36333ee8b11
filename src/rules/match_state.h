// The rules of one match as a function: a plain, copyable match world is
// advanced by one frame input at a time, and each frame reports what
// happened. The rules read nothing but the world and the input.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "common/random.h"
#include "common/shared_state.h"

struct BallState {
    int16_t x, y;
    int16_t vx, vy;
    int16_t heightLevel;  // 1 to 6
    uint8_t width, height;
};

struct PaddleState {
    int16_t x, y;
    int16_t vx, vy;
    uint8_t catchHeld;
    uint8_t carrying;
};

struct MatchState {
    BallState ball;
    PaddleState paddle[3];  // paddle[1] top, paddle[2] bottom; [0] unused
    int16_t minutes, seconds;
    uint16_t lastSecond;
    uint8_t score[3];       // score[1], score[2]
    uint8_t goalScored;
    uint8_t refereeState;   // 1 idle, 2 end wall, 3 deep in the end zone (the screen shows 4 after a goal)
    uint8_t paddleFrictionCount;
    uint8_t ballRollCount;
    uint8_t reserved;       // keeps the record free of padding
};

inline constexpr std::size_t nameCapacity = 255;

// What a match is played with; fixed from its kick-off to its end.
struct MatchSetup {
    uint8_t arena = 1;              // 1 to 4
    uint8_t paddle[3] = {0, 1, 1};  // paddle[1], paddle[2]: 1 to 16
    Options options;                // goalKick is read by the rules, the rest by the screen
    uint8_t nameLength[3] = {};
    char name[3][nameCapacity] = {};  // CP437, not terminated
    uint8_t reserved[7] = {};  // keeps the world free of padding
};

// Everything a frame of the rules reads or writes. Copying it is saving it.
struct MatchWorld {
    MatchState state;
    Random random;  // the match's own generator
    MatchSetup setup;
};
static_assert(std::is_trivially_copyable_v<MatchWorld>);
static_assert(std::has_unique_object_representations_v<MatchWorld>, "the checksum reads every byte");

// The five match actions of a player, as bits of FrameInput::actions.
namespace action {
inline constexpr uint8_t up = 1, down = 2, left = 4, right = 8, grab = 16;
}

// What the rules take from outside for one frame.
struct FrameInput {
    uint8_t actions[3] = {};  // actions[1], actions[2]: bits of namespace action
    uint8_t second = 0;       // the second (0 to 59) of the time of day for the clock step
    uint8_t hasRandomState = 0;
    uint32_t kickOffSeed = 0;  // the reseed, should this frame end in a kick-off
    // Put into the match's generator before the frame when hasRandomState:
    // older recordings carry these where a pause menu drew from it.
    uint64_t randomState = 0;
};

enum class FrameResult : uint8_t { Play, Restart, TimeUp };

// How a match ended: the time ran out, a player left through the pause menu,
// or the game was closed during the match (the window, SIGTERM, SIGINT).
enum class MatchOutcome : uint8_t { TimeUp, Quit, Closed };

enum class MatchEventKind : uint8_t {
    Goal,         // player: who scored
    WallBounce,   // value: the ball's speed against the wall
    PaddleHit,    // player: whose paddle turned or pushed the ball; value: the ball's speed after
    Catch,        // player: who caught the ball and now carries it
    Shot,         // player: who let a carried ball go; value: the ball's speed after
    KickOff,      // the ball is back on the centre spot
    ClockSecond,  // value: the seconds left on the clock
    TimeUp,
};

struct MatchEvent {
    MatchEventKind kind;
    uint8_t player;
    int16_t value;
};

struct FrameReport {
    FrameResult result = FrameResult::Play;
    uint8_t eventCount = 0;
    MatchEvent events[14];
};

// One frame of the rules. A frame whose goal slow-down has brought the ball
// to rest ends in a kick-off (seeded from input.kickOffSeed) and the result
// Restart; a frame in which the clock passes 0:00 changes nothing else and
// ends in TimeUp.
FrameReport matchFrame(MatchWorld& world, const FrameInput& input);

// A new match: clock 5:00, scores 0 to 0, then the kick-off. The rest of the
// state carries over from the match before, as it always has.
FrameReport startMatch(MatchWorld& world, uint32_t kickOffSeed);
// Ball, paddles and kick-off fields; reseeds the match's generator.
void kickOff(MatchWorld& world, uint32_t seed);

// The whole world as it is when the program starts.
MatchWorld programStartWorld();
// CRC-32 of every byte of the world.
uint32_t worldChecksum(const MatchWorld& world);

// The setup's name of player 1 or 2, and setting it (cut to nameCapacity).
std::string_view setupName(const MatchSetup& setup, int player);
void setSetupName(MatchSetup& setup, int player, std::string_view name);

// The contact phase, for player 1 or 2 (parts of a frame, for tests).
bool ballInContactBox(const MatchState& state, int player);

// A velocity leaving a wall: reversed, divided by the bounce divisor
// (9 - the arena's wall bounce) in real arithmetic, rounded half to even.
int16_t bounceVelocity(int16_t v, int divisor);
// One unit toward zero: a positive value decreases, a negative one increases.
int16_t stepTowardZero(int16_t v);

// The state and the rules of one match.
#pragma once

#include <cstdint>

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
    uint8_t refereeState;   // 1 idle, 2 end wall, 3 deep in the end zone, 4 goal
    uint8_t clockFrame;     // 1 to 8
    int16_t viewOffset;
    uint8_t paddleFrictionCount;
    uint8_t ballRollCount;
};

extern MatchState match;

enum class FrameResult : uint8_t { Play, Restart, TimeUp };

// Clock 5:00, scores 0 to 0.
void resetMatch();
// Ball, paddles and kick-off fields; reseeds the random generator.
void kickOff();
// The rules of one frame.
FrameResult matchFrame();

// The contact phase, for player 1 or 2.
void catchStep(int player);
void contactStep(int player);
bool ballInContactBox(int player);

// The whole match state as it is when the program starts.
void resetMatchStateForProgramStart();

// A velocity leaving a wall: reversed, divided by the bounce divisor
// (9 - the arena's wall bounce) in real arithmetic, rounded half to even.
int16_t bounceVelocity(int16_t v, int divisor);
// One unit toward zero: a positive value decreases, a negative one increases.
int16_t stepTowardZero(int16_t v);

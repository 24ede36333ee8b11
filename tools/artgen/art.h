// The game's artwork, drawn procedurally: pitches, thumbnails, sprites and
// the menu pictures.
#pragma once

#include <array>
#include <cstdint>

#include "canvas.h"

namespace art {

// Colour helpers over the master palette.
uint8_t lighter(uint8_t c, int steps = 1);
uint8_t darker(uint8_t c, int steps = 1);

// Pitch geometry, in pitch coordinates of the 320 x 400 pitch.
inline constexpr int fieldLeft = 18;     // first column of the playing field
inline constexpr int fieldRight = 301;   // last column
inline constexpr int fieldTop = 22;      // first row
inline constexpr int fieldBottom = 376;  // last row
inline constexpr int mouthLeft = 125;    // goal mouth columns
inline constexpr int mouthRight = 194;
inline constexpr int topGoalLine = 37;   // the ball scores above this row
inline constexpr int bottomGoalLine = 361;
inline constexpr int halfway = 200;

// Arenas 1..4: the whole 320 x 400 pitch.
Canvas drawPitch(int arena);
// The 70 x 90 miniature of a pitch.
Canvas drawThumbnail(const Canvas& pitch);

Canvas drawPaddle(int number);   // 1..16, 30 x 8
Canvas drawBall(int level);      // 1..6, (level + 4) square, 255 outside
Canvas drawClock(int frame);     // 1..8, 9 x 11
Canvas drawReferee(int frame);   // 1..4, 27 x 33
Canvas drawBlock();              // 10 x 13

struct Sprites {
    std::array<Canvas, 17> paddles;  // 1..16
    std::array<Canvas, 7> balls;     // 1..6
};

Canvas drawLogo(const Sprites& s);
Canvas drawShop();
// The rules and credits pictures, in Finnish or (english) in English.
Canvas drawRules(const Sprites& s, bool english);
Canvas drawCredits(const Sprites& s, bool english);

// Bevelled panel exactly as the game's dialogs draw it.
void drawGamePanel(Canvas& c, int x1, int y1, int x2, int y2);

}  // namespace art

// The game's 6 x 8 bitmap font: glyph designs, the file image and text
// drawing onto the generator's canvases with the game's own spacing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace art {

inline constexpr int glyphCount = 51;

struct Glyph {
    std::array<std::array<bool, 6>, 8> ink{};  // ink[y][x]
    int width = 0;                             // advance is width + 1
};

// Glyphs 0..50 in file order.
const std::array<Glyph, glyphCount>& fontGlyphs();

// Glyph number of a CP437 byte, -1 for a space, -2 for a character without
// a glyph. The generator's pictures may also use '+', which has no glyph in
// the font file; it is drawn from an extra design (glyph number 100).
int glyphNumber(uint8_t ch);
const Glyph& glyphByNumber(int n);

// FONTIT.JEE: 51 records of 48 bytes, 0 = ink, 1 = blank.
std::vector<uint8_t> fontFile();

// Width as the game measures it: width + 1 per character, 5 per space.
int textWidth(std::string_view text);
// Draws like the game: space advances 4, others width + 1; ink pixels only.
void drawText(Canvas& c, int x, int y, std::string_view text, uint8_t colour);
// Text with the game's usual drop shadow (colour 0 one right and one down).
void drawShadowedText(Canvas& c, int x, int y, std::string_view text, uint8_t colour, uint8_t shadow = 0);
// Centred on column cx.
void drawCentredText(Canvas& c, int cx, int y, std::string_view text, uint8_t colour, bool shadow = true);

// A text as a bitmap mask (1 = ink) at 'scale' times the size, with the
// corners of diagonal strokes rounded off so large letters look drawn.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[static_cast<std::size_t>(y) * width + x]; }
};
// With 'tight', letters are spaced by their ink rather than their advance.
Mask bigTextMask(std::string_view text, int scale, bool tight = false);
int bigTextWidth(std::string_view text, int scale, bool tight = false);

}  // namespace art

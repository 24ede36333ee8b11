// The 51-glyph bitmap font and drawing and measuring of CP437 texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/data_files.h"
#include "display/stores.h"

// Reads "FONTIT.JEE" into the glyph bank: the bytes it has, up to the whole
// font. Reports the file as failed when it is missing or short.
FileLoad loadFont();
// The font's bytes held in memory, into the glyph bank: the bytes it has, up
// to 2448. False when they fall short of the whole font.
bool loadFontBytes(const uint8_t* bytes, std::size_t size);

// Glyph and width of a character; glyph -1 for a space, -2 when the font has
// no glyph for it.
struct GlyphInfo {
    int8_t glyph;
    uint8_t width;
};
GlyphInfo glyphFor(uint8_t ch);

// Draws the first 60 characters of text in colour on the screen, the work
// page or the top backdrop page (nothing for any other page).
void drawText(int16_t x, int16_t y, std::string_view text, uint8_t colour, Page page);
// Width in pixels: every character counts its width + 1, a space 5.
int16_t textWidth(std::string_view text);

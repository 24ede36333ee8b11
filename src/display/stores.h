// The picture stores: the screen, three off-screen pages and two banks, each a
// plain byte array owned by this layer for the whole run. Pixel (x, y) of a
// page is the byte at y * 320 + x and holds a palette index.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int pageWidth = 320;
inline constexpr int pageHeight = 200;
inline constexpr std::size_t pageSize = 64000;
inline constexpr std::size_t bankSize = 65536;

extern uint8_t screenStore[pageSize];
extern uint8_t workPage[pageSize];
extern uint8_t backdropTop[pageSize];     // pitch rows 0-199; shop still picture
extern uint8_t backdropBottom[pageSize];  // pitch rows 200-399; clean shop backdrop
extern uint8_t spriteBank[bankSize];      // referee frames, arena thumbnails
extern uint8_t glyphBank[bankSize];       // font glyphs, clock frames

enum class Page : uint8_t { Screen, Work, BackdropTop, BackdropBottom };
uint8_t* pageData(Page page);

// Pixel writes. Positions off the page are dropped, so no write ever lands
// outside a store (callers within the page see the plain store).
void plotScreen(int16_t x, int16_t y, uint8_t colour);
void plotWork(int16_t x, int16_t y, uint8_t colour);
void plotBackdrop(int16_t x, int16_t y, uint8_t colour);
// Colour 4 on the work page when x < 320 and y < 200 as unsigned values.
void plotShadow(int16_t x, int16_t y);

void clearScreen();
void copyPage(Page from, Page to);

// The display mode: graphics shows the screen store through the palette,
// text mode gives the display back to the text console.
void setGraphicsMode();
void setTextMode();

// Bank layouts. Frames of one kind are interleaved byte by byte.
constexpr std::size_t refereeOffset(int n, int x, int y) { return 4 * (33 * x + y) + (n - 1); }
constexpr std::size_t thumbnailOffset(int n, int x, int y) { return 3564 + 4 * (90 * x + y) + n; }
constexpr std::size_t glyphOffset(int k, int x, int y) { return 48 * k + 6 * y + x; }
constexpr std::size_t clockOffset(int n, int x, int y) { return 2448 + 8 * (11 * x + y) + n; }

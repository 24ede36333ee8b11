/*
 * Defines the page and bank arrays and guards single-pixel writes with one bounds check that the
 * plot functions share. Both mode switches first hand the screen and palette to the platform,
 * which happens once however often the mode changes.
 */
#include "display/stores.h"

#include <cstring>

#include "display/palette.h"
#include "platform/platform.h"

uint8_t screenStore[pageSize];
uint8_t workPage[pageSize];
uint8_t backdropTop[pageSize];
uint8_t backdropBottom[pageSize];
uint8_t spriteBank[bankSize];
uint8_t glyphBank[bankSize];

uint8_t* pageData(Page page) {
    switch (page) {
        case Page::Screen: return screenStore;
        case Page::Work: return workPage;
        case Page::BackdropTop: return backdropTop;
        case Page::BackdropBottom: return backdropBottom;
    }
    return screenStore;
}

namespace {

// True when (x, y) lies on the page; negative values count as far off it.
inline bool onPage(int16_t x, int16_t y) {
    // The cast turns -1 into 65535, so one comparison per axis rejects both sides.
    return static_cast<uint16_t>(x) < pageWidth && static_cast<uint16_t>(y) < pageHeight;
}

inline void plot(uint8_t* page, int16_t x, int16_t y, uint8_t colour) {
    // The last pixel, (319, 199), lands at 199 * 320 + 319 = 63999, the final byte.
    if (onPage(x, y)) page[static_cast<std::size_t>(y) * pageWidth + static_cast<std::size_t>(x)] = colour;
}

// The platform learns once where the screen store and the palette live.
void attachDisplay() {
    static bool attached = false;
    if (attached) return;
    platformAttachDisplay(screenStore, palette);
    attached = true;
}

}  // namespace

void plotScreen(int16_t x, int16_t y, uint8_t colour) { plot(screenStore, x, y, colour); }
void plotWork(int16_t x, int16_t y, uint8_t colour) { plot(workPage, x, y, colour); }
void plotBackdrop(int16_t x, int16_t y, uint8_t colour) { plot(backdropTop, x, y, colour); }
void plotShadow(int16_t x, int16_t y) { plot(workPage, x, y, 4); }

// Fills with index 0, whose colour still depends on the palette.
void clearScreen() { std::memset(screenStore, 0, pageSize); }

void copyPage(Page from, Page to) {
    uint8_t* source = pageData(from);
    uint8_t* destination = pageData(to);
    // memcpy must not be given overlapping ranges, so copying a page onto itself does nothing.
    if (source != destination) std::memcpy(destination, source, pageSize);
}

void setGraphicsMode() {
    attachDisplay();
    platformSetGraphics(true);
}

void setTextMode() {
    attachDisplay();
    platformSetGraphics(false);
}

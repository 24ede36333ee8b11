// The final score after a match that ran out of time: the score between the
// players' names and paddles, on the shop picture.
#include <string>

#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "assets/loading.h"
#include "frontend/screens.h"
#include "match/match_loop.h"

namespace {

// Text in colour 15 with a colour-0 copy one pixel right and one down,
// centred on the column. drawText drops every pixel off the screen, so a
// long name only loses its ends.
void drawCentredShadowed(std::string_view text, int16_t column, int16_t y) {
    const int16_t x = centredX(column, textWidth(text));
    drawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), text, 0, Page::Screen);
    drawText(x, y, text, 15, Page::Screen);
}

}  // namespace

void runFinalScore() {
    loadPictureOrStop("KAUPPA.PCX", Page::Screen);

    const std::string scoreLine =
        std::to_string(matchWorld.state.score[1]) + std::string("   -   "_cp437) + std::to_string(matchWorld.state.score[2]);
    drawCentredShadowed(scoreLine, 159, 95);
    drawCentredShadowed(shownName(1), 80, 65);
    drawCentredShadowed(shownName(2), 240, 65);

    // Both paddles opaque, every pixel drawn whatever its colour.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 30; ++c) {
            plotScreen(static_cast<int16_t>(65 + c), static_cast<int16_t>(95 + r), paddlePixel(1, c, r));
            plotScreen(static_cast<int16_t>(225 + c), static_cast<int16_t>(95 + r), paddlePixel(2, c, r));
        }

    waitForConfirmKey();
    fadeToBlack();
}

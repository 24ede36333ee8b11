// The paddle shop run in-process over a key script: the choices it leaves,
// the frame it shows, and a player name running past the right edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ai/computer.h"
#include "assets/data_files.h"
#include "assets/font.h"
#include "assets/sprites.h"
#include "common/rounding.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/screens.h"
#include "rules/tables.h"
#include "platform/headless.h"
#include "script_end.h"

namespace {

void prepare() {
    setDataFolders({TEST_DATA_DIR});
    loadFont();
    loadStartupAssets();
    resetSharedState();
    headlessReset();
    installKeyboard();
}

// Runs the shop over the script; returns the virtual time at which it ended.
bool shopResult = false;
uint64_t runShopWith(const std::string& script) {
    std::string error;
    EXPECT_TRUE(headlessLoadScript(script, error)) << error;
    if (!error.empty()) return 0;
    runUntilScriptEnd("the shop", [] { shopResult = runPaddleShop(); });
    uint64_t endedAt = headlessNowMs();
    headlessReset();
    installKeyboard();
    return endedAt;
}

// A tap of a key: down at ms, up 50 ms later.
std::string tap(int ms, const char* key) {
    return std::to_string(ms) + " down " + key + "\n" + std::to_string(ms + 50) + " up " + key + "\n";
}

std::vector<uint8_t> spriteFile(int paddle) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(readDataFile(paddleSpriteFile(paddle), bytes));
    return bytes;
}

// The shop's preview of a player's sprite: paddle pixel
// (min(29, i / 3), min(7, j / 3)) for sample (i, j), rounded half to even.
void drawPaddlePreview(int player, int angle) {
    drawSpinningPreview(
        [player](int i, int j) {
            return paddlePixel(player, std::min<int>(29, roundHalfEven(i / 3.0)), std::min<int>(7, roundHalfEven(j / 3.0)));
        },
        90, 24, 160, 100, 14, angle);
}

}  // namespace

TEST(PaddleShop, CentresThePaddleNameOnColumn159HalvesToEven) {
    struct Case {
        int16_t width, x;
    };
    for (Case c : {Case{45, 137}, Case{47, 135}, Case{46, 136}, Case{0, 159}})
        EXPECT_EQ(centredX(159, c.width), c.x) << c.width;
}

TEST(PaddleShop, EachPlayerStepsBothWaysAndTheEndsDoNotWrap) {
    prepare();
    // Player 1: Left on paddle 1 does nothing, Right twice, Left once: paddle 2.
    // Player 2: starts again on paddle 1; Right three times: paddle 4.
    std::string script = tap(200, "LEFT") + tap(500, "RIGHT") + tap(800, "RIGHT") + tap(1100, "LEFT") +
                         tap(1400, "ENTER") + tap(1800, "LEFT") + tap(2100, "RIGHT") + tap(2400, "RIGHT") +
                         tap(2700, "RIGHT") + tap(3000, "ENTER") + "99999 up A\n";
    runShopWith(script);
    EXPECT_EQ(chosenPaddle[1], 2);
    EXPECT_EQ(chosenPaddle[2], 4);
    // Each player's sprite holds the chosen paddle's picture.
    std::vector<uint8_t> first = spriteFile(2), second = spriteFile(4);
    ASSERT_GE(first.size(), 242u);
    ASSERT_GE(second.size(), 242u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(paddlePixel(1, x, y), first[2 + 30 * y + x]);
            EXPECT_EQ(paddlePixel(2, x, y), second[2 + 30 * y + x]);
        }
}

TEST(PaddleShop, StepsBackToPaddleOneAndSeesTapsShorterThanAFrame) {
    struct Case {
        const char* what;
        std::string player1, player2;  // player 2's keys from 2000 ms
        int paddle1, paddle2;
    };
    // A tap as a remote desktop or a touch screen sends it: down and up at once.
    auto quick = [](int ms, const char* key) {
        return std::to_string(ms) + " down " + key + "\n" + std::to_string(ms) + " up " + key + "\n";
    };
    const Case cases[] = {
        {"Right, Left", tap(200, "RIGHT") + tap(500, "LEFT"), "", 1, 1},
        {"twice each way", tap(200, "RIGHT") + tap(500, "RIGHT") + tap(800, "LEFT") + tap(1100, "LEFT"),
         tap(2000, "RIGHT") + tap(2300, "RIGHT") + tap(2600, "LEFT") + tap(2900, "LEFT"), 1, 1},
        {"the own keys", tap(200, "RIGHT"), tap(2000, "D") + tap(2300, "A") + tap(2600, "D") + tap(2900, "A"), 2, 1},
        {"quick taps", quick(200, "RIGHT") + quick(500, "RIGHT") + quick(800, "LEFT"),
         quick(2000, "D") + quick(2300, "A"), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        runShopWith(c.player1 + quick(1500, "ENTER") + c.player2 + quick(3500, "TAB") + "99999 up A\n");
        EXPECT_TRUE(shopResult);
        EXPECT_EQ(chosenPaddle[1], c.paddle1);
        EXPECT_EQ(chosenPaddle[2], c.paddle2);
    }
}

TEST(PaddleShop, EscGoesBackWithNothingChosen) {
    prepare();
    runShopWith(tap(400, "RIGHT") + tap(800, "ESC") + "99999 up A\n");
    EXPECT_FALSE(shopResult);
    prepare();
    runShopWith(tap(400, "ENTER") + tap(900, "ESC") + "99999 up A\n");
    EXPECT_FALSE(shopResult) << "on player 2's turn";
    prepare();
    runShopWith(tap(400, "ENTER") + tap(900, "ENTER") + "99999 up A\n");
    EXPECT_TRUE(shopResult);
}

TEST(PaddleShop, HoldingRightStepsOncePerCycleAndStopsAtSixteen) {
    prepare();
    // About 200 ms per cycle: 15 steps take about 3 s.
    runShopWith("200 down RIGHT\n5000 up RIGHT\n" + tap(5200, "ENTER") + tap(5700, "ENTER") + "99999 up A\n");
    EXPECT_EQ(chosenPaddle[1], 16);
    EXPECT_EQ(chosenPaddle[2], 1);
}

TEST(PaddleShop, LeftAndRightTogetherLeftActsButNotOnPaddleOne) {
    prepare();
    std::string both = "400 down LEFT\n400 down RIGHT\n450 up LEFT\n450 up RIGHT\n";
    runShopWith(both + tap(800, "ENTER") +  // player 1: Right acted on paddle 1
                "1300 down RIGHT\n1350 up RIGHT\n1600 down RIGHT\n1650 up RIGHT\n" +
                "1900 down LEFT\n1900 down RIGHT\n1950 up LEFT\n1950 up RIGHT\n" + tap(2300, "ENTER") +
                "99999 up A\n");
    EXPECT_EQ(chosenPaddle[1], 2);
    EXPECT_EQ(chosenPaddle[2], 2);  // 1, 2, 3, then Left: 2
}

TEST(PaddleShop, EnterHeldConfirmsBothPlayersAsSoonAsEachCycleEnds) {
    prepare();
    // Held from the start: player 1 after the opening cycle, player 2 after
    // the change of player, each on paddle 1.
    uint64_t endedAt = runShopWith("0 down ENTER\n3000 up ENTER\n99999 up A\n");
    EXPECT_EQ(chosenPaddle[1], 1);
    EXPECT_EQ(chosenPaddle[2], 1);
    // Opening: 6 shown frames; the change of player: 11 more, at 60 a second.
    EXPECT_LT(endedAt, 400u);
}

TEST(PaddleShop, TheLastFrameIsTheStillPictureWithThePaddleSpinningAtRest) {
    prepare();
    runShopWith(tap(400, "RIGHT") + tap(800, "ENTER") + tap(1300, "ENTER") + "99999 up A\n");
    EXPECT_EQ(chosenPaddle[1], 2);
    EXPECT_EQ(chosenPaddle[2], 1);
    // The screen shows the still picture with player 2's paddle at zoom 14
    // at one of the angles of the turn.
    std::vector<uint8_t> screen(screenStore, screenStore + pageSize);
    int matching = -1;
    for (int angle = 0; angle < 360 && matching < 0; angle += 10) {
        copyPage(Page::BackdropTop, Page::Work);
        drawPaddlePreview(2, angle);
        if (std::memcmp(workPage, screen.data(), pageSize) == 0) matching = angle;
    }
    EXPECT_GE(matching, 0) << "the last frame matches no angle of the preview";
}

TEST(PaddleShop, ANameOfEightWideLettersIsCutAtTheRightEdge) {
    prepare();
    const std::string name = "WWWWWWWW";
    playerName[1] = name;
    playerName[2] = name;
    runShopWith(tap(400, "ENTER") + tap(900, "ENTER") + "99999 up A\n");
    // Nothing of the name wraps round to the left end of the next rows.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(backdropTop[y * pageWidth], backdropBottom[y * pageWidth]) << "row " << y;
    // Left of column 320 the name and its shadow stand as drawn on an
    // unbounded page: shadow at (266, 2), the text at (265, 1) over it.
    const int w = glyphFor('W').glyph;
    for (int y = 0; y <= 10; ++y)
        for (int x = 260; x < 320; ++x) {
            uint8_t expected = backdropBottom[y * pageWidth + x];
            for (int k = 0; k < 8; ++k) {
                int sc = x - (266 + 7 * k), sr = y - 2;
                if (sc >= 0 && sc < 6 && sr >= 0 && sr < 8 && glyphBank[glyphOffset(w, sc, sr)] == 0) expected = 0;
            }
            for (int k = 0; k < 8; ++k) {
                int tc = x - (265 + 7 * k), tr = y - 1;
                if (tc >= 0 && tc < 6 && tr >= 0 && tr < 8 && glyphBank[glyphOffset(w, tc, tr)] == 0) expected = 47;
            }
            ASSERT_EQ(backdropTop[y * pageWidth + x], expected) << "(" << x << ", " << y << ")";
        }
}

namespace {
// The colour a paddle's sprite file shows most (black and the see-through
// colour aside), as 0-63 components of the palette shown.
std::array<int, 3> mainColourOf(int paddle) {
    const std::vector<uint8_t> bytes = spriteFile(paddle);
    int counts[256] = {};
    for (std::size_t k = 2; k < 2 + 240 && k < bytes.size(); ++k) ++counts[bytes[k]];
    counts[0] = counts[255] = 0;
    const int c = static_cast<int>(std::max_element(counts, counts + 256) - counts);
    return {palette[3 * c], palette[3 * c + 1], palette[3 * c + 2]};
}
}  // namespace

TEST(PaddleShop, TheComputerTakesAPaddleThatLooksDifferentFromThePersons) {
    for (Controller level : {Controller::Easy, Controller::Normal, Controller::Hard})
        for (int computerSide : {1, 2}) {
            SCOPED_TRACE(std::string(controllerName(level)) + " as player " + std::to_string(computerSide));
            prepare();
            playerController[1] = playerController[2] = Controller::Person;
            playerController[computerSide] = level;
            // The person goes first and takes the very paddle the computer wants.
            const int wanted = computerPaddleChoice(static_cast<ComputerLevel>(level));
            std::string keys;
            for (int k = 1; k < wanted; ++k) keys += tap(200 + 300 * k, "RIGHT");
            keys += tap(300 * wanted + 400, "ENTER");
            runShopWith(keys + "99999 up A\n");
            const int person = 3 - computerSide;
            EXPECT_TRUE(shopResult);
            EXPECT_EQ(chosenPaddle[person], wanted);
            const auto a = mainColourOf(chosenPaddle[1]), b = mainColourOf(chosenPaddle[2]);
            const int distance2 = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
            EXPECT_GE(distance2, 15 * 15) << "paddles " << int(chosenPaddle[1]) << " and " << int(chosenPaddle[2]);
        }
    playerController[1] = playerController[2] = Controller::Person;
}

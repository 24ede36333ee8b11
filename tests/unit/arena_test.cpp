// The stat bars, the spinning preview's mapping and the arena name's fade.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/data_files.h"
#include "common/shared_state.h"
#include "assets/sprites.h"
#include "display/stores.h"
#include "assets/font.h"
#include "input/keyboard.h"
#include "frontend/screens.h"
#include "rules/tables.h"
#include "platform/headless.h"
#include "script_end.h"

namespace {

// The whole-degree tables come with the start-up load.
void loadTables() {
    setDataFolders({TEST_DATA_DIR});
    loadStartupAssets();
}

struct Box {
    int left = 320, top = 200, right = -1, bottom = -1;
};

// Bounding box of the work-page pixels that differ from background.
Box touched(uint8_t background) {
    Box box;
    for (int y = 0; y < pageHeight; ++y)
        for (int x = 0; x < pageWidth; ++x)
            if (workPage[y * pageWidth + x] != background) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

uint8_t workAt(int x, int y) { return workPage[y * pageWidth + x]; }

// Runs the arena selection over a key script; returns the virtual time at
// which it ended. eachPass runs on every frame shown.
bool arenaResult = false;
uint64_t runArenaWith(const std::string& script, bool (*eachPass)() = nullptr) {
    loadTables();
    loadFont();
    headlessReset();
    installKeyboard();
    std::string error;
    EXPECT_TRUE(headlessLoadScript(script + "99999 up A\n", error)) << error;
    if (!error.empty()) return 0;
    runUntilScriptEnd("the arena selection", [eachPass] { arenaResult = runArenaSelection(eachPass); });
    uint64_t endedAt = headlessNowMs();
    headlessReset();
    installKeyboard();
    return endedAt;
}

}  // namespace

TEST(StatBar, BlocksStandElevenColumnsApartWithTransparentPixelsLeftAlone) {
    // A block with a transparent column 0 and otherwise colour 100 + row.
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 13; ++r) blockPixel(c, r) = c == 0 ? 255 : static_cast<uint8_t>(100 + r);
    for (uint8_t value : {0, 1, 3, 8}) {
        std::memset(backdropTop, 7, pageSize);
        const int top = 77;
        drawStatBar(value, top);
        for (int y = top - 1; y <= top + 13; ++y)
            for (int x = 0; x < 120; ++x) {
                const int k = x / 11;
                const int c = x % 11;
                const bool inBlock = k >= 1 && k <= value && c <= 9 && y >= top && y <= top + 12;
                const uint8_t expected = inBlock && c != 0 ? static_cast<uint8_t>(100 + y - top) : 7;
                ASSERT_EQ(backdropTop[y * pageWidth + x], expected)
                    << "value " << int(value) << " at (" << x << ", " << y << ")";
            }
    }
}

TEST(SpinningPreview, MapsSamplesAtRestUnturnedAndAQuarterTurn) {
    loadTables();
    struct Case {
        int angle;
        int i, j;
        int x, y;
    };
    // Arena grid 70 x 90 around (180, 100) at zoom 14: u = i - 35, v = j - 45.
    const Case cases[] = {
        {0, 0, 0, 155, 68},    // -35 / 1.4 = -25, -45 / 1.4 = -32.1
        {0, 35, 45, 180, 100}, // the centre sample
        {0, 69, 89, 204, 131}, // 34 / 1.4 = 24.3, 44 / 1.4 = 31.4
        {90, 0, 0, 212, 75},   // X = cx - v / s, Y = cy + u / s
        {90, 69, 89, 149, 124},
        {180, 0, 0, 205, 132},
    };
    for (const Case& c : cases) {
        std::memset(workPage, 0, pageSize);
        drawSpinningPreview([&](int i, int j) { return uint8_t(i == c.i && j == c.j ? 99 : 1); }, 70, 90, 180, 100, 14,
                            c.angle);
        EXPECT_EQ(workAt(c.x, c.y), 99) << "angle " << c.angle << " sample (" << c.i << ", " << c.j << ")";
        int marked = 0;
        for (std::size_t k = 0; k < pageSize; ++k) marked += workPage[k] == 99;
        EXPECT_EQ(marked, 1) << "angle " << c.angle;
    }
}

TEST(SpinningPreview, TheLastSampleOnAPixelStays) {
    loadTables();
    // At zoom 30 the scale is a third: samples 0 to 1 of a row share one
    // column, and the later of two on a pixel wins.
    std::memset(workPage, 0, pageSize);
    drawSpinningPreview([](int i, int j) { return uint8_t(1 + i + 10 * j); }, 3, 3, 50, 50, 30, 0);
    // u, v = -1, 0, 1 map to -0.33 -> 0, 0, 0.33 -> 0: all nine samples land on
    // (50, 50) and the last one, (2, 2), stays.
    EXPECT_EQ(workAt(50, 50), 1 + 2 + 20);
    EXPECT_EQ(touched(0).left, 50);
    EXPECT_EQ(touched(0).right, 50);
}

TEST(SpinningPreview, CoversItsAreaOverAFullTurnAtRest) {
    loadTables();
    struct Case {
        const char* screen;
        int w, h;
        int16_t cx, cy;
        Box expected;
    };
    const Case cases[] = {
        {"arena selection", 70, 90, 180, 100, {139, 59, 221, 141}},
        {"paddle shop", 90, 24, 160, 100, {127, 67, 193, 133}},
    };
    for (const Case& c : cases) {
        std::memset(workPage, 0, pageSize);
        for (int angle = 0; angle < 360; angle += 10)
            drawSpinningPreview([](int, int) { return uint8_t(1); }, c.w, c.h, c.cx, c.cy, 14, angle);
        Box box = touched(0);
        EXPECT_EQ(box.left, c.expected.left) << c.screen;
        EXPECT_EQ(box.top, c.expected.top) << c.screen;
        EXPECT_EQ(box.right, c.expected.right) << c.screen;
        EXPECT_EQ(box.bottom, c.expected.bottom) << c.screen;
    }
}

TEST(SpinningPreview, PlotsEverySampleWhateverItsColour) {
    loadTables();
    std::memset(workPage, 7, pageSize);
    drawSpinningPreview([](int, int) { return uint8_t(255); }, 70, 90, 180, 100, 14, 0);
    // Unturned at zoom 14 the grid fills columns 155 to 204 and rows 68 to 131.
    for (int y = 68; y <= 131; ++y)
        for (int x = 155; x <= 204; ++x) ASSERT_EQ(workAt(x, y), 255) << x << ", " << y;
    Box box = touched(7);
    EXPECT_EQ(box.left, 155);
    EXPECT_EQ(box.right, 204);
    EXPECT_EQ(box.top, 68);
    EXPECT_EQ(box.bottom, 131);
}

TEST(ArenaSelection, TheNameFadesOverTheShrinkingFrames) {
    const int zooms[] = {17, 20, 23, 26, 29, 32, 35, 38, 41};
    const int colours[] = {13, 12, 11, 9, 7, 6, 5, 3, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(arenaNameFadeColour(static_cast<uint8_t>(zooms[k])), colours[k]) << zooms[k];
}

TEST(ArenaSelection, TheKeysStepWithinOneToFourAndEnterTakesTheArenaShown) {
    struct Case {
        const char* what;
        const char* script;
        int arena;
    };
    const Case cases[] = {
        {"Enter down at the start: arena 1 after the first frame", "0 down ENTER\n500 up ENTER\n", 1},
        {"Left on arena 1 does nothing", "200 down LEFT\n250 up LEFT\n600 down ENTER\n650 up ENTER\n", 1},
        {"Right steps once per press", "200 down RIGHT\n250 up RIGHT\n800 down ENTER\n850 up ENTER\n", 2},
        {"holding Right stops at arena 4", "200 down RIGHT\n3000 up RIGHT\n3200 down ENTER\n3250 up ENTER\n", 4},
        {"Enter while the old arena shrinks keeps it",
         "200 down RIGHT\n230 up RIGHT\n280 down ENTER\n330 up ENTER\n", 1},
        {"Enter once the new arena grows takes it",
         "200 down RIGHT\n230 up RIGHT\n430 down ENTER\n480 up ENTER\n", 2},
        {"Enter with an arrow ends on the arena shown", "200 down RIGHT\n200 down ENTER\n250 up RIGHT\n250 up ENTER\n",
         1},
        {"Left and Right together on arena 1: Right acts",
         "200 down LEFT\n200 down RIGHT\n250 up LEFT\n250 up RIGHT\n800 down ENTER\n850 up ENTER\n", 2},
        {"a tap down and up within a frame counts", "200 down RIGHT\n200 up RIGHT\n800 down ENTER\n800 up ENTER\n", 2},
        {"Left and Right together on arena 2: Left acts",
         "200 down RIGHT\n250 up RIGHT\n"
         "800 down LEFT\n800 down RIGHT\n850 up LEFT\n850 up RIGHT\n1400 down ENTER\n1450 up ENTER\n",
         1},
    };
    for (const Case& c : cases) {
        chosenArena = 3;
        runArenaWith(c.script);
        EXPECT_EQ(chosenArena, c.arena) << c.what;
    }
    // The first frame is shown before Enter is looked at.
    EXPECT_LE(runArenaWith("0 down ENTER\n500 up ENTER\n"), 20u);
}

TEST(ArenaSelection, EscGoesBackWithNothingChosen) {
    runArenaWith("200 down RIGHT\n250 up RIGHT\n800 down ESC\n850 up ESC\n");
    EXPECT_FALSE(arenaResult);
    runArenaWith("200 down ESC\n200 up ESC\n");
    EXPECT_FALSE(arenaResult);
    runArenaWith("200 down ENTER\n250 up ENTER\n");
    EXPECT_TRUE(arenaResult);
}

namespace {
int framesSeen = 0, framesWrong = 0;

// Whether the screen shows the still picture with the thumbnail of the
// arena whose name it shows, at a zoom and an angle of the cycle.
bool showsTheChosenArena() {
    ++framesSeen;
    const int arena = chosenArena;
    for (int zoom = 14; zoom <= 41; zoom += 3)
        for (int angle = 0; angle < 360; angle += 10) {
            copyPage(Page::BackdropTop, Page::Work);
            drawSpinningPreview([arena](int i, int j) { return spriteBank[thumbnailOffset(arena, i, j)]; }, 70, 90,
                                180, 100, static_cast<uint8_t>(zoom), angle);
            if (std::memcmp(workPage, screenStore, pageSize) == 0) return true;
        }
    ++framesWrong;
    return true;
}
}  // namespace

TEST(ArenaSelection, ThePreviewSpinsThePictureOfTheArenaNamedOnEveryFrame) {
    framesSeen = framesWrong = 0;
    // To arena 2 and back to 1, every frame of both cycles.
    runArenaWith("100 down RIGHT\n150 up RIGHT\n700 down LEFT\n750 up LEFT\n1300 down ENTER\n1350 up ENTER\n",
                 showsTheChosenArena);
    EXPECT_EQ(chosenArena, 1);
    EXPECT_GT(framesSeen, 40);
    EXPECT_EQ(framesWrong, 0);
}

// The final-score screen: what it draws where, taken from the screen the
// moment it waits for the confirm key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/font.h"
#include "assets/pcx.h"
#include "assets/sprites.h"
#include "common/png.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/screens.h"
#include "match/match_loop.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

struct FinalScoreCase {
    const char* label;
    uint8_t score1, score2;
    std::string name1, name2;
    int lineX;   // left edge of the score line in colour 15
    int name1X;  // left edges of the names
    int name2X;
};

// Pixel (c, r) of the test paddles: every value occurs, 255 included.
uint8_t paddleColour(int player, int c, int r) {
    return static_cast<uint8_t>(player == 1 ? 200 + c + 7 * r : 255 - c - r);
}

// The screen's surroundings: the data folder's font, test paddles, the
// keyboard layer and the headless platform from a fresh state.
class FinalScoreScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setDataFolders({TEST_DATA_DIR});
        headlessReset();
        installKeyboard();
        platformAttachDisplay(screenStore, palette);
        loadFont();
        for (int player = 1; player <= 2; ++player)
            for (int c = 0; c < 30; ++c)
                for (int r = 0; r < 8; ++r) paddlePixel(player, c, r) = paddleColour(player, c, r);
    }
    void TearDown() override {
        handleKeyboardByte(scan::enter | 0x80);
        removeKeyboard();
        headlessReset();
        resetSharedState();
    }

    // Runs the screen; the screen as it stands while the screen waits comes
    // back in shown. Returns the virtual time at which the screen returned.
    uint64_t runScreen(std::vector<uint8_t>& shown, std::vector<uint8_t>& shownPalette) {
        const std::filesystem::path shot =
            std::filesystem::temp_directory_path() / ("brummelikasto_final_score_" + std::to_string(::getpid()) + ".png");
        std::string error;
        EXPECT_TRUE(headlessLoadScript("3 shot " + shot.string() + "\n10 down ENTER\n", error)) << error;
        runFinalScore();
        const uint64_t returnedAt = headlessNowMs();
        int w = 0, h = 0;
        EXPECT_TRUE(readIndexedPngFile(shot.string(), w, h, shown, shownPalette));
        std::filesystem::remove(shot);
        return returnedAt;
    }
};

class FinalScore : public FinalScoreScreen, public ::testing::WithParamInterface<FinalScoreCase> {};

TEST_P(FinalScore, DrawsScoreNamesAndPaddlesOnTheShopPicture) {
    const FinalScoreCase& t = GetParam();
    matchWorld.state.score[1] = t.score1;
    matchWorld.state.score[2] = t.score2;
    playerName[1] = t.name1;
    playerName[2] = t.name2;

    // Everything outside the screen store must stay as it was.
    std::memset(backdropTop, 0x5A, pageSize);
    std::memset(backdropBottom, 0xA5, pageSize);
    std::vector<uint8_t> sprites(spriteBank, spriteBank + bankSize);
    std::vector<uint8_t> glyphs(glyphBank, glyphBank + bankSize);

    std::vector<uint8_t> shown, shownPalette;
    runScreen(shown, shownPalette);
    ASSERT_EQ(shown.size(), pageSize);

    // The expected picture, composed on the work page.
    std::vector<uint8_t> file;
    ASSERT_TRUE(readDataFile("KAUPPA.PCX", file));
    uint8_t expectedPalette[768];
    ASSERT_EQ(decodePcx(file.data(), file.size(), workPage, expectedPalette), PcxResult::Drawn);
    const std::string line = std::to_string(t.score1) + "   -   " + std::to_string(t.score2);
    drawText(static_cast<int16_t>(t.lineX + 1), 96, line, 0, Page::Work);
    drawText(static_cast<int16_t>(t.lineX), 95, line, 15, Page::Work);
    drawText(static_cast<int16_t>(t.name1X + 1), 66, t.name1, 0, Page::Work);
    drawText(static_cast<int16_t>(t.name1X), 65, t.name1, 15, Page::Work);
    drawText(static_cast<int16_t>(t.name2X + 1), 66, t.name2, 0, Page::Work);
    drawText(static_cast<int16_t>(t.name2X), 65, t.name2, 15, Page::Work);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 30; ++c) {
            workPage[(95 + r) * pageWidth + 65 + c] = paddleColour(1, c, r);
            workPage[(95 + r) * pageWidth + 225 + c] = paddleColour(2, c, r);
        }
    int differing = 0, first = -1;
    for (std::size_t i = 0; i < pageSize; ++i)
        if (shown[i] != workPage[i]) {
            if (first < 0) first = static_cast<int>(i);
            ++differing;
        }
    EXPECT_EQ(differing, 0) << "first at (" << first % pageWidth << ", " << first / pageWidth << ")";

    // Then the fade: a black palette and a cleared screen.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], 0) << i;
    for (std::size_t i = 0; i < pageSize; ++i) ASSERT_EQ(screenStore[i], 0) << i;
    for (std::size_t i = 0; i < pageSize; ++i) {
        ASSERT_EQ(backdropTop[i], 0x5A) << i;
        ASSERT_EQ(backdropBottom[i], 0xA5) << i;
    }
    EXPECT_TRUE(std::equal(sprites.begin(), sprites.end(), spriteBank));
    EXPECT_TRUE(std::equal(glyphs.begin(), glyphs.end(), glyphBank));
}

const std::string longName(255, 'W');

INSTANTIATE_TEST_SUITE_P(
    Layouts, FinalScore,
    ::testing::Values(
        // "0   -   0" is 47 wide; the default names 47 and 49 wide (23.5 and
        // 24.5 both round to 24).
        FinalScoreCase{"NilNil", 0, 0, "PELAAJA1", "PELAAJA2", 135, 56, 216},
        // Two and three digits widen the line around column 159.
        FinalScoreCase{"TwoDigits", 12, 3, "PELAAJA1", "PELAAJA2", 134, 56, 216},
        FinalScoreCase{"ThreeDigits", 255, 255, "PELAAJA1", "PELAAJA2", 125, 56, 216},
        // An empty name draws nothing; a one-letter name "A" (7 wide).
        FinalScoreCase{"EmptyName", 1, 0, "", "A", 137, 80, 236},
        // Names far wider than the screen (60 characters measured, 420
        // pixels): only what falls on the screen is drawn.
        FinalScoreCase{"NamesWiderThanTheScreen", 7, 7, longName, longName, 135, -130, 30}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FinalScoreScreen, AConfirmKeyStillHeldClosesTheScreenAtOnce) {
    matchWorld.state.score[1] = 2;
    matchWorld.state.score[2] = 1;
    handleKeyboardByte(scan::space);
    const uint64_t before = headlessNowMs();
    runFinalScore();
    handleKeyboardByte(scan::space | 0x80);
    // No time spent waiting: only the fade's passes of 5 ms each.
    const uint64_t spent = headlessNowMs() - before;
    EXPECT_LE(spent, 65u * 5u + 5u);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], 0);
}

}  // namespace

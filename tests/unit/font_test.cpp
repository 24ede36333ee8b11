// The font: loading, the character table, drawing and measuring texts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/font.h"
#include "common/cp437.h"
#include "display/stores.h"
#include "glyph_probe.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Checks the font from its file to the page: loading the glyph bank, mapping characters to glyphs
// and widths, measuring texts and drawing them. The drawing tests put a probe font into the bank,
// so that readGlyphs can tell from the pixels which glyph stands at which column. The loading
// tests fill the bank with a marker byte instead and look at which bytes were replaced. Measuring
// and drawing are tested apart because they treat spaces and unknown characters differently.
struct GlyphCase {
    uint8_t ch;
    int glyph, width;
};

// Glyph -1 stands for the space, which has a width but no picture, and -2 for a character the font
// does not know, small letters among them. The widths leave out the gap column.
TEST(GlyphFor, TheCharacterTable) {
    const GlyphCase cases[] = {
        {'A', 0, 6},  {'B', 1, 5},   {'E', 4, 4},   {'I', 8, 2},   {'M', 12, 6},  {'O', 14, 5},  {'S', 18, 4},
        {'W', 22, 6}, {'X', 23, 6},  {'Z', 25, 5},  {0x8F, 26, 6}, {0x8E, 27, 6}, {0x99, 28, 5}, {'1', 29, 3},
        {'2', 30, 5}, {'3', 31, 4},  {'5', 33, 4},  {'9', 37, 5},  {'0', 38, 5},  {',', 39, 3},  {'.', 40, 2},
        {'!', 41, 2}, {'?', 42, 4},  {'=', 43, 4},  {'/', 44, 4},  {'(', 45, 3},  {')', 46, 3},  {'-', 47, 4},
        {':', 48, 2}, {'_', 49, 4},  {'@', 50, 6},  {' ', -1, 4},  {'a', -2, 0},  {0x84, -2, 0}, {0x00, -2, 0},
        {';', -2, 0}, {0xFF, -2, 0},
    };
    for (const GlyphCase& c : cases) {
        GlyphInfo info = glyphFor(c.ch);
        EXPECT_EQ(info.glyph, c.glyph) << int(c.ch);
        EXPECT_EQ(info.width, c.width) << int(c.ch);
    }
    // Every letter and digit has a glyph of its own.
    std::vector<int> seen(51, 0);
    // 48 characters here and three more below make 51, one for each glyph. Only known characters
    // may be listed, because a glyph of -1 or -2 would index outside the vector.
    for (const char* s = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890,.!?=/()-:_@"; *s; ++s) ++seen[glyphFor(*s).glyph];
    for (uint8_t ch : {0x8F, 0x8E, 0x99}) ++seen[glyphFor(ch).glyph];
    for (int g = 0; g < 51; ++g) EXPECT_EQ(seen[g], 1) << g;
}

struct WidthCase {
    const char* label;
    std::string text;
    int width;
};

TEST(TextWidth, MeasuresWidthPlusGapWithSpacesAtFive) {
    // Every known character counts its width plus one: "5:00" is 5 + 3 + 6 + 6 = 20. An unknown
    // one repeats the measure before it, even that of a space, so "A a" is 7 + 5 + 5 = 17.
    const WidthCase cases[] = {
        {"empty", "", 0},
        {"one letter", "A", 7},
        {"letter, space, letter", "A A", 19},
        {"the clock text", "5:00", 20},
        {"umlauts", std::string("\x8F\x8E\x99"), 7 + 7 + 6},
        {"only spaces", "   ", 15},
        {"60 characters", std::string(60, 'W'), 420},
        {"61st character ignored", std::string(60, 'W') + "A", 420},
        {"a space as 61st character ignored", std::string(60, 'I') + " ", 180},
        {"unknown after a letter measures as the letter", "Ma", 14},
        {"unknown after a space measures as the space", "A a", 17},
        {"unknown at the start measures nothing", "aA", 7},
        {"unknown characters repeat the last known one", "Wxyz", 28},
    };
    for (const WidthCase& c : cases) EXPECT_EQ(textWidth(c.text), c.width) << c.label;
    EXPECT_EQ(textWidth("KYLLÄ"_cp437), 6 + 6 + 6 + 6 + 7);
}

class DrawText : public ::testing::Test {
protected:
    void SetUp() override {
        probe::fillProbeFont();
        // 200 is none of the colours drawn below, so any other value on a page is ink.
        for (Page p : {Page::Screen, Page::Work, Page::BackdropTop, Page::BackdropBottom})
            std::memset(pageData(p), 200, pageSize);
    }
};

TEST_F(DrawText, PutsEachGlyphAtItsPen) {
    drawText(10, 20, "A A", 15, Page::Screen);
    // A space moves the pen by 4 when drawn, although textWidth counts it as 5. The second A
    // therefore stands at 10 + 7 + 4 = 21, and a drawn text with spaces ends earlier than its
    // measured width says.
    EXPECT_EQ(probe::readGlyphs(screenStore, 0, 319, 20, 15), (probe::Glyphs{{10, 0}, {21, 0}}));
    drawText(10, 40, "5:00", 15, Page::Screen);
    EXPECT_EQ(probe::readGlyphs(screenStore, 0, 319, 40, 15), (probe::Glyphs{{10, 33}, {15, 48}, {18, 38}, {24, 38}}));
    drawText(10, 60, "\x99O0", 15, Page::Screen);
    EXPECT_EQ(probe::readGlyphs(screenStore, 0, 319, 60, 15), (probe::Glyphs{{10, 28}, {16, 14}, {22, 38}}));
}

TEST_F(DrawText, DrawsOnlyTheFirstSixtyCharacters) {
    std::string text(60, 'I');
    text += "W";
    drawText(0, 0, text, 15, Page::Work);
    probe::Glyphs found = probe::readGlyphs(workPage, 0, 319, 0, 15);
    ASSERT_EQ(found.size(), 60u);
    EXPECT_EQ(found.back(), (std::pair<int, int>{59 * 3, 8}));
}

TEST_F(DrawText, UnknownCharactersReuseTheLastGlyphDrawn) {
    drawText(0, 0, "Ba", 15, Page::Screen);
    EXPECT_EQ(probe::readGlyphs(screenStore, 0, 319, 0, 15), (probe::Glyphs{{0, 1}, {6, 1}}));
    // A space in between is not a glyph to reuse.
    drawText(0, 10, "B a", 15, Page::Screen);
    // Here drawing and measuring part ways: the unknown character after a space is drawn as
    // another B, while textWidth gives it the width of the space.
    EXPECT_EQ(probe::readGlyphs(screenStore, 0, 319, 10, 15), (probe::Glyphs{{0, 1}, {10, 1}}));
    // At the start of a text they draw nothing and take no room.
    drawText(0, 20, "aaC", 15, Page::Screen);
    EXPECT_EQ(probe::readGlyphs(screenStore, 0, 319, 20, 15), (probe::Glyphs{{0, 2}}));
}

TEST_F(DrawText, WritesOnlyInkInAnyColourOnTheChosenPage) {
    // A glyph of full blocks with one blank pixel.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 8; ++y) glyphBank[glyphOffset(0, x, y)] = (x == 2 && y == 3) ? 1 : 0;
    // Together with the 1 above, this shows that only the value 0 in the bank is ink, and that
    // both a low and a high other value leave the page as it was.
    glyphBank[glyphOffset(0, 5, 7)] = 255;
    // Drawn in colour 0 to show that ink of that colour is written too.
    drawText(100, 100, "A", 0, Page::BackdropTop);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 8; ++y) {
            bool blank = (x == 2 && y == 3) || (x == 5 && y == 7);
            EXPECT_EQ(backdropTop[(100 + y) * 320 + 100 + x], blank ? 200 : 0) << x << "," << y;
        }
    EXPECT_EQ(backdropTop[100 * 320 + 99], 200);
    // Column 106 is the gap after the six glyph columns and stays untouched.
    EXPECT_EQ(backdropTop[100 * 320 + 106], 200);
    for (Page p : {Page::Screen, Page::Work, Page::BackdropBottom})
        for (std::size_t i = 0; i < pageSize; ++i) ASSERT_EQ(pageData(p)[i], 200);
}

TEST_F(DrawText, NothingOnTheBottomBackdropPage) {
    // A drawing call for this page is accepted but leaves no ink.
    drawText(0, 0, "MAALI!!", 15, Page::BackdropBottom);
    for (std::size_t i = 0; i < pageSize; ++i) ASSERT_EQ(backdropBottom[i], 200);
}

TEST_F(DrawText, TextsRunningOffThePageAreClipped) {
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 8; ++y) glyphBank[glyphOffset(22, x, y)] = 0;  // W: a full block
    drawText(316, 10, "WWW", 15, Page::Work);
    drawText(-3, 100, "W", 15, Page::Work);
    drawText(100, 196, "W", 15, Page::Work);
    drawText(100, -5, "W", 15, Page::Work);
    // The pen passes 32767, the end of the int16_t range, within this text. None of it may come
    // back onto the page.
    drawText(32760, 32760, std::string(60, 'W'), 15, Page::Work);
    int ink = 0;
    for (std::size_t i = 0; i < pageSize; ++i) ink += workPage[i] == 15;
    // What is left of the four clipped texts: 4 columns at the right edge, 3 at the left edge, 4
    // rows at the foot and 3 at the top. The second and third W of the first text start at 323 and
    // 330, wholly off the page.
    EXPECT_EQ(ink, 4 * 8 + 3 * 8 + 6 * 4 + 6 * 3);
    // Nothing wraps round to the start of the next rows.
    for (int y = 10; y < 19; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(workPage[y * 320 + x], 200) << x << "," << y;
    EXPECT_EQ(workPage[17 * 320 + 319], 15);
    EXPECT_EQ(workPage[100 * 320 + 2], 15);
    EXPECT_EQ(workPage[100 * 320 + 3], 200);
    EXPECT_EQ(workPage[199 * 320 + 100], 15);
    EXPECT_EQ(workPage[0 * 320 + 105], 15);
}

TEST_F(DrawText, TextAtTheFootOfAPageLeavesEveryOtherPageAlone) {
    const Page drawn[] = {Page::Screen, Page::Work, Page::BackdropTop};
    for (Page page : drawn) {
        SCOPED_TRACE(static_cast<int>(page));
        // Refills the pages and the probe font for each round. The full block for W has to be set
        // after this, or it would be overwritten.
        SetUp();
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 8; ++y) glyphBank[glyphOffset(22, x, y)] = 0;  // W: a full block
        drawText(100, 195, "W", 15, page);
        int ink = 0;
        for (std::size_t i = 0; i < pageSize; ++i) ink += pageData(page)[i] == 15;
        // The glyph covers rows 195 to 202. The last three lie beyond the end of the page's store
        // and must not reach another page.
        EXPECT_EQ(ink, 6 * 5) << "rows 195 to 199";
        for (Page other : {Page::Screen, Page::Work, Page::BackdropTop, Page::BackdropBottom}) {
            if (other == page) continue;
            int changed = 0;
            for (std::size_t i = 0; i < pageSize; ++i) changed += pageData(other)[i] != 200;
            EXPECT_EQ(changed, 0) << "page " << static_cast<int>(other);
        }
    }
}

class LoadFont : public ::testing::Test {
protected:
    void SetUp() override { std::memset(glyphBank, 0xEE, bankSize); }
    static Bytes fontBytes(std::size_t size) {
        Bytes bytes(size);
        // The marker 0xEE is replaced by 1, so the file never holds it and a byte still at 0xEE
        // was surely not loaded.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251 == 0xEE ? 1 : i % 251);
        return bytes;
    }
    TempFolder folder;
    // Must be declared after folder, since members are built in that order and this one uses the
    // folder's path.
    SearchedDataFolders searched{{folder.path()}};
};

TEST_F(LoadFont, ReadsAllGlyphsInFileOrder) {
    Bytes font = fontBytes(2448 + 10);  // the extra bytes are not read
    // Written in small letters on purpose: the loader asks for FONTIT.JEE and must find this file
    // too.
    folder.write("fontit.jee", font);
    EXPECT_EQ(loadFont().failedFile, "");
    EXPECT_EQ(std::memcmp(glyphBank, font.data(), 2448), 0);
    // A glyph takes 48 bytes, stored row by row with 6 to a row, so this is byte 336 + 30 + 3 =
    // 369 of the file.
    EXPECT_EQ(glyphBank[glyphOffset(7, 3, 5)], font[48 * 7 + 6 * 5 + 3]);
    EXPECT_EQ(glyphBank[2448], 0xEE);
}

TEST_F(LoadFont, ShortFileKeepsItsBytesAndFails) {
    Bytes font = fontBytes(100);
    folder.write("FONTIT.JEE", font);
    EXPECT_EQ(loadFont().failedFile, "FONTIT.JEE");
    EXPECT_EQ(std::memcmp(glyphBank, font.data(), 100), 0);
    // 51 glyphs of 48 bytes make 2448. The part the file did not supply keeps what was in the
    // bank.
    for (std::size_t i = 100; i < 2448; ++i) ASSERT_EQ(glyphBank[i], 0xEE) << i;
}

TEST_F(LoadFont, MissingFileFails) {
    EXPECT_EQ(loadFont().failedFile, "FONTIT.JEE");
    EXPECT_EQ(glyphBank[0], 0xEE);
}

}  // namespace

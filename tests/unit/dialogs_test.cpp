// Panels, message boxes and menus on the screen, steered by scripted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/cp437.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "display/stores.h"
#include "glyph_probe.h"
#include "platform/headless.h"

namespace {

// Draws panels, message boxes and menus into the screen store and compares single pixels and rows
// of glyphs with positions worked out by hand. Keys come from a timed script on the headless
// platform's virtual clock or are written straight into keyState, so headlessNowMs() tells exactly
// how long a dialog waited. A script has to be loaded before the dialog is called, because the
// call returns only once a key has ended it. The stores are filled beforehand with 99, a colour
// that no dialog is expected to draw, so an untouched pixel can be told from a drawn one.
constexpr uint8_t background = 99;

uint8_t screen(int x, int y) { return screenStore[y * pageWidth + x]; }

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        installKeyboard();
        probe::fillProbeFont();
        std::memset(screenStore, background, sizeof screenStore);
    }
    void TearDown() override {
        headlessReset();
        // Some tests hold a key by writing keyState directly and leave it down. It is let go here
        // so that it cannot close the next test's box at once.
        for (auto& k : keyState) k.store(0);
    }
    // A script that fails to load ends only this helper, not the test that called it. The test is
    // still marked as failed and the parser's error is printed.
    void script(const char* text) {
        std::string error;
        ASSERT_TRUE(headlessLoadScript(text, error)) << error;
    }
};

struct Pixel {
    int x, y;
    uint8_t colour;
};

TEST_F(DialogsTest, PanelHasTwoBevelledRings) {
    // The four numbers are the left, top, right and bottom of the fill, edges included. The rings
    // lie outside it, one and two pixels away, so this panel covers columns 98 to 152 and rows 48
    // to 72. Where light and dark sides meet, the dark side takes the corner: (151, 49) and (99,
    // 71) are already 8.
    drawPanel(100, 50, 150, 70);
    const Pixel expected[] = {
        // fill corners
        {100, 50, 12}, {150, 50, 12}, {100, 70, 12}, {150, 70, 12}, {125, 60, 12},
        // inner ring: light top and left, dark right and bottom
        {99, 49, 14}, {125, 49, 14}, {150, 49, 14}, {99, 50, 14}, {99, 70, 14},
        {151, 49, 8}, {151, 50, 8}, {151, 70, 8}, {151, 71, 8}, {99, 71, 8}, {125, 71, 8},
        // outer ring: light top and left, dark right and bottom
        {98, 48, 248}, {125, 48, 248}, {151, 48, 248}, {98, 49, 248}, {98, 71, 248},
        {152, 48, 0}, {152, 49, 0}, {152, 72, 0}, {98, 72, 0}, {125, 72, 0},
        // nothing beyond
        {97, 48, background}, {153, 60, background}, {125, 47, background}, {125, 73, background},
        {97, 72, background}, {153, 73, background},
    };
    for (const Pixel& p : expected) EXPECT_EQ(screen(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(DialogsTest, MessageBoxMeasuresWithItsOwnWidths) {
    struct Case {
        std::string_view text;
        int width;
    };
    // A width is the sum of the glyph widths plus one column of gap after each character. "I.!:"
    // is four times 2 + 1, so 12, and "1,()" is four times 3 + 1, so 16. These widths are not
    // those of textWidth, which counts a space as 5 in all where this one counts 6, and a hyphen
    // as 5 where this one counts 4.
    const Case cases[] = {
        {"", 0},
        {"A", 7},
        {" ", 6},         // space 5 here
        {"-", 4},         // hyphen 3 here
        {"I.!:", 12},
        {"1,()", 16},
        {"EFHJS35?=/_", 55},
        {"BCDGKLNOPQRTUVYZ24678 90", 144},
        {"Ö"_cp437, 6},
        {"AMWXÅÄ@"_cp437, 49},
        {"Ia", 6},        // unknown: as wide as the character before
        {"Aaa", 21},
        {"a", 6},         // unknown first character: 5
        {"TOIVOTTAVASTI SINULLA ON KONE ISOLLA", 204},
        {"NIIN.. JA PELIKAVERI SIINÄ KONEEN"_cp437, 171},
    };
    for (const Case& c : cases) EXPECT_EQ(messageBoxLineWidth(c.text), c.width) << c.text;
    // Only the first 60 characters count.
    EXPECT_EQ(messageBoxLineWidth(std::string(60, 'I') + "WWW"), 180);
}

TEST_F(DialogsTest, FirstGreetingBox) {
    // The key is already down before the box opens, so no script is needed and the clock must
    // still stand at 0 afterwards.
    keyState[scan::enter].store(1);
    // The first line is the widest at 204, so the text starts at 160 - 102 = 58. The fill leaves
    // 10 columns on both sides: 58 - 10 = 48 and 58 + 204 + 10 = 272.
    showMessageBox("TOIVOTTAVASTI SINULLA ON KONE ISOLLA"_cp437, "K:LLA PYÖRITTÄMÄÄN TÄTÄ..."_cp437, "");
    // Fill columns 48..272, rows 86..115.
    const Pixel expected[] = {
        {48, 86, 12}, {272, 86, 12}, {48, 115, 12}, {272, 115, 12},
        {47, 86, 14}, {48, 85, 14}, {273, 87, 8}, {272, 116, 8},
        {46, 84, 248}, {274, 117, 0}, {45, 100, background}, {275, 100, background},
        {160, 83, background}, {160, 118, background},
    };
    for (const Pixel& p : expected) EXPECT_EQ(screen(p.x, p.y), p.colour) << p.x << "," << p.y;
    // Each line is drawn twice, in colour 8 at the pen and in colour 15 one pixel further right
    // and down. Hence the pairs of row 90 with column 58 and row 91 with column 59.
    EXPECT_EQ(probe::readGlyphs(screenStore, 48, 272, 90, 8),
              probe::expectedGlyphs("TOIVOTTAVASTI SINULLA ON KONE ISOLLA", 58));
    EXPECT_EQ(probe::readGlyphs(screenStore, 48, 272, 91, 15),
              probe::expectedGlyphs("TOIVOTTAVASTI SINULLA ON KONE ISOLLA", 59));
    EXPECT_EQ(probe::readGlyphs(screenStore, 48, 272, 102, 8),
              probe::expectedGlyphs("K:LLA PYÖRITTÄMÄÄN TÄTÄ..."_cp437, 58));
    EXPECT_EQ(probe::readGlyphs(screenStore, 48, 272, 103, 15),
              probe::expectedGlyphs("K:LLA PYÖRITTÄMÄÄN TÄTÄ..."_cp437, 59));
    // A held confirm key returns at once.
    EXPECT_EQ(headlessNowMs(), 0u);
}

TEST_F(DialogsTest, SecondGreetingBoxWaitsForAConfirmKey) {
    script("40 down SPACE\n");
    // The widest line measures 171, and half of that is rounded down to 85 + a fraction that moves
    // the start left, giving 74. The fill then runs from 74 - 10 = 64 to 74 + 171 + 10 = 255.
    showMessageBox("NIIN.. JA PELIKAVERI SIINÄ KONEEN"_cp437, "VIERELLÄ SILLÄ TÄMÄ ON AITO"_cp437,
                   "KAKSINPELI!"_cp437);
    EXPECT_EQ(headlessNowMs(), 40u);
    // L 64, R 255, rows 80..121.
    const Pixel expected[] = {
        {64, 80, 12}, {255, 80, 12}, {64, 121, 12}, {255, 121, 12},
        {63, 80, 14}, {64, 79, 14}, {256, 81, 8}, {255, 122, 8}, {62, 100, 248}, {257, 100, 0},
    };
    for (const Pixel& p : expected) EXPECT_EQ(screen(p.x, p.y), p.colour) << p.x << "," << p.y;
    // The lines stand 12 rows apart, the first one 4 rows below the top of the fill. All three
    // start at column 74, which the widest line sets; the shorter ones are not centred on their
    // own.
    EXPECT_EQ(probe::readGlyphs(screenStore, 64, 255, 84, 8),
              probe::expectedGlyphs("NIIN.. JA PELIKAVERI SIINÄ KONEEN"_cp437, 74));
    EXPECT_EQ(probe::readGlyphs(screenStore, 64, 255, 96, 8),
              probe::expectedGlyphs("VIERELLÄ SILLÄ TÄMÄ ON AITO"_cp437, 74));
    EXPECT_EQ(probe::readGlyphs(screenStore, 64, 255, 108, 8), probe::expectedGlyphs("KAKSINPELI!", 74));
    EXPECT_EQ(probe::readGlyphs(screenStore, 64, 255, 109, 15), probe::expectedGlyphs("KAKSINPELI!", 75));
}

TEST_F(DialogsTest, MessageBoxHeightFollowsTheLastLineGiven) {
    struct Case {
        std::string_view line2, line3;
        int top, bottom;
    };
    // One line fills rows 92 to 109, and each further line moves the top up by 6 and the bottom
    // down by 6. The last line that has text decides the height, so a third line without a second
    // gives the full three-line box. That case must stay last, because the glyph checks after the
    // loop read the picture it leaves.
    for (Case c : {Case{"", "", 92, 109}, Case{"B", "", 86, 115}, Case{"B", "C", 80, 121}, Case{"", "C", 80, 121}}) {
        // Without a fresh fill, pixels of the box before could satisfy the checks of this one.
        std::memset(screenStore, background, sizeof screenStore);
        keyState[scan::esc].store(1);
        showMessageBox("AAAA", c.line2, c.line3);
        EXPECT_EQ(screen(160, c.top), 12) << c.top;
        EXPECT_EQ(screen(160, c.bottom), 12) << c.bottom;
        // The rows just outside the fill belong to the inner ring, which pins both edges to the
        // exact row.
        EXPECT_EQ(screen(160, c.top - 1), 14);
        EXPECT_EQ(screen(160, c.bottom + 1), 8);
    }
    // An empty middle line leaves its row blank.
    // ("AAAA" gives the fill columns 136..184.)
    EXPECT_TRUE(probe::readGlyphs(screenStore, 137, 183, 96, 8).empty());
    EXPECT_EQ(probe::readGlyphs(screenStore, 137, 183, 108, 8), probe::expectedGlyphs("C", 146));
}

// Menu at (100, 80); the fill spans columns 100..250.
bool inBar(int selection, int y) { return y >= 80 + 10 * selection - 9 && y <= 80 + 10 * selection; }

// Checks the whole panel pixel by pixel for a menu at (100, 80). Item n has the ten rows up to 80
// + 10 * n, so item 2 has rows 91 to 100. The bar must lie on the chosen item alone, and the other
// rows must show the plain fill.
void expectBarOn(int selection, int count) {
    std::set<int> grains;
    for (int y = 80; y <= 80 + 10 * count + 1; ++y) {
        // The bar stops one column short of the fill on both sides, so columns 100 and 250 keep
        // colour 12 in its rows too.
        EXPECT_EQ(screen(100, y), 12) << y;
        EXPECT_EQ(screen(250, y), 12) << y;
        for (int x = 101; x <= 249; ++x) {
            const uint8_t c = screen(x, y);
            // Item texts are drawn in 248 and may cover both bar and fill, so they tell nothing
            // about either.
            if (c == 248) continue;
            if (inBar(selection, y)) {
                ASSERT_TRUE(c >= 212 && c <= 214) << x << "," << y << " colour " << int(c);
                grains.insert(c);
            } else {
                ASSERT_EQ(c, 12) << x << "," << y;
            }
        }
    }
    // The bar is a mix of three colours whose places are not fixed. The test asks only that all
    // three occur.
    EXPECT_EQ(grains, (std::set<int>{212, 213, 214}));
}

TEST_F(DialogsTest, MenuPanelItemsAndBar) {
    script("0 down ENTER\n");
    EXPECT_EQ(runMenu(100, 80, "TAKAISIN PELIIN"_cp437, "POIS PELISTÄ"_cp437, "", "", "", 1), 1);
    EXPECT_EQ(menuSelection, 1);
    // Two items: fill rows 80..101.
    EXPECT_EQ(screen(250, 101), 12);
    EXPECT_EQ(screen(250, 102), 8);
    EXPECT_EQ(screen(99, 101), 14);
    EXPECT_EQ(screen(252, 103), 0);
    // The text of item n starts at row 72 + 10 * n and column 105, five to the right of the menu's
    // left edge.
    EXPECT_EQ(probe::readGlyphs(screenStore, 101, 249, 82, 248), probe::expectedGlyphs("TAKAISIN PELIIN", 105));
    EXPECT_EQ(probe::readGlyphs(screenStore, 101, 249, 92, 248),
              probe::expectedGlyphs("POIS PELISTÄ"_cp437, 105));
    expectBarOn(1, 2);
    // 100 ms after the drawing, then 500 ms after Enter.
    EXPECT_EQ(headlessNowMs(), 600u);
}

TEST_F(DialogsTest, MenuHeightFollowsTheItemCount) {
    struct Case {
        std::string_view item3, item4, item5;
        int count;
    };
    for (Case c : {Case{"", "", "", 2}, Case{"C", "", "", 3}, Case{"C", "D", "", 4}, Case{"C", "D", "E", 5}}) {
        headlessReset();
        std::memset(screenStore, background, sizeof screenStore);
        script("0 down ENTER\n");
        runMenu(100, 80, "A", "B", c.item3, c.item4, c.item5, 1);
        // Ten rows for each item and two more for the edges: two items end at row 101, five at row
        // 131. The next two rows are the dark sides of the rings, and the third is untouched.
        const int bottom = 80 + 10 * c.count + 1;
        EXPECT_EQ(screen(175, bottom), 12) << c.count;
        EXPECT_EQ(screen(175, bottom + 1), 8) << c.count;
        EXPECT_EQ(screen(175, bottom + 2), 0) << c.count;
        EXPECT_EQ(screen(175, bottom + 3), background) << c.count;
    }
}

TEST_F(DialogsTest, MenuSteeredWithTheArrowKeys) {
    struct Case {
        const char* keys;
        uint8_t start;  // menuSelection before the call
        // 1 puts the bar on the first item. The cases with 0 and 7 show that other values keep
        // menuSelection.
        uint8_t reset;
        int count;
        uint8_t chosen;
        // The Enter press plus 500 ms. An Enter given before the first read of the keys counts
        // from 100, so one at 0 or 50 ends at 600.
        uint64_t endMs;
    };
    // The held cases follow from the repeat times. Down pressed at 200 steps to item 2 at once, to
    // 3 at 500 and to 4 at 600, so letting go at 550 leaves the bar on 3 and letting go at 650
    // leaves it on 4.
    const Case cases[] = {
        // A tap moves the bar one row, however long a person's tap lasts
        // (the keys are first read 100 ms after the menu is drawn).
        {"0 down DOWN\n80 up DOWN\n300 down ENTER\n", 0, 1, 5, 2, 800},
        {"0 down DOWN\n150 up DOWN\n300 down ENTER\n", 0, 1, 5, 2, 800},
        {"200 down DOWN\n490 up DOWN\n600 down ENTER\n", 0, 1, 5, 2, 1100},
        // Down and up again between two reads of the keys still counts.
        {"210 down DOWN\n210 up DOWN\n300 down ENTER\n", 0, 1, 5, 2, 800},
        {"10 down DOWN\n20 up DOWN\n300 down ENTER\n", 0, 1, 5, 2, 800},
        // Quick taps count each.
        {"200 down DOWN\n240 up DOWN\n280 down DOWN\n320 up DOWN\n360 down DOWN\n400 up DOWN\n500 down ENTER\n",
         0, 1, 5, 4, 1000},
        // Held: once at once, again after 300 ms, then every 100 ms.
        {"200 down DOWN\n550 up DOWN\n600 down ENTER\n", 0, 1, 5, 3, 1100},
        {"200 down DOWN\n650 up DOWN\n700 down ENTER\n", 0, 1, 5, 4, 1200},
        // ... up to the last item, where Down does nothing.
        {"0 down DOWN\n2000 down ENTER\n", 0, 1, 5, 5, 2500},
        {"0 down DOWN\n350 down ENTER\n", 0, 1, 2, 2, 850},
        // Up on the first item does nothing.
        {"0 down UP\n50 down ENTER\n", 4, 1, 5, 1, 600},
        // Without reset the menu starts on the last choice.
        {"0 down UP\n150 up UP\n300 down ENTER\n", 3, 0, 5, 2, 800},
        // ... clamped to the item count.
        {"0 down ENTER\n", 5, 0, 4, 4, 600},
        {"0 down ENTER\n", 2, 7, 3, 2, 600},
        // An Enter let go within the first 100 ms (the one that opened the
        // menu) chooses nothing.
        {"0 down ENTER\n50 up ENTER\n200 down DOWN\n250 up DOWN\n300 down ENTER\n", 1, 1, 5, 2, 800},
    };
    const std::string_view items[5] = {"ALOITA PELI", "ASETUKSET", "SÄÄNNÖT"_cp437, "TEKIJÄT"_cp437, "POIS"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        headlessReset();
        installKeyboard();
        std::memset(screenStore, background, sizeof screenStore);
        script(c.keys);
        // Set just before the call because the case before left its own choice there.
        menuSelection = c.start;
        const uint8_t chosen = runMenu(100, 80, items[0], items[1], c.count >= 3 ? items[2] : "",
                                       c.count >= 4 ? items[3] : "", c.count >= 5 ? items[4] : "", c.reset);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(menuSelection, c.chosen);
        EXPECT_EQ(headlessNowMs(), c.endMs);
        expectBarOn(c.chosen, c.count);
    }
}

TEST_F(DialogsTest, ASteadyBarMovesOnlyOnATapOfUpOrDownAlone) {
    struct Case {
        const char* keys;
        uint8_t chosen;
    };
    // With the last argument of runMenuOf true, the bar waits to see how the press ends. A press
    // of 100 ms steps, one of 800 ms does not, and neither does one during which another key was
    // down. In the ordinary menu the long press would have stepped several times.
    const Case cases[] = {
        {"0 down DOWN\n100 up DOWN\n300 down ENTER\n", 2},
        {"0 down DOWN\n0 up DOWN\n300 down ENTER\n", 2},
        // Held to try it: no repeat, no step.
        {"0 down DOWN\n1000 up DOWN\n1100 down ENTER\n", 1},
        {"200 down DOWN\n1000 up DOWN\n1100 down ENTER\n", 1},
        // Tried together with other keys, in either order.
        {"0 down LEFT\n50 down DOWN\n100 up DOWN\n150 up LEFT\n300 down ENTER\n", 1},
        {"0 down DOWN\n50 down P\n100 up P\n120 up DOWN\n300 down ENTER\n", 1},
        {"200 down DOWN\n250 down P\n300 up P\n320 up DOWN\n400 down ENTER\n", 1},
        {"0 down W\n10 down S\n20 down DOWN\n200 up DOWN\n210 up S\n220 up W\n300 down ENTER\n", 1},
    };
    const std::string_view items[] = {"YLÖS"_cp437, "ALAS", "VASEN", "OIKEA", "POIS"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        headlessReset();
        installKeyboard();
        script(c.keys);
        // Only the returned choice is compared, so the screen is not refilled between cases.
        EXPECT_EQ(runMenuOf(20, 40, items, 5, 1, 0, 0, nullptr, true), c.chosen);
    }
}

}  // namespace

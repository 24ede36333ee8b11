// The picture stores: clipping of the pixel writes, clearing and page copies.
#include <gtest/gtest.h>

#include <cstring>

#include "display/stores.h"

namespace {

// Fills the picture stores with known bytes, runs one drawing, clearing or copying call, and then
// counts or compares bytes over whole pages. Counting the changed bytes also catches a write that
// landed in the wrong place. The fill values differ from the colours written, since a write of the
// same value would go unseen.
struct ShadowCase {
    int16_t x, y;
    bool written;
};

// Seen as unsigned, -1 becomes 65535, so one upper limit drops positions on both sides. Unclipped,
// (-1, 10) would hit index 3199, the last pixel of row 9, and (320, 0) the first pixel of row 1.
TEST(PlotShadow, WritesOnlyInsideThePageAsUnsignedCompare) {
    const ShadowCase cases[] = {
        {0, 0, true},      {319, 199, true},  {319, 0, true},     {0, 199, true},
        {320, 0, false},   {0, 200, false},   {-1, 10, false},    {10, -1, false},
        {-32768, 0, false}, {32767, 5, false}, {-1, -1, false},
    };
    for (const ShadowCase& c : cases) {
        std::memset(workPage, 9, pageSize);
        plotShadow(c.x, c.y);
        int changed = 0;
        for (std::size_t i = 0; i < pageSize; ++i) changed += workPage[i] != 9;
        if (c.written) {
            EXPECT_EQ(changed, 1) << c.x << "," << c.y;
            EXPECT_EQ(workPage[c.y * 320 + c.x], 4) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(changed, 0) << c.x << "," << c.y;
        }
    }
    // The far corner must be the last byte of the page: 199 * 320 + 319 = 63999.
    std::memset(workPage, 9, pageSize);
    plotShadow(319, 199);
    EXPECT_EQ(workPage[pageSize - 1], 4);
}

using PlotFn = void (*)(int16_t, int16_t, uint8_t);

struct PlotTarget {
    const char* label;
    PlotFn plot;
    uint8_t* page;
};

TEST(PlotPixel, EachWriteGoesToItsPageAndOffPagePositionsAreDropped) {
    const PlotTarget targets[] = {
        {"screen", plotScreen, screenStore},
        {"work", plotWork, workPage},
        {"backdrop", plotBackdrop, backdropTop},
    };
    // No function in the table plots to backdropBottom. It is watched for stray writes.
    uint8_t* pages[] = {screenStore, workPage, backdropTop, backdropBottom};
    for (const PlotTarget& t : targets) {
        for (uint8_t* p : pages) std::memset(p, 1, pageSize);
        t.plot(17, 23, 200);
        t.plot(319, 199, 201);
        // Colour 0 has to be stored like the others, not treated as see-through.
        t.plot(0, 0, 0);
        // Off the page: nothing anywhere.
        t.plot(320, 0, 99);
        t.plot(0, 200, 99);
        t.plot(-1, 0, 99);
        t.plot(5, -3, 99);
        EXPECT_EQ(t.page[23 * 320 + 17], 200) << t.label;
        EXPECT_EQ(t.page[pageSize - 1], 201) << t.label;
        EXPECT_EQ(t.page[0], 0) << t.label;
        for (uint8_t* p : pages) {
            int changed = 0;
            for (std::size_t i = 0; i < pageSize; ++i) changed += p[i] != 1;
            // Three positions lie on the page, so three bytes change there and none on the other
            // pages.
            EXPECT_EQ(changed, p == t.page ? 3 : 0) << t.label;
        }
    }
}

TEST(Stores, PageDataNamesEachStore) {
    EXPECT_EQ(pageData(Page::Screen), screenStore);
    EXPECT_EQ(pageData(Page::Work), workPage);
    EXPECT_EQ(pageData(Page::BackdropTop), backdropTop);
    EXPECT_EQ(pageData(Page::BackdropBottom), backdropBottom);
}

TEST(Stores, ClearScreenZeroesEveryByteAndNothingElse) {
    // Both fills are non-zero, so a byte that was missed, or cleared by mistake, shows up.
    std::memset(screenStore, 0xAB, pageSize);
    std::memset(workPage, 0xCD, pageSize);
    clearScreen();
    for (std::size_t i = 0; i < pageSize; ++i) ASSERT_EQ(screenStore[i], 0) << i;
    EXPECT_EQ(workPage[0], 0xCD);
    EXPECT_EQ(workPage[pageSize - 1], 0xCD);
}

struct CopyCase {
    Page from, to;
};

TEST(Stores, CopyPageMakesTheDestinationEqualAndLeavesTheSource) {
    const CopyCase cases[] = {
        {Page::Work, Page::Screen},
        {Page::BackdropTop, Page::Work},
        {Page::BackdropBottom, Page::BackdropTop},
    };
    for (const CopyCase& c : cases) {
        uint8_t* from = pageData(c.from);
        uint8_t* to = pageData(c.to);
        for (std::size_t i = 0; i < pageSize; ++i) {
            // The row number is added so that the pattern shifts from row to row.
            from[i] = static_cast<uint8_t>(i * 7 + i / 320);
            to[i] = 3;
        }
        copyPage(c.from, c.to);
        EXPECT_EQ(std::memcmp(from, to, pageSize), 0);
        // Equal pages alone would also pass if the copy ran backwards. Then this byte would be 3
        // instead of 1 * 7 + 0 = 7.
        EXPECT_EQ(from[1], 7);
    }
}

}  // namespace

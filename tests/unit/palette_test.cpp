// The palette entries and the fade to black, timed by the headless clock.
#include <gtest/gtest.h>

#include <cstring>

#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"

namespace {

// Fixture for tests that share the global palette array and the headless clock. SetUp resets both,
// so each test begins with an all-black palette and a clock at 0.
class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        std::memset(palette, 0, sizeof palette);
    }
    void TearDown() override { headlessReset(); }

    // Runs the whole fade and returns its passes, each of which waits 5 ms.
    static uint64_t fadePasses() {
        // Taking the difference, not the clock itself, lets one test call this several times while
        // the clock runs on.
        uint64_t before = headlessNowMs();
        fadeToBlack();
        uint64_t waited = headlessNowMs() - before;
        EXPECT_EQ(waited % 5, 0u);
        return waited / 5;
    }
};

TEST_F(Palette, EntriesReadBackAsWritten) {
    setDacEntry(0, 1, 2, 3);
    setDacEntry(255, 63, 0, 63);
    setDacEntry(128, 10, 20, 30);
    DacEntry first = getDacEntry(0);
    DacEntry last = getDacEntry(255);
    DacEntry middle = getDacEntry(128);
    EXPECT_EQ(first.r, 1);
    EXPECT_EQ(first.g, 2);
    EXPECT_EQ(first.b, 3);
    EXPECT_EQ(last.r, 63);
    EXPECT_EQ(last.g, 0);
    EXPECT_EQ(last.b, 63);
    EXPECT_EQ(middle.r, 10);
    EXPECT_EQ(middle.g, 20);
    EXPECT_EQ(middle.b, 30);
    // The palette is stored as r, g, b per entry, so entry 128 starts at byte 384 and its blue is
    // byte 386.
    EXPECT_EQ(palette[3 * 128 + 2], 30);
}

TEST_F(Palette, ComponentsKeepSixBitsLikeTheColourRegisters) {
    // 64 has only bit 6 set and becomes 0; 127 and 255 both keep their low six bits, 63. Values
    // wrap instead of being clamped.
    setDacEntry(7, 64, 127, 255);
    DacEntry e = getDacEntry(7);
    EXPECT_EQ(e.r, 0);
    EXPECT_EQ(e.g, 63);
    EXPECT_EQ(e.b, 63);
}

TEST_F(Palette, WholePaletteSetsAllEntriesInOrder) {
    uint8_t entries[768];
    // Staying below 64 means that the six-bit mask cannot alter a byte, so the plain memcmp holds.
    for (int i = 0; i < 768; ++i) entries[i] = static_cast<uint8_t>(i % 64);
    setWholePalette(entries);
    EXPECT_EQ(std::memcmp(palette, entries, 768), 0);
    DacEntry e = getDacEntry(1);
    EXPECT_EQ(e.r, 3);
    EXPECT_EQ(e.g, 4);
    EXPECT_EQ(e.b, 5);
}

struct FadeCase {
    const char* label;
    uint8_t brightest;
    uint64_t passes;
};

TEST_F(Palette, FadeTakesOnePassMoreThanTheBrightestComponent) {
    // The extra pass is the one that finds nothing left to lower, and it waits too. With a
    // brightest component of 2 the passes go 2 to 1, 1 to 0, then the idle one.
    const FadeCase cases[] = {
        {"already black", 0, 1},
        {"brightest 1", 1, 2},
        {"brightest 2", 2, 3},
        {"brightest 63", 63, 64},
    };
    for (const FadeCase& c : cases) {
        std::memset(palette, 0, sizeof palette);
        // Dimmer entries elsewhere do not lengthen the fade.
        setDacEntry(3, 0, c.brightest / 2, 0);
        setDacEntry(200, 0, 0, c.brightest);
        // The fade must also end with the screen cleared, so it is refilled for each case.
        std::memset(screenStore, 5, pageSize);
        EXPECT_EQ(fadePasses(), c.passes) << c.label;
        for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], 0) << c.label;
        for (std::size_t i = 0; i < pageSize; ++i) ASSERT_EQ(screenStore[i], 0) << c.label;
    }
}

TEST_F(Palette, EachPassLowersEveryLitComponentByOne) {
    setDacEntry(9, 63, 0, 20);
    setDacEntry(10, 1, 1, 1);
    // The return value counts the components lowered: three in entry 10, two in entry 9, whose
    // green is already 0.
    EXPECT_EQ(fadePass(), 3 + 2);
    EXPECT_EQ(headlessNowMs(), 5u);
    // After 20 passes red is 63 - 20 = 43, blue has just reached 0, and green has stayed at 0
    // without wrapping to 255.
    for (int pass = 2; pass <= 20; ++pass) fadePass();
    DacEntry e = getDacEntry(9);
    EXPECT_EQ(e.r, 43);
    EXPECT_EQ(e.g, 0);
    EXPECT_EQ(e.b, 0);
    for (int pass = 21; pass <= 63; ++pass) fadePass();
    e = getDacEntry(9);
    EXPECT_EQ(e.r, 0);
    EXPECT_EQ(e.g, 0);
    EXPECT_EQ(e.b, 0);
    EXPECT_EQ(fadePass(), 0);
}

TEST_F(Palette, FadeFromFullWhiteWaitsThreeHundredTwentyMilliseconds) {
    std::memset(palette, 63, sizeof palette);
    uint64_t before = headlessNowMs();
    fadeToBlack();
    // 63 lowering passes and the idle one, 64 in all, at 5 ms each.
    EXPECT_EQ(headlessNowMs() - before, 320u);
}

}  // namespace

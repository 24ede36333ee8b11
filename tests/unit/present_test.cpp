// Screen store and palette to the 32-bit pixels of the window.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/present.h"

namespace {

TEST(Present, ComponentsScaleFromSixToEightBits) {
    struct Case {
        uint8_t r, g, b;
        uint32_t argb;
    };
    const Case cases[] = {
        {0, 0, 0, 0xFF000000u},
        {63, 63, 63, 0xFFFFFFFFu},
        {63, 0, 0, 0xFFFF0000u},
        {0, 63, 0, 0xFF00FF00u},
        {0, 0, 63, 0xFF0000FFu},
        {1, 32, 62, 0xFF0482FBu},  // (v * 255 + 31) / 63: 4, 130, 251
        {64 + 63, 128, 255, 0xFFFF00FFu},  // only the low six bits count
    };
    for (const Case& c : cases) EXPECT_EQ(colourOfEntry(c.r, c.g, c.b), c.argb) << int(c.r) << " " << int(c.g);
}

TEST(Present, EveryPixelGoesThroughThePalette) {
    std::vector<uint8_t> screen(64000), palette(768);
    for (int i = 0; i < 64000; ++i) screen[i] = uint8_t(i * 7 + i / 320);
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 64);
    std::vector<uint32_t> out(64000, 0);
    convertToArgb32(screen.data(), palette.data(), out.data());
    for (int i = 0; i < 64000; ++i) {
        const uint8_t* e = &palette[3 * screen[i]];
        ASSERT_EQ(out[i], colourOfEntry(e[0], e[1], e[2])) << "pixel " << i;
    }
}

TEST(Present, APaletteChangeIsPickedUp) {
    std::vector<uint8_t> screen(64000, 9), palette(768, 0);
    std::vector<uint32_t> out(64000);
    convertToArgb32(screen.data(), palette.data(), out.data());
    EXPECT_EQ(out[0], 0xFF000000u);
    palette[27] = 63;  // entry 9, red
    convertToArgb32(screen.data(), palette.data(), out.data());
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[63999], 0xFFFF0000u);
    palette[27] = 0;
    convertToArgb32(screen.data(), palette.data(), out.data());
    EXPECT_EQ(out[12345], 0xFF000000u);
}

}  // namespace

// Screen store and palette to the 32-bit pixels of the window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

// Each source pixel its own colour, so an output pixel that shows a source
// pixel unblended names it.
struct ScaleCase {
    int width, height;
};

// The axes of the last scaling.
ScaleAxis across, down;

// The source scaled to the case's size in rows of pitch pixels; what lies
// beyond a row's width is 0x12345678.
std::vector<uint32_t> scaled(const std::vector<uint32_t>& source, const ScaleCase& c, int pitch) {
    buildScaleAxis(320, c.width, across);
    buildScaleAxis(200, c.height, down);
    std::vector<uint32_t> row(2 * 320 * 16);
    std::vector<uint32_t> out(std::size_t(pitch) * c.height, 0x12345678u);
    scalePicture(source.data(), across, down, out.data(), pitch, row.data());
    return out;
}

TEST(Present, ScaledPicturesKeepSharpPixelsOfEvenSizeAtEveryScale) {
    std::vector<uint32_t> source(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) source[y * 320 + x] = 0xFF000000u | uint32_t(x) << 12 | uint32_t(y);
    // From two window pixels to a source pixel up (below that no pixel can stay sharp).
    const ScaleCase cases[] = {{640, 480}, {960, 720}, {1000, 750},
                               {1280, 960}, {1440, 1080}, {960, 800}, {1920, 1200}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int pitch = c.width + 3;
        const std::vector<uint32_t> out = scaled(source, c, pitch);
        // The centre of every source pixel shows it unblended.
        for (int sy = 0; sy < 200; ++sy)
            for (int sx = 0; sx < 320; ++sx) {
                int x = (2 * sx + 1) * c.width / 640, y = (2 * sy + 1) * c.height / 400;
                ASSERT_EQ(out[std::size_t(y) * pitch + x], source[sy * 320 + sx]) << sx << ", " << sy;
            }
        // No column or row is thinner than the others by more than the blend
        // at its edges, and whole multiples blend nothing.
        const bool whole = c.width % 320 == 0 && c.height % 200 == 0;
        const int y = c.height / 2, sy = (2 * y + 1) * 200 / (2 * c.height);
        for (int sx = 0; sx < 320; ++sx) {
            int n = 0;
            for (int x = 0; x < c.width; ++x) n += out[std::size_t(y) * pitch + x] == source[sy * 320 + sx];
            if (whole) {
                ASSERT_EQ(n, c.width / 320) << "column " << sx;
            }
            ASSERT_GE(n, c.width / 320 - 1) << "column " << sx;
            ASSERT_LE(n, (c.width + 319) / 320) << "column " << sx;
        }
        // Nothing beyond the picture's rows is written.
        for (int yy = 0; yy < c.height; ++yy)
            ASSERT_EQ(out[std::size_t(yy) * pitch + c.width], 0x12345678u) << "row " << yy;
    }
}

// The fast paths (whole multiples across, four pixels at a time) give the
// very same pixels as blending each output pixel on its own: across first,
// then down, each channel (c * (256 - w) + d * w) / 256 rounded down.
TEST(Present, ScaledPixelsAreTheBlendsOfTheirSourcePixels) {
    std::vector<uint32_t> source(64000);
    uint32_t seed = 12345;
    for (uint32_t& p : source) {
        seed = seed * 1103515245u + 12345u;
        p = 0xFF000000u | (seed >> 8);
    }
    auto mix = [](uint32_t c, uint32_t d, uint32_t w) {
        uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const uint32_t a = (c >> shift) & 255, b = (d >> shift) & 255;
            out |= ((a * (256 - w) + b * w) >> 8) << shift;
        }
        return out;
    };
    const ScaleCase cases[] = {{960, 720}, {640, 480}, {1280, 960}, {1000, 750}, {1920, 1200}, {322, 203}, {4800, 3000}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int pitch = c.width + 5;
        const std::vector<uint32_t> out = scaled(source, c, pitch);
        auto acrossAt = [&](int sy, int x) {
            const uint32_t* r = source.data() + sy * 320;
            const int sx = across.from[x];
            return across.weight[x] == 0 ? r[sx] : mix(r[sx], r[sx + 1], across.weight[x]);
        };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int sy = down.from[y];
                const uint32_t top = acrossAt(sy, x);
                const uint32_t want = down.weight[y] == 0 ? top : mix(top, acrossAt(sy + 1, x), down.weight[y]);
                ASSERT_EQ(out[std::size_t(y) * pitch + x], want) << x << ", " << y;
            }
    }
}

}  // namespace

/*
 * Builds the 256-colour palette and finds the entry nearest to an RGB value. The ramps and single
 * colours are set in the full 0..255 range, later writes replacing earlier ones, and are then
 * rounded to the 6 bits per channel of the game's palette. This happens once, on first use; the
 * colour search reads the same rounded bytes that callers get.
 */
#include "palette.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace art {

namespace {

struct Rgb {
    double r, g, b;
};

// Interpolates a ramp through evenly spaced key colours.
void ramp(std::array<Rgb, 256>& p, int first, int count, std::initializer_list<Rgb> keys) {
    std::vector<Rgb> k(keys);
    for (int i = 0; i < count; ++i) {
        // t runs from 0 to the number of keys less one: its whole part picks the left key, the
        // rest blends toward the next. In the ramp at 16, with 15 entries and 4 keys, i = 7 gives
        // t = 1.5, halfway between the second and third keys: 186, 26, 33.
        double t = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1) * (k.size() - 1);
        int a = static_cast<int>(std::floor(t));
        // The last entry has t on the last key; stepping back one gives f = 1 and keeps k[a + 1]
        // inside the list. A ramp therefore needs at least two keys.
        if (a >= static_cast<int>(k.size()) - 1) a = static_cast<int>(k.size()) - 2;
        double f = t - a;
        p[first + i] = {k[a].r + (k[a + 1].r - k[a].r) * f, k[a].g + (k[a + 1].g - k[a].g) * f,
                        k[a].b + (k[a + 1].b - k[a].b) * f};
    }
}

std::array<uint8_t, 768> build() {
    std::array<Rgb, 256> p{};

    // 1..15: a grey-blue ramp from near black to white. The fading arena name
    // walks it down from 15, panels use 8, 12 and 14, shadows 4.
    static const double lum[16] = {0, 6, 12, 18, 26, 30, 33, 36, 40, 76, 100, 122, 142, 172, 208, 255};
    for (int i = 1; i <= 14; ++i) {
        double l = lum[i];
        p[i] = {l * 0.86, l * 0.92, std::min(255.0, l * 1.08 + 6)};
    }
    p[15] = {255, 255, 255};

    ramp(p, 16, 15, {{40, 4, 8}, {150, 18, 26}, {222, 34, 40}, {255, 200, 190}});
    p[NameBoxFill] = {128, 22, 40};  // deep crimson plate for white names
    p[BallColour] = {255, 230, 0};   // the ball: bright yellow, apart from grass, ice, red lines and wood

    ramp(p, 32, 16, {{56, 22, 0}, {170, 70, 0}, {240, 150, 10}, {255, 238, 80}});
    p[Heading] = {255, 232, 48};

    ramp(p, 48, 16, {{8, 32, 10}, {40, 100, 30}, {72, 150, 48}, {180, 228, 120}});
    ramp(p, 64, 16, {{30, 34, 6}, {90, 104, 26}, {150, 164, 56}, {228, 236, 160}});
    ramp(p, 80, 16, {{44, 22, 8}, {120, 66, 26}, {196, 128, 60}, {250, 214, 150}});
    ramp(p, 96, 16, {{64, 86, 110}, {140, 172, 200}, {200, 224, 240}, {246, 250, 255}});
    ramp(p, 112, 16, {{4, 8, 44}, {20, 50, 150}, {50, 110, 230}, {176, 214, 255}});
    ramp(p, 128, 16, {{28, 4, 44}, {90, 30, 140}, {150, 70, 210}, {232, 196, 255}});
    ramp(p, 144, 16, {{60, 28, 18}, {150, 90, 60}, {220, 160, 120}, {255, 228, 204}});
    ramp(p, 160, 16, {{2, 14, 8}, {14, 50, 28}, {36, 92, 44}, {120, 176, 100}});
    ramp(p, 176, 16, {{0, 28, 30}, {8, 90, 88}, {30, 160, 140}, {170, 244, 224}});

    p[Cyan] = {0, 210, 236};
    p[Magenta] = {224, 40, 184};
    p[Lime] = {150, 232, 30};
    p[Orange] = {255, 140, 0};
    p[Pink] = {255, 150, 194};
    p[Indigo] = {92, 60, 224};
    p[Brick] = {172, 62, 40};
    p[Gold] = {232, 182, 40};
    p[Silver] = {204, 208, 218};
    p[Charcoal] = {56, 56, 62};
    p[MidGrey] = {122, 122, 128};
    p[BallFlicker] = {210, 100, 0};  // the spinning ball's speckles
    p[Navy] = {10, 20, 70};
    p[FlagBlue] = {0, 56, 150};
    p[Crimson] = {110, 0, 20};
    p[Cream] = {255, 248, 204};

    // 208..223: the menu band, a saturated blue clearly darker than the panel
    // fill, so the light item text reads on both.
    ramp(p, 208, 16, {{12, 20, 80}, {30, 48, 150}, {60, 84, 200}, {120, 150, 230}});
    // These replace three entries of the ramp just drawn, so they must come after it.
    p[212] = {36, 52, 168};
    p[213] = {44, 62, 182};
    p[214] = {52, 72, 196};

    ramp(p, 224, 16, {{12, 10, 32}, {44, 38, 84}, {104, 98, 150}, {178, 172, 214}});
    ramp(p, 240, 8, {{24, 24, 26}, {128, 128, 132}, {236, 236, 240}});

    p[PanelLightOuter] = {236, 242, 255};
    p[NetWhite] = {226, 228, 232};
    p[DarkBrown] = {70, 40, 18};
    p[Teal] = {0, 120, 130};
    p[Lemon] = {250, 250, 120};
    p[Rose] = {200, 80, 120};
    p[Mint] = {150, 240, 190};
    p[Transparent] = {255, 0, 255};

    std::array<uint8_t, 768> out{};
    for (int i = 0; i < 256; ++i) {
        const double c[3] = {p[i].r, p[i].g, p[i].b};
        for (int k = 0; k < 3; ++k) {
            // 230 becomes 57 of 63, and repeating its top two bits at the bottom gives 231; 63
            // gives 255 and 0 stays 0. Shifting a byte right by 2 returns the six bits, as
            // writeIcons does.
            int six = static_cast<int>(std::lround(std::clamp(c[k], 0.0, 255.0) * 63.0 / 255.0));
            out[i * 3 + k] = static_cast<uint8_t>((six << 2) | (six >> 4));
        }
    }
    return out;
}

}  // namespace

const std::array<uint8_t, 768>& masterPalette() {
    static const std::array<uint8_t, 768> palette = build();
    return palette;
}

uint8_t nearestColour(int r, int g, int b) {
    const auto& p = masterPalette();
    int best = 0;
    long bestD = -1;
    // Entry 255 and the menu band are left out, so no mixed colour can land on them.
    for (int i = 0; i < 255; ++i) {
        if (i >= MenuBandFirst && i <= MenuBandLast) continue;
        long dr = p[i * 3] - r, dg = p[i * 3 + 1] - g, db = p[i * 3 + 2] - b;
        // Squared distance weighted by channel: a miss of 10 costs 400 in green, 300 in red and
        // 200 in blue. On a tie the lower index stays.
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace art

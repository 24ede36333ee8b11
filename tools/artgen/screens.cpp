// The full-screen pictures: logo, shop background, rules and credits.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "art.h"
#include "font.h"
#include "palette.h"

using namespace std::literals;

namespace art {

namespace {

// CP437 bytes of Å, Ä, Ö inside string literals.
#define AE "\x8E"
// These stay separate literals joined by concatenation. A hex escape runs on through any hex
// digits that follow it, so an A to F written straight after the byte would be taken into the
// escape.
#define OE "\x99"
#define AA "\x8F"

// Grows the shape by r pixels on every side, so output pixel (x, y) stands for source pixel (x -
// r, y - r). The search reaches up to 2 * r pixels beyond the source mask and counts on Mask::at
// answering "off" there.
Mask dilate(const Mask& m, int r) {
    Mask out{m.width + 2 * r, m.height + 2 * r, {}};
    out.bits.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            bool on = false;
            // The extra r in the limit rounds the brush out. With r = 1 the limit is 2, so the
            // diagonal neighbours count and the brush is a full 3 x 3 square; with r = 2 it is 6,
            // which keeps (2, 1) and drops the corners (2, 2).
            for (int dy = -r; dy <= r && !on; ++dy)
                for (int dx = -r; dx <= r && !on; ++dx)
                    if (dx * dx + dy * dy <= r * r + r) on = m.at(x - r + dx, y - r + dy);
            out.bits[static_cast<std::size_t>(y) * out.width + x] = on;
        }
    return out;
}

// Large letters: a dark outline, a drop shadow and a vertical gradient
// through the given ramp entries (top first), with a light top edge.
void bigTitle(Canvas& c, int x, int y, std::string_view text, int scale, const std::vector<uint8_t>& gradient,
              uint8_t outline, int outlineWidth, int shadowDrop) {
    Mask m = bigTextMask(text, scale, true);
    // The grown mask starts outlineWidth pixels further up and left, hence the subtraction in both
    // loops below. The letters themselves stay at (x, y), while outline and shadow reach outside
    // the measured text.
    Mask o = dilate(m, outlineWidth);
    // The whole shadow goes down before the outline, and the outline before the letters. Merging
    // the loops would let the shadow of one letter cover the outline of its neighbour.
    for (int j = 0; j < o.height; ++j)
        for (int i = 0; i < o.width; ++i)
            if (o.at(i, j)) c.set(x + i - outlineWidth + shadowDrop, y + j - outlineWidth + shadowDrop, Black);
    for (int j = 0; j < o.height; ++j)
        for (int i = 0; i < o.width; ++i)
            if (o.at(i, j)) c.set(x + i - outlineWidth, y + j - outlineWidth, outline);
    // Finds the first and last inked rows, so the gradient spans the letters and not the empty
    // rows of the mask. If nothing is inked, top stays above bottom, but the drawing loop then
    // skips every pixel.
    int top = m.height, bottom = 0;
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i)
            if (m.at(i, j)) {
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i) {
            if (!m.at(i, j)) continue;
            // Each letter row band (one font row) gets its own gradient.
            double t = static_cast<double>(j - top) / std::max(1, bottom - top);
            // On the last inked row t is 1, which would index one past the end: with ten entries
            // 1.0 * 10 gives 10, and min brings it back to 9. The gradient needs at least one
            // entry, because size() - 1 wraps round at zero.
            uint8_t col = gradient[std::min<std::size_t>(gradient.size() - 1, static_cast<std::size_t>(t * gradient.size()))];
            // The top edge is tested first, so a pixel that is both a top and a right edge turns
            // light, not dark.
            if (!m.at(i, j - 1)) col = lighter(col, 2);
            else if (!m.at(i, j + 1) || !m.at(i + 1, j)) col = darker(col, 2);
            c.set(x + i, y + j, col);
        }
}

// Measures with the same flag that bigTitle gives its mask, so callers can centre a title. Outline
// and shadow are not added.
int bigTitleWidth(std::string_view text, int scale) { return bigTextWidth(text, scale, true); }

// A vertical gradient through a ramp, dithered.
void gradientBackground(Canvas& c, Ramp r, double topLevel, double bottomLevel) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Runs from 0 on the first row to exactly 1 on the last, which needs a canvas at least
            // two rows high. x and y go to rampShade as well, for the dither pattern.
            double t = static_cast<double>(y) / (c.height - 1);
            c.set(x, y, rampShade(r.first, r.count, topLevel + (bottomLevel - topLevel) * t, x, y));
        }
}

// An arrow of 0 to 3 draws a triangle and ignores the label; the default of -1 draws the label.
// The face takes w x 13 pixels, and the shadow adds one column on the right and one row below.
void keyCap(Canvas& c, int x, int y, int w, std::string_view label, int arrow = -1) {
    const int h = 13;
    c.fillRect(x + 1, y + 1, x + w, y + h, Black);  // shadow
    c.fillRect(x, y, x + w - 1, y + h - 1, Steel.at(6));
    c.hline(x, x + w - 1, y, White);
    c.vline(x, y, y + h - 1, White);
    // The dark edges follow the white ones so that they win the shared corners at bottom left and
    // top right.
    c.hline(x, x + w - 1, y + h - 1, Steel.at(3));
    c.vline(x + w - 1, y, y + h - 1, Steel.at(3));
    c.hline(x + 1, x + w - 2, y + h - 2, Steel.at(4));
    if (arrow >= 0) {
        // 0 up, 1 left, 2 down, 3 right.
        int cx = x + w / 2, cy = y + 6;
        // Builds the head from its tip in rows of 1, 3, 5 and 7 pixels. For the up key at (40, 46)
        // the centre is (47, 52): the tip lands on row 49, the base on row 52, and the stem drawn
        // afterwards shows as one pixel on row 53.
        for (int k = 0; k < 4; ++k) {
            for (int s = -k; s <= k; ++s) {
                int px = 0, py = 0;
                switch (arrow) {
                    case 0: px = cx + s; py = cy - 3 + k; break;
                    case 2: px = cx + s; py = cy + 3 - k; break;
                    case 1: px = cx - 3 + k; py = cy + s; break;
                    default: px = cx + 3 - k; py = cy + s; break;
                }
                c.set(px, py, Black);
            }
        }
        if (arrow == 0 || arrow == 2) c.vline(cx, cy - 1, cy + 1, Black);
        else c.hline(cx - 1, cx + 1, cy, Black);
    } else {
        int tw = textWidth(label) - 1;
        drawText(c, x + (w - tw) / 2, y + 2, label, Black);
    }
}

// The shadow darkens what is already on the canvas, so the background must be finished before this
// call. It covers the full rectangle of the scaled paddle, moved by shadow pixels right and down,
// and the paddle is then drawn over it.
void paddleOn(Canvas& c, const Canvas& paddle, int x, int y, int scale, int shadow) {
    Canvas big = paddle.scaled(scale);
    for (int j = 0; j < big.height; ++j)
        for (int i = 0; i < big.width; ++i) c.set(x + i + shadow, y + j + shadow, darker(c.get(x + i + shadow, y + j + shadow), 3));
    c.blit(big, x, y);
}

// In bigTitle each of the ten entries gets about a tenth of the letter height, so the doubled
// first entry keeps the top fifth in one tone.
std::vector<uint8_t> goldGradient() {
    return {Golds.at(15), Golds.at(15), Golds.at(14), Golds.at(13), Golds.at(12), Golds.at(11), Golds.at(10), Golds.at(9),
            Golds.at(8), Reds.at(10)};
}

}  // namespace

// The corners given are inclusive and bound the inner fill; the frame lies two pixels outside
// them. A panel from (10, 10) to (50, 30) therefore paints 8 to 52 across and 8 to 32 down.
void drawGamePanel(Canvas& c, int x1, int y1, int x2, int y2) {
    c.fillRect(x1, y1, x2, y2, PanelFill);
    for (int x = x1 - 1; x <= x2; ++x) {
        c.set(x, y1 - 1, PanelLightInner);
        c.set(x, y2 + 1, PanelDarkInner);
    }
    for (int x = x1 - 2; x <= x2 + 1; ++x) {
        c.set(x, y1 - 2, PanelLightOuter);
        c.set(x, y2 + 2, Black);
    }
    c.set(x2 + 1, y1 - 1, PanelDarkInner);
    for (int y = y1 - 2; y <= y2 + 1; ++y) {
        c.set(x1 - 2, y, PanelLightOuter);
        c.set(x2 + 2, y + 1, Black);
    }
    c.set(x2 + 2, y1 - 2, Black);
    for (int y = y1; y <= y2; ++y) {
        c.set(x1 - 1, y, PanelLightInner);
        // Shifted down by one to reach the bottom corner at y2 + 1, which leaves row y1 of this
        // column for the single set after the loop.
        c.set(x2 + 1, y + 1, PanelDarkInner);
    }
    c.set(x2 + 1, y1, PanelDarkInner);
}

Canvas drawShop() {
    // A calm slate backdrop of middle brightness: white and yellow texts
    // with their dark shadows read on it, and so do the dark "EI" values.
    Canvas c(320, 200);
    // The gradient is dithered by whole rows, which keeps the runs long.
    static const double rowThreshold[4] = {0.125, 0.625, 0.375, 0.875};
    for (int y = 0; y < 200; ++y) {
        double t = y / 199.0;
        // Two plain tones, the middle one a step lighter, with short
        // dithered seams between them.
        double level = 10 + std::clamp((t * 199 - 46) / 10.0, 0.0, 1.0) - std::clamp((t * 199 - 146) / 10.0, 0.0, 1.0);
        // The level is 10 down to row 46, climbs to 11 by row 56, holds until row 146 and is back
        // at 10 from row 156.
        int base = static_cast<int>(std::floor(level));
        // Within a seam whole rows switch tone. Row 50 has level 10.4 and threshold 0.375, so it
        // moves up to 11; row 51 has 10.5 but threshold 0.875 and stays at 10.
        if (level - base > rowThreshold[y % 4]) ++base;
        for (int x = 0; x < 320; ++x) {
            // A faint diamond lattice.
            bool lattice = (x + y) % 20 == 0 || (x - y + 400) % 20 == 0;
            c.set(x, y, Dusk.at(base + (lattice ? 1 : 0)));
        }
    }
    // Header and footer bands.
    c.fillRect(0, 0, 319, 11, Dusk.at(3));
    c.hline(0, 319, 12, Dusk.at(5));
    c.hline(0, 319, 13, Dusk.at(12));
    c.fillRect(0, 178, 319, 199, Dusk.at(3));
    c.hline(0, 319, 176, Dusk.at(12));
    c.hline(0, 319, 177, Dusk.at(5));
    return c;
}

// Paints from back to front, and the order matters: the pitch covers stars that fall on rows 96 to
// 99, and glow and paddle shadows change the colours already beneath them.
Canvas drawLogo(const Sprites& s) {
    Canvas c(320, 200);
    gradientBackground(c, Dusk, 0.0, 0.7);
    // Stars.
    Rng rng(501);
    for (int i = 0; i < 70; ++i) {
        int x = rng.below(320), y = rng.below(100);
        c.set(x, y, rng.below(3) ? Greys.at(10) : White);
    }
    // A pitch in perspective under the night sky.
    const int horizon = 96;
    for (int y = horizon; y < 200; ++y) {
        // The added 8 keeps depth away from zero, so z stays finite: depth runs from 8/112 on the
        // horizon row to 111/112 on the last, and z from 14 down to about 1.
        double depth = (y - horizon + 8.0) / (200 - horizon + 8.0);  // 0 far, 1 near
        double half = 110 + 260 * depth;
        double z = 1.0 / depth;  // distance along the pitch
        for (int x = 0; x < 320; ++x) {
            double u = (x - 160) / half;  // -1..1 across the pitch
            // Stripes are equal steps of z, not of rows, so they crowd together towards the
            // horizon.
            int stripe = static_cast<int>(std::floor(z * 3.0)) % 2;
            double level = (stripe ? 0.55 : 0.35) + depth * 0.25;
            uint8_t col = rampShade(Grass.first + 3, 7, level, x, y);
            if (std::abs(u) > 1.0) col = rampShade(Grass.first + 1, 3, 0.4, x, y);
            // The sidelines lie at 0.92 of the half width. The tolerance comes to 0.012 * half
            // plus half a pixel on either side, about 2 pixels at the horizon and 5 at the bottom,
            // so the line thins with distance but does not break up.
            double edge = std::abs(std::abs(u) - 0.92);
            if (edge < 0.012 + 0.5 / half) col = White;
            c.set(x, y, col);
        }
    }
    // Halfway line and centre circle in perspective.
    {
        // The distance of row 150, where the halfway line lies and the circle has its centre.
        double zc = 1.0 / ((150 - horizon + 8.0) / (200 - horizon + 8.0));
        for (int y = horizon; y < 200; ++y) {
            double depth = (y - horizon + 8.0) / (200 - horizon + 8.0);
            double z = 1.0 / depth, half = 110 + 260 * depth;
            for (int x = 0; x < 320; ++x) {
                double u = (x - 160) / half;
                double dz = (z - zc) * 0.55;
                // A circle in pitch coordinates, which the perspective squashes by itself. It
                // spans roughly rows 135 to 179, reaching further below row 150 than above it.
                double r = std::hypot(u * 1.3, dz);
                if (std::abs(r - 0.32) < 0.02 + 0.006 / depth) c.set(x, y, White);
            }
        }
        // Solves the depth formula for y: 88 + 112 / zc leads back to the row zc was taken from.
        // The half width there is about 254, so the line runs from -73 to 393 and relies on hline
        // to clip it.
        int y = static_cast<int>(horizon - 8 + (200 - horizon + 8.0) / zc);
        double half = 110 + 260 * (1.0 / zc);
        c.hline(static_cast<int>(160 - half * 0.92), static_cast<int>(160 + half * 0.92), y, White);
    }
    // Floodlights on their masts.
    for (int side = 0; side < 2; ++side) {
        int mx = side == 0 ? 22 : 297;
        for (int y = 0; y < horizon; ++y)
            for (int x = mx - 30; x <= mx + 30; ++x) {
                double d = std::hypot((x - mx) / 1.0, (y - 64) / 0.8);
                // The left mast stands at 22, so its glow starts at x = -8; inside() must be
                // tested before the pixel is read. Stopping at the horizon keeps the glow off the
                // grass.
                if (d < 30 && c.inside(x, y)) c.set(x, y, lighter(c.get(x, y), d < 14 ? 3 : d < 22 ? 2 : 1));
            }
        c.vline(mx, 68, horizon - 1, Steel.at(2));
        c.vline(mx + 1, 68, horizon - 1, Steel.at(4));
        c.fillRect(mx - 5, 60, mx + 6, 67, Steel.at(3));
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 2; ++r) c.fillRect(mx - 4 + k * 3, 61 + r * 3, mx - 3 + k * 3, 62 + r * 3, r ? Lemon : White);
    }
    // Haze at the horizon.
    for (int x = 0; x < 320; ++x) {
        c.set(x, horizon, Grass.at(10));
        c.set(x, horizon - 1, Dusk.at(12));
    }

    // Paddles and ball: the red paddle has just shot the ball at the blue one.
    paddleOn(c, s.paddles[2], 34, 118, 3, 4);
    paddleOn(c, s.paddles[4], 196, 166, 3, 5);
    {
        const double bx = 150, by = 128;
        const double dx = 0.78, dy = 0.62;  // back along the flight
        // Three speed lines, set 5 pixels apart at right angles to the flight. They start 10
        // pixels from the centre, just clear of the ball's radius of 9; the middle one is 30 long
        // and the outer two 20.
        for (int k = -1; k <= 1; ++k) {
            double ox = -dy * k * 5, oy = dx * k * 5;
            double len = 30 - std::abs(k) * 10;
            c.thickLine(bx + ox + dx * 10, by + oy + dy * 10, bx + ox + dx * (10 + len), by + oy + dy * (10 + len), 0.7,
                        k == 0 ? Greys.at(14) : Greys.at(12));
        }
        c.disc(bx + 14, by + 22, 8.5, ShadowColour);
        c.disc(bx + 1, by + 1, 10, Golds.at(8));
        c.disc(bx, by, 9, BallColour);
        c.disc(bx - 3, by - 3, 4, Lemon);
        c.disc(bx - 4, by - 4, 1.6, White);
        // The remainders scatter seven fixed specks from -3 to 5 across and -2 to 5 down, well
        // inside the ball: k = 0 gives (147, 126) and k = 1 gives (154, 131).
        for (int k = 0; k < 7; ++k) c.set(static_cast<int>(bx) + (k * 7) % 9 - 3, static_cast<int>(by) + (k * 5) % 8 - 2, BallFlicker);
    }

    // The title.
    int tw = bigTitleWidth("BRUMMELIKASTO", 4);
    bigTitle(c, (320 - tw) / 2, 14, "BRUMMELIKASTO", 4, goldGradient(), Reds.at(2), 2, 3);
    drawCentredText(c, 160, 58, "AITO KAKSINPELI YHDELLE N" AE "PP" AE "IMIST" OE "LLE", White);
    drawCentredText(c, 160, 189, "PAINA JOTAIN N" AE "PP" AE "INT" AE, Golds.at(15));
    return c;
}

Canvas drawRules(const Sprites& s, bool english) {
    Canvas c(320, 200);
    gradientBackground(c, Dusk, 0.25, 0.5);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x % 16 == 0 || y % 16 == 0) c.set(x, y, lighter(c.get(x, y)));

    // One sv suffix applies to the whole run of joined literals, so the pieces form a single
    // string_view.
    const std::string_view title = english ? "RULES"sv : "S" AE AE "NN" OE "T"sv;
    int tw = bigTitleWidth(title, 3);
    bigTitle(c, (320 - tw) / 2, 2, title, 3, goldGradient(), Reds.at(2), 1, 2);

    // Two boxes with the players' keys.
    auto box = [&](int x1, int y1, int x2, int y2) {
        c.fillRect(x1, y1, x2, y2, Dusk.at(3));
        c.rect(x1, y1, x2, y2, Dusk.at(10));
        c.hline(x1 + 1, x2, y2 + 1, Black);
        c.vline(x2 + 1, y1 + 1, y2 + 1, Black);
    };
    box(6, 30, 155, 96);
    box(164, 30, 313, 96);
    drawShadowedText(c, 12, 34, english ? "PLAYER 1 (TOP)"sv : "PELAAJA 1 (YLH" AE AE "LL" AE ")"sv, Heading);
    drawShadowedText(c, 170, 34, english ? "PLAYER 2 (BOTTOM)"sv : "PELAAJA 2 (ALHAALLA)"sv, Heading);
    // Player 1: arrow keys and P.
    keyCap(c, 40, 46, 15, "", 0);
    // Caps 15 wide stand 16 apart, so the shadow of one exactly fills the gap to the next: 24 to
    // 38 is the face, 39 the shadow, 40 the next cap.
    keyCap(c, 24, 61, 15, "", 1);
    keyCap(c, 40, 61, 15, "", 2);
    keyCap(c, 56, 61, 15, "", 3);
    keyCap(c, 104, 54, 15, "P");
    drawShadowedText(c, 12, 83, english ? "ARROW KEYS AND P"sv : "NUOLIN" AE "PP" AE "IMET JA P"sv, White);
    // Player 2: W, A, S, D and Tab.
    keyCap(c, 200, 46, 15, "W");
    keyCap(c, 184, 61, 15, "A");
    keyCap(c, 200, 61, 15, "S");
    keyCap(c, 216, 61, 15, "D");
    keyCap(c, 252, 54, 27, "TAB");
    drawShadowedText(c, 170, 83, english ? "W, A, S, D AND TAB"sv : "W, A, S, D JA TAB"sv, White);

    const std::string_view englishLines[] = {
        "HOLD THE CATCH KEY (P OR TAB) DOWN:"sv,
        "THE PADDLE TAKES THE BALL AND CARRIES IT."sv,
        "LET GO AND MOVE FORWARD: A SHOT!"sv,
        "ESC: PAUSE"sv,
        "SCORE MORE GOALS IN FIVE MINUTES!"sv,
    };
    const std::string_view finnishLines[] = {
        "PID" AE " KIINNIOTTON" AE "PP" AE "IN (P TAI TAB) POHJASSA:"sv,
        "MAILA OTTAA PALLON JA KULJETTAA SIT" AE "."sv,
        "P" AE AE "ST" AE " IRTI JA LIIKU ETEENP" AE "IN: LAUKAUS!"sv,
        "ESC: TAUKO"sv,
        "TEE ENEMM" AE "N MAALEJA VIIDESS" AE " MINUUTISSA!"sv,
    };
    // Both arrays must have the same length. Then the conditional yields the array itself; with
    // different lengths it would decay to a pointer and std::size below would not compile.
    const auto& lines = english ? englishLines : finnishLines;
    int y = 104;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        drawShadowedText(c, 14, y, lines[i], i == 4 ? Heading : White);
        // Puts the lines at 104, 114, 127, 140 and 153, with the smaller step holding the first
        // two together as one sentence. The indices here and in the colour choice are tied to the
        // order of both texts.
        y += (i == 1 || i == 2 || i == 3) ? 13 : 10;
    }
    // A little sketch: a paddle carrying the ball, then the shot.
    paddleOn(c, s.paddles[1], 262, 150, 1, 1);
    c.disc(276.5, 147.5, 2.5, BallColour);
    // The dots go from (280, 138) to (289, 123) in steps of 3 and 5, and one more step would meet
    // the second ball.
    for (int k = 1; k <= 4; ++k) c.set(277 + k * 3, 143 - k * 5, Greys.at(13));
    c.disc(292.5, 118.5, 2.5, BallColour);
    drawCentredText(c, 160, 188, english ? "GO ON: ENTER, SPACE OR ESC"sv : "JATKA: ENTER, V" AE "LILY" OE "NTI TAI ESC"sv,
                    Greys.at(13));
    return c;
}

Canvas drawCredits(const Sprites& s, bool english) {
    Canvas c(320, 200);
    gradientBackground(c, Dusk, 0.05, 0.55);
    Rng rng(601);
    for (int i = 0; i < 50; ++i) c.set(rng.below(320), rng.below(90), rng.below(3) ? Greys.at(9) : White);
    int tw = bigTitleWidth("BRUMMELIKASTO", 4);
    bigTitle(c, (320 - tw) / 2, 8, "BRUMMELIKASTO", 4, goldGradient(), Reds.at(2), 2, 3);
    const std::string_view heading = english ? "CREDITS"sv : "TEKIJ" AE "T"sv;
    int hw = bigTitleWidth(heading, 2);
    bigTitle(c, (320 - hw) / 2, 50, heading, 2, {White, White, Greys.at(13), Greys.at(12)}, Blues.at(3), 1, 1);

    const std::string_view englishLines[] = {
        "A TWO PLAYER GAME OF THE BRUMMELIKASTO PROJECT"sv,
        "MADE WITH C++, SDL AND A DRAWING PROGRAM OF ITS OWN"sv,
        "ALL PICTURES, PADDLES AND LETTERS ARE DRAWN"sv,
        "BY THE CODE OF THE GAME, PIXEL BY PIXEL."sv,
        "THANK YOU FOR PLAYING!"sv,
    };
    const std::string_view finnishLines[] = {
        "BRUMMELIKASTO-PROJEKTIN KAKSINPELI"sv,
        "TEHTY C++:LLA, SDL:LL" AE " JA OMALLA PIIRTO-OHJELMALLA"sv,
        "KAIKKI KUVAT, MAILAT JA KIRJAIMET ON PIIRRETTY"sv,
        "PELIN OMALLA KOODILLA, PIKSELI KERRALLAAN."sv,
        "KIITOS PELAAMISESTA!"sv,
    };
    const auto& lines = english ? englishLines : finnishLines;
    int y = 74;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        drawCentredText(c, 160, y, lines[i], i == 4 ? Heading : White);
        // Gives rows 74, 84, 99, 109 and 124, which pairs the lines and sets the thanks apart.
        // Adding a line means changing these indices and the 4 above.
        y += (i == 1 || i == 3) ? 15 : 10;
    }
    // The sixteen paddles on parade.
    for (int n = 1; n <= 16; ++n) {
        // Paddles are counted from 1 here, so entry 0 is not shown. Number 9 starts the second row
        // at (14, 164), and number 16 lands at (273, 164).
        int col = (n - 1) % 8, row = (n - 1) / 8;
        int x = 14 + col * 37, yy = 150 + row * 14;
        // A plain black 30 x 8 block one pixel off serves as shadow, unlike the darkening in
        // paddleOn. Its size is fixed here and does not follow the sprite.
        c.fillRect(x + 1, yy + 1, x + 30, yy + 8, Black);
        c.blit(s.paddles[n], x, yy);
    }
    drawCentredText(c, 160, 186, english ? "(C) THE BRUMMELIKASTO PROJECT"sv : "(C) BRUMMELIKASTO-PROJEKTI"sv,
                    Greys.at(12));
    return c;
}

}  // namespace art

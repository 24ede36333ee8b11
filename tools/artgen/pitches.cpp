// The four arenas, each drawn as one 320 x 400 pitch (split into the two
// backdrop pictures by the caller), and their 70 x 90 thumbnails.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>
#include <vector>

#include "art.h"
#include "font.h"
#include "palette.h"

namespace art {

namespace {

// Canvas size in pixels. W and H also bound the loops that repaint a whole picture, so each arena
// must fill all 320 by 400 pixels itself.
constexpr int W = 320, H = 400;
// Centres are measured on pixel edges: pixel x covers x to x + 1, which is why distance tests use
// x + 0.5. The point 160, 200 is thus the corner shared by four pixels, and mirrored columns add
// up to 319, as 20 and 299 do.
constexpr double centreX = 160.0;
constexpr double centreY = 200.0;

// The pitch is symmetric about row 199: row y mirrors to row 398 - y.
constexpr int mirrorRow(int y) { return 398 - y; }

// All four limits are inclusive. The arenas use this test to paint walls, boards and forest around
// the field without touching it.
bool inField(int x, int y) { return x >= fieldLeft && x <= fieldRight && y >= fieldTop && y <= fieldBottom; }

// Marks drawn at both ends of the pitch.
void bothEnds(const std::function<void(bool bottom)>& draw) {
    // The top end is drawn first, so where the two ends overlap the bottom one wins. The callback
    // does its own mirroring from the flag.
    draw(false);
    draw(true);
}

// Takes its rows as they are at the top end; for the bottom end they are mirrored here, so callers
// write each mark once.
void markRect(Canvas& c, int x1, int y1, int x2, int y2, uint8_t col, bool bottom) {
    if (bottom) {
        // Mirroring reverses the order of the rows, so the two ends swap roles to keep y1 <= y2.
        // The goal line, rows 36 to 37, becomes rows 361 to 362.
        int a = mirrorRow(y2), b = mirrorRow(y1);
        y1 = a;
        y2 = b;
    }
    c.fillRect(x1, y1, x2, y2, col);
}

// A ring (part) of a circle; keep(x, y) decides which pixels belong.
void arc(Canvas& c, double cx, double cy, double r, double thick, uint8_t col, const std::function<bool(int, int)>& keep) {
    // The box reaches two pixels past the radius, so truncating the bounds to int cannot cut off
    // the ring.
    for (int y = static_cast<int>(cy - r - 2); y <= static_cast<int>(cy + r + 2); ++y)
        for (int x = static_cast<int>(cx - r - 2); x <= static_cast<int>(cx + r + 2); ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // The thickness grows inwards: r = 35 with thick = 2 keeps distances above 33 and up
            // to 35. The keep test comes last, so it runs only for pixels on the ring.
            if (d <= r && d > r - thick && keep(x, y)) c.set(x, y, col);
        }
}

// Rows of spectators on stepped stands; 'dim' darkens them for indoor halls.
void crowd(Canvas& c, int x1, int y1, int x2, int y2, uint32_t seed, int dim, const std::function<bool(int, int)>& allow) {
    // A fixed seed gives the same audience on each run. The random draws below do not depend on
    // 'allow', so a changed mask leaves the remaining spectators as they were.
    Rng rng(seed);
    static const uint8_t shirts[] = {Reds.at(10), Blues.at(9),  Golds.at(13), White,       Grass.at(9), Violets.at(9),
                                     Orange,      Cyan,         Steel.at(5),  Reds.at(13), Blues.at(12), Sea.at(9)};
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            if (!allow(x, y)) continue;
            // Stands repeat every three rows: heads, shirts, then a darker step. With dim 0 the
            // greys are entries 6 and 3, with dim 1 entries 5 and 2. A dim of 2 would give entry
            // 4, the shadow colour, so callers stay at 0 or 1.
            int row = (y - y1) % 3;
            c.set(x, y, row == 2 ? Greys.at(2 - dim) : Greys.at(5 - dim));  // never the shadow colour
        }
    for (int y = y1; y + 1 <= y2; y += 3)
        for (int x = x1 + (y / 3) % 2; x <= x2; x += 2) {
            if (rng.below(10) < 2) continue;  // empty seat
            uint8_t head = rng.below(5) == 0 ? Wood.at(3) : Skin.at(8 + rng.below(5) - dim);
            // sizeof gives the number of shirts only because each entry is one byte.
            uint8_t shirt = shirts[rng.below(static_cast<int>(sizeof shirts))];
            if (dim) shirt = darker(shirt, dim);
            if (allow(x, y)) c.set(x, y, head);
            if (allow(x, y + 1)) c.set(x, y + 1, shirt);
        }
}

// Goal nets behind the goal lines: mesh over a shaded floor, the side nets
// and the posts at the ends of the line.
void goalNets(Canvas& c, uint8_t mesh, uint8_t post, uint8_t postStripe, int shadeSteps) {
    // Needs the floor and the lines to be in place, because the net darkens what is already there.
    // Rows are written for the top end and go through row(), which mirrors them on the second
    // pass.
    for (int end = 0; end < 2; ++end) {
        bool bottom = end == 1;
        auto row = [&](int y) { return bottom ? mirrorRow(y) : y; };
        for (int y = fieldTop; y <= 35; ++y)
            for (int x = mouthLeft - 1; x <= mouthRight + 1; ++x) {
                int yy = row(y);
                uint8_t under = c.get(x, yy);
                c.set(x, yy, darker(under, shadeSteps));
                // Every third column and every third row is mesh, which leaves holes of 2 by 2
                // pixels showing the shaded floor.
                bool knot = ((x - mouthLeft) % 3 == 0) || ((y - fieldTop) % 3 == 0);
                if (knot) c.set(x, yy, mesh);
            }
        // Back and sides of the net.
        for (int x = mouthLeft - 2; x <= mouthRight + 2; ++x) c.set(x, row(fieldTop), mesh);
        for (int y = fieldTop; y <= 35; ++y) {
            c.set(mouthLeft - 2, row(y), mesh);
            c.set(mouthRight + 2, row(y), mesh);
        }
        // Crossbar on the goal line and the posts.
        for (int x = mouthLeft - 3; x <= mouthRight + 3; ++x) {
            // Stripes are four pixels wide. The offset starts at 0 at the left post, so offsets 0
            // to 3 get the post colour and 4 to 7 the stripe colour.
            bool stripe = ((x - mouthLeft + 3) / 4) % 2 == 1;
            c.set(x, row(36), stripe ? postStripe : post);
            c.set(x, row(37), stripe ? darker(postStripe) : darker(post));
        }
        for (int k = 0; k < 2; ++k) {
            // Each post is three columns wide and lies just outside the mouth, so mouthLeft to
            // mouthRight stays open. The posts come after the crossbar and cover its ends.
            int px = k == 0 ? mouthLeft - 3 : mouthRight + 1;
            // Mirroring turns rows 35 and 38 into 363 and 360, so min and max restore the order
            // fillRect is given elsewhere.
            c.fillRect(px, std::min(row(35), row(38)), px + 2, std::max(row(35), row(38)), post);
            c.set(px, row(35), lighter(post));
            c.set(px + 2, row(38), darker(post, 2));
        }
    }
}

// ---------------------------------------------------------------- stadium

void adBoard(Canvas& c, int x1, int y1, int x2, int y2, uint8_t fill, uint8_t ink, std::string_view text) {
    c.fillRect(x1, y1, x2, y2, fill);
    c.hline(x1, x2, y1, lighter(fill, 2));
    c.hline(x1, x2, y2, darker(fill, 2));
    // One pixel is taken off the text width before the spare columns are halved to centre the
    // text. The text is drawn last, over the light top edge.
    int tw = textWidth(text) - 1;
    drawText(c, x1 + (x2 - x1 + 1 - tw) / 2, y1, text, ink);
}

Canvas stadium() {
    Canvas c(W, H);
    // Striped grass, bands symmetric about the halfway line.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // floor rounds down above the halfway line too: rows 175 to 199 are band -1 and rows
            // 200 to 224 band 0. A plain cast would merge them into one band of double width.
            // Comparing the remainder with 0 also works for negative bands, where it is 0 or -1.
            int band = static_cast<int>(std::floor((y - centreY) / 25.0));
            double n = smoothNoise(x, y, 9, 101) * 0.5 + hashNoise(x, y, 102) * 0.5;
            double level = (band % 2 == 0 ? 0.62 : 0.36) + (n - 0.5) * 0.3;
            c.set(x, y, rampShade(Grass.first + 5, 5, level, x, y));
        }

    // Lines.
    const uint8_t L = White;
    c.fillRect(20, 36, 21, 362, L);
    c.fillRect(298, 36, 299, 362, L);
    bothEnds([&](bool b) {
        // The end marks are all given for the top end. Left and right edges are mirrored pairs
        // adding up to 319, such as 84 with 235 and 119 with 200; keep that sum when moving one.
        markRect(c, 20, 36, 299, 37, L, b);
        // Penalty area, goal area, penalty spot and arc.
        markRect(c, 84, 37, 85, 84, L, b);
        markRect(c, 234, 37, 235, 84, L, b);
        markRect(c, 84, 83, 235, 84, L, b);
        markRect(c, 119, 37, 120, 55, L, b);
        markRect(c, 199, 37, 200, 55, L, b);
        markRect(c, 119, 54, 200, 55, L, b);
        // The half pixel puts the spot in the middle of its row: 70.5 at the top, 328.5 at the
        // bottom. It is added after mirroring, since mirrorRow works on whole rows.
        double spotY = b ? mirrorRow(70) + 0.5 : 70.5;
        c.disc(160, spotY, 1.6, L);
        // Only the part of the circle beyond the penalty area line is kept. At the top that is
        // rows 85 to 95, as the line ends at row 84 and the circle reaches down to 96.5.
        arc(c, 160, spotY, 26, 2, L, [&](int, int y) { return b ? y < mirrorRow(84) : y > 84; });
        // Corner arcs.
        double cy = b ? mirrorRow(37) : 38;
        arc(c, 22, cy, 7, 2, L, [&](int x, int y) { return x >= 22 && (b ? y < mirrorRow(37) : y > 37); });
        arc(c, 298, cy, 7, 2, L, [&](int x, int y) { return x < 298 && (b ? y < mirrorRow(37) : y > 37); });
    });
    c.fillRect(20, 199, 299, 200, L);
    arc(c, centreX, centreY, 35, 2, L, [](int, int) { return true; });
    c.disc(157.5, 202.5, 2.2, L);

    // Drawn after the lines, so the net and crossbar cover the goal line in the mouth.
    goalNets(c, NetWhite, White, White, 2);

    // Boards and stands around the pitch.
    auto outside = [](int x, int y) { return !inField(x, y) && !(x >= 10 && x <= 309 && y >= 12 && y <= 387); };
    crowd(c, 0, 0, W - 1, H - 1, 7001, 0, outside);
    // Concrete rim between stands and boards.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The difference of two rectangles: columns 10, 11, 308 and 309, and the single rows
            // 12 and 387.
            bool rim = (x >= 10 && x <= 309 && y >= 12 && y <= 387) && !(x >= 12 && x <= 307 && y >= 13 && y <= 386);
            if (rim) c.set(x, y, Steel.at(2));
        }
    // Advertising boards: the walls the ball bounces off.
    struct Ad {
        uint8_t fill, ink;
        std::string_view text;
    };
    static const Ad ads[] = {{Blues.at(7), White, "BRUMMELIKASTO"},
                             {Reds.at(8), Golds.at(15), "KAKSINPELI"},
                             {Golds.at(13), Black, "MAALI!"},
                             {Grass.at(3), White, "PALLO"},
                             {Violets.at(6), White, "MAILA"}};
    // Each board as wide as its text plus a margin; the last one fills up.
    auto boardRow = [&](int y1, int y2, int first) {
        int ax = 12, k = first;
        while (ax <= 307) {
            const Ad& a = ads[k++ % 5];
            int x2 = ax + textWidth(a.text) + 12;
            // A board that would end past column 277 is stretched to 307, so no leftover strip
            // narrower than 30 columns is made. This also ends the loop, because ax then becomes
            // 308.
            if (x2 > 307 - 30) x2 = 307;
            // The stretched last board may be narrower than its text; it then stays blank instead
            // of writing past its edge.
            adBoard(c, ax, y1, x2, y2, a.fill, a.ink, x2 - ax > textWidth(a.text) ? a.text : "");
            ax = x2 + 1;
        }
    };
    // The two rows start at different adverts, so the top and bottom boards do not repeat each
    // other.
    boardRow(13, 21, 0);
    boardRow(377, 386, 2);
    for (int y = 22; y <= 376; ++y) {
        for (int x = 12; x <= 17; ++x) {
            // Side boards are blocks of 30 rows without text. The right side starts two adverts
            // later than the left, so facing boards differ.
            int seg = (y - 22) / 30;
            uint8_t f = ads[seg % 5].fill;
            c.set(x, y, x == 12 ? lighter(f, 2) : x == 17 ? darker(f, 2) : f);
        }
        for (int x = 302; x <= 307; ++x) {
            int seg = (y - 22) / 30 + 2;
            uint8_t f = ads[seg % 5].fill;
            c.set(x, y, x == 302 ? lighter(f, 2) : x == 307 ? darker(f, 2) : f);
        }
        // The black joints go over the finished colours of the row, including the light and dark
        // edge columns.
        if ((y - 22) % 30 == 0) {
            c.hline(12, 17, y, Black);
            c.hline(302, 307, y, Black);
        }
    }
    return c;
}

// ---------------------------------------------------------------- ice hall

Canvas iceHall() {
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double n = smoothNoise(x, y, 30, 201) * 0.6 + smoothNoise(x, y, 6, 202) * 0.4;
            // The floor starts at entry 107 with a count of 4. The scratches below use entries 111
            // and 106, one lighter and one darker than that range, so they show on it.
            c.set(x, y, rampShade(Ice.first + 11, 4, 0.35 + (n - 0.5) * 0.9, x, y));
        }
    // Skate scratches.
    Rng rng(203);
    for (int i = 0; i < 260; ++i) {
        int x = rng.range(20, 300), y = rng.range(24, 374);
        double a = rng.unit() * std::numbers::pi;
        int len = rng.range(4, 14);
        // Two scratches in three are light. Their vertical reach is scaled by 0.4, so they run
        // mostly across the rink.
        uint8_t col = rng.below(3) ? Ice.at(15) : Ice.at(10);
        for (int s = 0; s < len; ++s) c.set(x + static_cast<int>(std::cos(a) * s), y + static_cast<int>(std::sin(a) * s * 0.4), col);
    }

    const uint8_t red = Reds.at(9), blue = Blues.at(8);
    bothEnds([&](bool b) {
        markRect(c, 18, 36, 301, 37, red, b);   // goal line
        markRect(c, 18, 128, 301, 131, blue, b);  // blue line
        // Goal crease.
        double cy = b ? mirrorRow(37) : 38;
        // A half disc on the field side of the goal line: distances up to 18 are filled light
        // blue, and the last pixel up to 19 forms the red rim.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double d = std::hypot(x + 0.5 - centreX, y + 0.5 - cy);
                bool beyond = b ? y < mirrorRow(37) : y > 37;
                if (beyond && d <= 19) c.set(x, y, d > 18 ? red : Blues.at(13));
            }
        // End-zone face-off circles and spots, neutral-zone spots.
        for (int side = 0; side < 2; ++side) {
            // The two columns add up to 320, twice the centre, so the circles lie evenly about the
            // middle.
            double fx = side == 0 ? 88.5 : 231.5;
            double fy = b ? mirrorRow(92) + 0.5 : 92.5;
            arc(c, fx, fy, 22, 2, red, [](int, int) { return true; });
            c.disc(fx, fy, 3, red);
            for (int s = -1; s <= 1; s += 2) {  // hash marks above and below the circle
                // Each mark is four rows high, at offsets -25 to -22 and 22 to 25 from the spot.
                // At the top that gives rows 67 to 70 and 114 to 117, which mirror exactly to 328
                // to 331 and 281 to 284 at the bottom.
                int y1 = s < 0 ? static_cast<int>(fy) - 25 : static_cast<int>(fy) + 22;
                c.fillRect(static_cast<int>(fx) - 6, y1, static_cast<int>(fx) - 5, y1 + 3, red);
                c.fillRect(static_cast<int>(fx) + 5, y1, static_cast<int>(fx) + 6, y1 + 3, red);
            }
            double ny = b ? mirrorRow(150) + 0.5 : 150.5;
            c.disc(fx, ny, 3, red);
        }
    });
    c.fillRect(18, 198, 301, 201, red);
    for (int x = 18; x <= 301; x += 8) c.fillRect(x + 5, 199, x + 6, 200, Ice.at(14));  // centre line pattern
    arc(c, centreX, centreY, 30, 2, blue, [](int, int) { return true; });
    c.disc(157.5, 202.5, 3, blue);

    goalNets(c, Ice.at(5), Reds.at(10), Reds.at(10), 3);

    // Boards with a yellow kick plate and a blue rail, glass, dim stands.
    auto outside = [](int x, int y) { return !(x >= 9 && x <= 310 && y >= 10 && y <= 389); };
    crowd(c, 0, 0, W - 1, H - 1, 7002, 1, outside);
    for (int y = 10; y <= 389; ++y)
        for (int x = 9; x <= 310; ++x) {
            if (inField(x, y)) continue;
            // Each value is positive only outside the field on its own axis. Their maximum counts
            // square rings around the ice, so the bands meet at right-angled corners.
            int dx = std::max(fieldLeft - x, x - fieldRight), dy = std::max(fieldTop - y, y - fieldBottom);
            int d = std::max(dx, dy);  // distance from the ice
            uint8_t col = d == 1 ? Golds.at(14) : d <= 5 ? Greys.at(14) : d == 6 ? Blues.at(6) : d == 7 ? Blues.at(9)
                                                                                              : Ice.at(6);
            // Joints every 24 pixels, measured down the side walls and across the end walls.
            if (d >= 2 && d <= 5 && ((dx > 0 ? y : x) % 24 == 0)) col = Greys.at(12);
            c.set(x, y, col);
        }
    return c;
}

// ---------------------------------------------------------------- sports hall

Canvas sportsHall() {
    Canvas c(W, H);
    // Varnished floor of long planks.
    Rng rng(301);
    const int plank = 5;
    for (int row = 0; row * plank < H; ++row) {
        // Starting left of the picture by a random amount keeps the plank ends of neighbouring
        // rows from lining up at the edge.
        int x = -rng.range(0, 60);
        while (x < W) {
            int len = rng.range(44, 96);
            double tone = 0.35 + rng.unit() * 0.4;
            // Length, tone and seed are drawn in this order for each plank. An extra draw would
            // change every plank after it.
            uint32_t seed = rng.next();
            for (int xx = std::max(0, x); xx < std::min(W, x + len); ++xx)
                for (int yy = row * plank; yy < std::min(H, row * plank + plank); ++yy) {
                    // Columns are divided by 10 and rows multiplied by 1.5, so the noise is
                    // stretched along the plank and looks like grain.
                    double grain = smoothNoise(xx / 10.0, yy * 1.5, 1.0, seed) - 0.5;
                    uint8_t col = rampShade(Wood.first + 8, 5, tone + grain * 0.45, xx, yy);
                    // The top row and left end of a plank form the dark joint, shaded without
                    // grain so that it stays even. A plank cut by the left edge has a negative x
                    // and shows no end joint there.
                    if (xx == x || yy == row * plank) col = darker(rampShade(Wood.first + 8, 5, tone, xx, yy));
                    c.set(xx, yy, col);
                }
            x += len;
        }
    }

    const uint8_t L = White, zone = Blues.at(8);
    // Goal areas painted blue inside the six-metre line.
    bothEnds([&](bool b) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Working on the mirrored row lets one distance formula serve both ends. Rows
                // before 38, on or behind the goal line, are skipped.
                int yy = b ? mirrorRow(y) : y;
                if (yy < 38) continue;
                double d;
                // Distance to the goal mouth as a segment: quarter circles round its two ends, a
                // straight line in front.
                if (x < mouthLeft) d = std::hypot(x + 0.5 - mouthLeft, yy + 0.5 - 38);
                else if (x > mouthRight) d = std::hypot(x + 0.5 - (mouthRight + 1), yy + 0.5 - 38);
                else d = yy + 0.5 - 38;
                // The last two pixels of the 46 are the white line. In front of the goal, row 81
                // is at 43.5 and blue, rows 82 and 83 are at 44.5 and 45.5 and white.
                if (d <= 46) c.set(x, y, d > 44 ? L : rampShade(zone - 1, 3, 0.5 + (smoothNoise(x, y, 5, 303) - 0.5) * 0.5, x, y));
                // Dashed nine-metre line.
                if (d <= 70 && d > 68.5) {
                    double ang = std::atan2(yy - 38.0, x - centreX);
                    // Dashes follow the angle seen from the middle of the goal: each step of 1/30
                    // radian, about 2.3 pixels at a distance of 70, switches between line and gap.
                    if (static_cast<int>(std::floor(ang * 30)) % 2 == 0 && x > 20 && x < 299) c.set(x, y, L);
                }
            }
        markRect(c, 20, 36, 299, 37, L, b);
        markRect(c, 154, 104, 165, 105, L, b);  // seven-metre mark
    });
    c.fillRect(20, 36, 21, 362, L);
    c.fillRect(298, 36, 299, 362, L);
    c.fillRect(20, 199, 299, 200, L);
    arc(c, centreX, centreY, 26, 2, L, [](int, int) { return true; });
    // A second, thinner set of lines for the other sports of the hall.
    const uint8_t other = Reds.at(6);
    arc(c, centreX, centreY, 50, 1, other, [](int, int) { return true; });
    c.fillRect(60, 36, 60, 362, other);
    c.fillRect(259, 36, 259, 362, other);
    c.disc(157.5, 202.5, 2.2, L);

    goalNets(c, NetWhite, Reds.at(11), White, 2);

    // Padded walls and a light strip at the foot of the walls.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (inField(x, y)) continue;
            int dx = std::max(fieldLeft - x, x - fieldRight), dy = std::max(fieldTop - y, y - fieldBottom);
            int d = std::max(dx, dy);
            uint8_t col;
            if (d == 1) col = Greys.at(2);
            else if (d <= 3) col = Sea.at(7);
            else if (d <= 14) {
                bool seam = (dx > 0 ? (y - 22) % 32 == 0 : (x - 18) % 32 == 0);
                // Padding gets darker away from the floor: distances 4 to 7 use Blues.at(9), 8 to
                // 11 Blues.at(8) and 12 to 14 Blues.at(7).
                int level = 7 - (d - 4) / 4;
                col = seam ? Blues.at(4) : Blues.at(level + 2);
            } else col = d == 15 ? Greys.at(12) : Greys.at(9 - std::min(4, (d - 15) / 2));
            c.set(x, y, col);
        }
    // A name board above the top wall.
    c.fillRect(126, 0, 193, 8, Black);
    c.rect(125, 0, 194, 9, Steel.at(4));
    drawText(c, 137, 1, "SIS\x8EHALLI", Golds.at(13));
    return c;
}

// ---------------------------------------------------------------- forest clearing

void tree(Canvas& c, double cx, double cy, double r, uint32_t seed, Ramp leaves, const std::function<bool(int, int)>& allow) {
    // Shadow on the forest floor, then the crown lit from the top left.
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r + 4); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r + 4); ++x)
            if (std::hypot(x + 0.5 - cx - 3, y + 0.5 - cy - 3) < r && allow(x, y)) c.set(x, y, Forest.at(0));
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double ang = std::atan2(dy, dx);
            // The outline swings between 0.76 and 1.0 of the radius in six lobes; the seed turns
            // them, so neighbouring crowns differ.
            double edge = r * (0.88 + 0.12 * std::sin(ang * 6 + seed % 7));
            double d = std::hypot(dx, dy);
            // Crowns are centred close to the picture's border and hang over it, hence the inside
            // test.
            if (d > edge || !allow(x, y) || !c.inside(x, y)) continue;
            // 0.6 and 0.8 form a unit vector towards the top left, so this runs from about 1 on
            // the lit side to -1 on the far side.
            double light = (-dx * 0.6 - dy * 0.8) / r;
            double clumps = smoothNoise(x, y, 3.5, seed) - 0.5;
            // The outer fifth of a crown is darkened, which keeps overlapping crowns apart.
            double level = 0.5 + light * 0.38 + clumps * 0.3 - (d / edge > 0.8 ? 0.2 : 0.0);
            // Skips the ramp's first entry, which for Forest is the colour of the shadow on the
            // ground, and its two brightest.
            c.set(x, y, rampShade(leaves.first + 1, leaves.count - 3, level, x, y));
        }
}

Canvas forestClearing() {
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double big = smoothNoise(x, y, 40, 401), mid = smoothNoise(x, y, 11, 402), fine = hashNoise(x, y, 403);
            double level = 0.5 + (big - 0.5) * 0.45 + (mid - 0.5) * 0.3 + (fine - 0.5) * 0.2;
            // Patches of drier grass blend in softly.
            double dry = std::clamp((smoothNoise(x, y, 30, 404) * 0.75 + mid * 0.25 - 0.45) * 2.0, 0.0, 0.7);
            // Comparing with a Bayer threshold mixes the two grasses pixel by pixel. A blend of
            // 0.6 in the noise gives dry = 0.3; the cap of 0.7 keeps some green in the driest
            // patches.
            uint8_t col = dry > bayer(x + 2, y + 1) ? rampShade(Olive.first + 4, 3, level, x, y)
                                                     : rampShade(Grass.first + 5, 4, level, x, y);
            // Worn ground in front of the goals and round the centre.
            double wear = std::max({1.0 - std::hypot((x - 160) / 30.0, (y - 50) / 16.0), 1.0 - std::hypot((x - 160) / 30.0, (y - 348) / 16.0),
                                    1.0 - std::hypot((x - 158) / 18.0, (y - 201) / 14.0)});
            // wear is 1 in the middle of each ellipse and 0 on its edge. The noise moves the
            // limit, so the bare patches get ragged borders; with mid at 0.5 they end at 65
            // percent of the ellipse's radius.
            if (wear > 0 && wear + (mid - 0.5) * 0.6 > 0.35) col = rampShade(Olive.first + 4, 4, 0.3 + fine * 0.4, x, y);
            c.set(x, y, col);
        }
    // A few wild flowers.
    Rng rng(405);
    static const uint8_t petals[] = {White, Pink, Violets.at(12), Cream};
    for (int i = 0; i < 90; ++i) {
        int x = rng.range(24, 296), y = rng.range(40, 358);
        // Keeps the middle of the pitch free of flowers. The colour is drawn only for flowers that
        // are kept.
        if (std::abs(y - 200) < 40 && std::abs(x - 160) < 40) continue;
        c.set(x, y, petals[rng.below(4)]);
    }

    // Chalk lines, a little patchy.
    const uint8_t chalk = Cream;
    // Pixels whose noise is 0.12 or less keep the grass. Unlike markRect it does not mirror, so
    // callers pass rows already mirrored and in rising order.
    auto chalkRect = [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (hashNoise(x, y, 406) > 0.12) c.set(x, y, chalk);
    };
    chalkRect(21, 36, 22, 362);
    chalkRect(297, 36, 298, 362);
    chalkRect(21, 199, 298, 200);
    bothEnds([&](bool b) {
        int y1 = b ? mirrorRow(37) : 36, y2 = b ? mirrorRow(36) : 37;
        chalkRect(21, y1, 298, y2);
        // The upright runs from row 37 to 78 at the top, and from 320 to 361 at the bottom, where
        // the two ends change places.
        int a1 = b ? mirrorRow(78) : 37, a2 = b ? mirrorRow(37) : 78;
        chalkRect(100, a1, 101, a2);
        chalkRect(218, a1, 219, a2);
        int h1 = b ? mirrorRow(78) : 77, h2 = b ? mirrorRow(77) : 78;
        chalkRect(100, h1, 219, h2);
    });
    for (int y = 160; y <= 240; ++y)
        for (int x = 110; x <= 210; ++x) {
            double d = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY);
            if (d <= 32 && d > 30 && hashNoise(x, y, 407) > 0.12) c.set(x, y, chalk);
        }
    c.disc(157.5, 202.5, 2.2, chalk);

    goalNets(c, Cream, Wood.at(9), Wood.at(7), 2);

    // Forest floor, then the log fence that bounds the clearing.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (inField(x, y)) continue;
            double n = hashNoise(x, y, 408);
            // Fills everything outside the field, including the strip the fence covers later.
            // Crowns and fence go on top, in that order.
            c.set(x, y, n > 0.85 ? Wood.at(3) : n > 0.5 ? Forest.at(2) : Forest.at(1));
        }
    Rng trees(409);
    auto outsideFence = [](int x, int y) { return !(x >= 14 && x <= 305 && y >= 18 && y <= 380); };
    // Crowns along all four sides, drawn from the back so they overlap.
    struct Crown {
        double x, y, r;
        uint32_t seed;
        bool birch;
    };
    std::vector<Crown> crowns;
    for (int i = 0; i < 24; ++i) {
        double x = 4 + i * 13.5 + trees.unit() * 5;
        // The elements of a braced list are evaluated from left to right, so the random numbers
        // reach position, radius, seed and kind in a fixed order.
        crowns.push_back({x, 3 + trees.unit() * 6, 10 + trees.unit() * 5, trees.next(), trees.below(4) == 0});
        crowns.push_back({x + 6, 395 - trees.unit() * 5, 10 + trees.unit() * 5, trees.next(), trees.below(4) == 0});
    }
    for (int i = 0; i < 30; ++i) {
        double y = 10 + i * 13.0 + trees.unit() * 5;
        crowns.push_back({2 + trees.unit() * 4, y, 9 + trees.unit() * 4, trees.next(), trees.below(4) == 0});
        crowns.push_back({317 - trees.unit() * 4, y + 5, 9 + trees.unit() * 4, trees.next(), trees.below(4) == 0});
    }
    // Large crowns first, so small ones are not hidden beneath them. The stable sort keeps equal
    // radii in the order they were added, so the picture does not depend on the library's sort.
    std::stable_sort(crowns.begin(), crowns.end(), [](const Crown& a, const Crown& b) { return a.r > b.r; });
    for (const Crown& t : crowns) tree(c, t.x, t.y, t.r, t.seed, t.birch ? Grass : Forest, outsideFence);
    // Log rails with posts.
    for (int y = 18; y <= 380; ++y)
        for (int x = 14; x <= 305; ++x) {
            if (inField(x, y)) continue;
            int dx = std::max(fieldLeft - x, x - fieldRight), dy = std::max(fieldTop - y, y - fieldBottom);
            int d = std::max(dx, dy);
            int along = dx > 0 ? y : x;
            uint8_t col = d == 1 ? Wood.at(5) : d == 2 ? Wood.at(9) : d == 3 ? Wood.at(11) : Wood.at(6);
            // Dividing by 3 gives flecks three pixels long, chosen separately for each ring of the
            // rails.
            if (hashNoise(along / 3, d, 410) > 0.8) col = darker(col);
            // A post of four pixels every 40, with its first pixel and its outermost ring darker.
            if (along % 40 < 4) col = (d == 4 || along % 40 == 0) ? Wood.at(3) : Wood.at(7);
            c.set(x, y, col);
        }
    return c;
}

// sRGB relative luminance of a palette entry.
double luminance(uint8_t c) {
    static const double weight[3] = {0.2126, 0.7152, 0.0722};
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        // c is promoted to int before the multiplication, so entry 255 reads bytes 765 to 767
        // without wrapping.
        double v = masterPalette()[c * 3 + k] / 255.0;
        sum += weight[k] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
}

// The match writes its white score, clock and referee over the left and
// right edges of the window, and the window scrolls over the whole pitch:
// lanes along both sides are kept dark enough for white on them, fading out
// over a few columns into the field. Darker colours only, never the shadow's.
void darkenSideLanes(Canvas& c) {
    constexpr int lane = 50, fade = 8;
    constexpr double brightest = 0.27;  // white on it keeps a contrast of 3:1 and more
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Columns 0 to 50 and their mirror columns give 0 or less and are always darkened.
            // Columns 51 to 57 are dithered, ever fewer of them dark, and from 58 inwards nothing
            // changes.
            const int inward = std::min(x, W - 1 - x) - lane;  // columns beyond the lane
            if (inward > 0 && (inward >= fade || double(inward) / fade >= bayer(x, y))) continue;
            uint8_t col = c.get(x, y);
            // Brighter pixels stay a little brighter, so the lane keeps its texture.
            const double most = brightest * (0.55 + 0.45 * std::min(1.0, luminance(col)));
            for (int step = 0; step < 16 && luminance(col) > most; ++step) {
                const uint8_t next = darker(col);
                // Stops at the end of a ramp, or one step before the shadow colour, even if the
                // pixel is still above its limit.
                if (next == col || next == ShadowColour) break;
                col = next;
            }
            c.set(x, y, col);
        }
}

}  // namespace

Canvas drawPitch(int arena) {
    // Arenas 1 to 3 are chosen by number; any other value gives the forest clearing.
    Canvas c = arena == 1 ? stadium() : arena == 2 ? iceHall() : arena == 3 ? sportsHall() : forestClearing();
    // Runs last, so lines, boards and stands in the lanes are darkened as well.
    darkenSideLanes(c);
    return c;
}

Canvas drawThumbnail(const Canvas& pitch) {
    // Area average of the pitch in colour, mapped back to the palette.
    const auto& p = masterPalette();
    Canvas t(70, 90);
    for (int j = 0; j < 90; ++j)
        for (int i = 0; i < 70; ++i) {
            // One thumbnail pixel covers about 4.57 by 4.44 pitch pixels, so its borders fall
            // inside pixels. For i = 0 the span is 0 to 4.57.
            double x0 = i * pitch.width / 70.0, x1 = (i + 1) * pitch.width / 70.0;
            double y0 = j * pitch.height / 90.0, y1 = (j + 1) * pitch.height / 90.0;
            double sum[3] = {0, 0, 0}, weight = 0;
            for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y)
                for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
                    // The share of the pitch pixel inside the span: for i = 0, columns 0 to 3
                    // count fully and column 4 counts 0.57.
                    double wx = std::min(x + 1.0, x1) - std::max<double>(x, x0);
                    double wy = std::min(y + 1.0, y1) - std::max<double>(y, y0);
                    double w = wx * wy;
                    uint8_t c = pitch.get(x, y);
                    // Lines count double so they survive the reduction.
                    double boost = (c == White || c == Cream || c == Reds.at(9) || c == Blues.at(8)) ? 1.8 : 1.0;
                    // The boost enters both the sums and the total weight, so the result remains
                    // an average that leans towards the line colours.
                    w *= boost;
                    for (int k = 0; k < 3; ++k) sum[k] += p[c * 3 + k] * w;
                    weight += w;
                }
            t.set(i, j, nearestColour(static_cast<int>(sum[0] / weight), static_cast<int>(sum[1] / weight),
                                      static_cast<int>(sum[2] / weight)));
        }
    // The frame replaces the outermost averaged pixels; it does not enlarge the thumbnail.
    t.rect(0, 0, 69, 89, Black);
    return t;
}

}  // namespace art

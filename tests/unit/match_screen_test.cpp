// The match picture as the players see it: pitch window, shadows, paddles,
// ball, clock, goal message, scores and decorations, drawn from a match
// world with the picture's own state beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/extras.h"
#include "common/random.h"
#include "display/stores.h"
#include "glyph_probe.h"
#include "match/match_screen.h"
#include "rules/match_state.h"

namespace {

// Every asset is replaced by a synthetic one whose colours give away which sprite a pixel came
// from, and tests then read single pixels or count colours on the work page. The backdrops use
// only 50 to 199, while paddles, ball, clock, referee, text and shadows stay outside that range,
// so a drawn pixel cannot be mistaken for background. compose draws the pitch view from a chosen
// window row, whereas drawFrame derives that row from the ball and adds text, scores and
// decorations. The small pixel functions serve both to build the sprites and to predict the
// picture.
constexpr uint8_t paddle1Colour = 40, paddle2Colour = 41, ballSpriteColour = 250;

// Tests whether a pixel's centre lies in a disc as wide as the ball, with coordinates doubled to
// stay in whole numbers. At level 1 the width is 5: pixel 0,0 gives 16 + 16 = 32, more than 25,
// and is transparent, while 1,0 gives 4 + 16 = 20 and is opaque.
bool ballOpaque(int level, int i, int j) {
    const int s = 4 + level;
    return (2 * i + 1 - s) * (2 * i + 1 - s) + (2 * j + 1 - s) * (2 * j + 1 - s) <= s * s;
}

// One wide run and two single columns. The gaps between them let a test see the dark edge at the
// right of each run, and column 26 is the sprite's last.
bool refereeOpaque(int x) { return (x >= 2 && x <= 10) || x == 20 || x == 26; }

// A chequerboard that shifts by one with each picture number and also changes colour, so that a
// wrong picture or an offset of one pixel shows up. 255 marks the transparent squares.
uint8_t clockPixel(int n, int x, int y) { return (x + y + n) % 2 == 0 ? static_cast<uint8_t>(220 + n) : 255; }

// The pitch is 400 rows split over two pages of 200, so pitch row 200 is row 0 of the bottom page.
uint8_t pitchPixel(int x, int pitchRow) {
    return pitchRow < 200 ? backdropTop[pitchRow * pageWidth + x] : backdropBottom[(pitchRow - 200) * pageWidth + x];
}

uint8_t work(int x, int y) { return workPage[y * pageWidth + x]; }

// Counting over the whole page catches pixels drawn where no test looks, provided the colour is
// one the backdrops do not contain.
int countColour(uint8_t colour) {
    int n = 0;
    for (uint8_t p : workPage) n += p == colour;
    return n;
}

class MatchScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Backdrops in colours that nothing of the match screen draws.
        std::mt19937 gen(1234);
        // The generator has a fixed seed, so the noise is the same in each run. Because
        // neighbouring rows differ, a window shifted by one row fails the comparison with
        // pitchPixel.
        for (auto& p : backdropTop) p = static_cast<uint8_t>(50 + gen() % 150);
        for (auto& p : backdropBottom) p = static_cast<uint8_t>(50 + gen() % 150);
        probe::fillProbeFont();

        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 8; ++j) {
                paddlePixel(1, i, j) = paddle1Colour;
                paddlePixel(2, i, j) = paddle2Colour;
            }
        // One pixel in each paddle is 255, the value that is transparent in the other sprites, at
        // a different spot for each. It shows whether a paddle is drawn solid.
        paddlePixel(1, 5, 3) = 255;
        paddlePixel(2, 7, 2) = 255;
        for (int level = 1; level <= 6; ++level)
            for (int i = 0; i < 4 + level; ++i)
                for (int j = 0; j < 4 + level; ++j)
                    ballPixel(level, i, j) = ballOpaque(level, i, j) ? ballSpriteColour : 255;
        for (int n = 1; n <= 8; ++n)
            for (int x = 0; x < 9; ++x)
                for (int y = 0; y < 11; ++y) glyphBank[clockOffset(n, x, y)] = clockPixel(n, x, y);
        for (int n = 1; n <= 4; ++n)
            for (int x = 0; x < 27; ++x)
                for (int y = 0; y < 33; ++y)
                    spriteBank[refereeOffset(n, x, y)] = refereeOpaque(x) ? static_cast<uint8_t>(230 + n) : 255;

        world = programStartWorld();
        match.ball = {155, 200, 0, 0, 1, 5, 5};
        match.paddle[1] = {145, 39, 0, 0, 0, 0};
        match.paddle[2] = {145, 352, 0, 0, 0, 0};
        match.minutes = 5;
        match.refereeState = 1;
        makeFlickerPattern();
        screen = MatchScreen{};
    }

    void drawFrame() { drawMatchFrame(world, screen); }
    void compose(int16_t v) { composePitchView(world, screen, v); }

    void setBall(int16_t x, int16_t y, int level, int16_t vx = 0, int16_t vy = 0) {
        match.ball = {x, y, vx, vy, static_cast<int16_t>(level), static_cast<uint8_t>(4 + level),
                      static_cast<uint8_t>(4 + level)};
    }
    // Paddles and ball left out of the picture.
    void clearPitch() {
        // Row -100 is above any window used here. The ball is emptied by its size instead, so its
        // level stays in force and still decides how far the paddle shadows drop.
        match.paddle[1].y = -100;
        match.paddle[2].y = -100;
        match.ball.width = match.ball.height = 0;
    }

    MatchWorld world{};
    MatchScreen screen;
    MatchState& match = world.state;
};

// Starting from a fresh generator, the entries must match the listed twelve ones. The number drawn
// next is then compared with what follows 51 draws by hand: one draw more or fewer would shift
// whatever the menu takes from the same generator later.
TEST_F(MatchScreenTest, FlickerPatternIsFixedAndTakesFiftyOneDraws) {
    const std::set<int> ones = {3, 4, 6, 8, 15, 17, 19, 23, 25, 27, 29, 33};
    menuRandom = Random{};
    makeFlickerPattern();
    const uint32_t after = randomBelow(menuRandom, 1000000);
    for (int k = 0; k < 51; ++k) EXPECT_EQ(flickerPattern[k], ones.count(k) ? 1 : 0) << "entry " << k;

    menuRandom = Random{};
    for (int k = 0; k < 51; ++k) randomBelow(menuRandom, 5);
    EXPECT_EQ(randomBelow(menuRandom, 1000000), after);
}

// The window starts at the ball's row minus 98, held between 0 and 199. Row 98 gives 0, 99 gives 1
// and 200 gives 102, while 297 gives exactly 199 and 350 is held there.
TEST_F(MatchScreenTest, ViewFollowsTheBallWithinLimits) {
    struct Case {
        int16_t ballY;
        int16_t view;
    };
    for (Case c : {Case{50, 0}, Case{97, 0}, Case{98, 0}, Case{99, 1}, Case{200, 102}, Case{297, 199},
                   Case{350, 199}}) {
        setBall(155, c.ballY, 1);
        // A value outside the valid range shows that the frame sets the offset anew.
        screen.viewOffset = -7;
        drawFrame();
        EXPECT_EQ(screen.viewOffset, c.view) << "ball y " << c.ballY;
        // These rows lie below the clock and above the paddles and ball for all the cases, so
        // nothing but the pitch may appear in them.
        for (int r = 12; r <= 30; ++r)
            for (int x = 0; x < pageWidth; ++x)
                ASSERT_EQ(work(x, r), pitchPixel(x, c.view + r)) << "ball y " << c.ballY << " row " << r;
        // The ball's top row sits on window row ballY - view.
        EXPECT_EQ(work(157, c.ballY - c.view), 31);
    }
}

// Offsets 0 and 200 show one page alone and the others put the seam inside the window. At 102 the
// top page fills window rows 0 to 97 and the bottom page the rest.
TEST_F(MatchScreenTest, WindowJoinsTheTwoBackdropPages) {
    clearPitch();
    for (int16_t v : {0, 1, 102, 199, 200}) {
        compose(v);
        for (int r = 0; r < 200; ++r)
            ASSERT_EQ(std::memcmp(workPage + r * pageWidth,
                                  v + r < 200 ? backdropTop + (v + r) * pageWidth
                                              : backdropBottom + (v + r - 200) * pageWidth,
                                  pageWidth),
                      0)
                << "v " << v << " row " << r;
    }
}

TEST_F(MatchScreenTest, PaddleShadowDropsWithTheBallLevel) {
    const int drops[7] = {0, 1, 2, 4, 6, 8, 10};
    match.paddle[2].y = -100;
    for (int level = 1; level <= 6; ++level) {
        setBall(250, 150, level);
        match.ball.width = match.ball.height = 0;  // no ball, no ball shadow
        const int px = 100, py = 60, d = drops[level];
        match.paddle[1].x = px;
        match.paddle[1].y = py;
        compose(0);
        SCOPED_TRACE("level " + std::to_string(level));

        // The paddle covers its own shadow: only a band d wide is left.
        const int overlap = std::max(0, 30 - d) * std::max(0, 8 - d);
        // A paddle is 30 by 8, or 240 pixels. With a drop of 1 it hides 29 * 7 = 203 pixels of its
        // shadow and leaves 37; from a drop of 8 on nothing is hidden and all 240 show. The eight
        // single-pixel checks that follow fix the corners.
        EXPECT_EQ(countColour(4), 240 - overlap);
        EXPECT_EQ(work(px + 29 + d, py + d), 4);
        EXPECT_EQ(work(px + d, py + 7 + d), 4);
        EXPECT_NE(work(px + 30 + d, py + d), 4);
        EXPECT_NE(work(px + 29 + d, py + d - 1), 4);
        EXPECT_NE(work(px + d - 1, py + 7 + d), 4);
        EXPECT_NE(work(px + d, py + 8 + d), 4);
        EXPECT_EQ(work(px, py), paddle1Colour);
        EXPECT_EQ(work(px + 29, py + 7), paddle1Colour);
        // Paddles are opaque: the sprite's 255 is drawn like any colour.
        EXPECT_EQ(work(px + 5, py + 3), 255);
    }
}

// The drawing order is shadow 1, paddle 1, shadow 2, paddle 2. Drawing both shadows first would
// leave paddle 1 unshaded at 110,64. The second arrangement swaps which paddle lies lower, and
// there paddle 2 hides the part of paddle 1's shadow beneath it.
TEST_F(MatchScreenTest, SecondPaddleAndItsShadowLieOverTheFirst) {
    setBall(250, 150, 2);  // paddle shadow drop 2
    match.ball.width = match.ball.height = 0;
    match.paddle[1].x = 100;
    match.paddle[1].y = 60;
    match.paddle[2].x = 90;
    match.paddle[2].y = 55;
    compose(0);
    EXPECT_EQ(work(110, 64), 4);              // paddle 2's shadow on paddle 1
    EXPECT_EQ(work(110, 62), paddle2Colour);  // paddle 2 over paddle 1
    EXPECT_EQ(work(125, 61), paddle1Colour);

    match.paddle[2].x = 110;
    match.paddle[2].y = 63;
    compose(0);
    EXPECT_EQ(work(115, 64), paddle2Colour);  // paddle 1's shadow stays under paddle 2
    EXPECT_EQ(work(131, 62), 4);
    EXPECT_EQ(work(141, 65), 4);
}

TEST_F(MatchScreenTest, PaddleRowsOutsideTheWindowAreNotDrawnAndCastNoShadow) {
    setBall(250, 250, 3);  // paddle shadow drop 4
    match.ball.width = match.ball.height = 0;
    match.paddle[1].y = -100;
    match.paddle[2].x = 100;
    match.paddle[2].y = 100;  // rows 98 to 105 with the window from 102
    // Pitch row 100 falls two rows above the window, so sprite rows 2 to 7 land on window rows 0
    // to 5. Their shadow begins on row 4; had the two hidden rows cast one too, it would begin on
    // row 2.
    compose(102);
    EXPECT_EQ(work(107, 0), 255);  // sprite row 2 on window row 0
    EXPECT_EQ(work(100, 5), paddle2Colour);
    EXPECT_NE(work(100, 6), paddle2Colour);
    for (int y = 0; y <= 3; ++y) EXPECT_NE(work(131, y), 4) << "row " << y;
    EXPECT_EQ(work(133, 4), 4);
    EXPECT_EQ(work(104, 9), 4);
    EXPECT_NE(work(104, 10), 4);
    // Six visible rows cast 180 shadow pixels. Shadow rows 4 and 5 run under the paddle in columns
    // 104 to 129, which hides 2 * 26 and leaves 128.
    EXPECT_EQ(countColour(4), 6 * 30 - 2 * 26);

    // At the bottom edge: visible rows only, shadows past row 199 dropped.
    match.paddle[2].y = -100;
    match.paddle[1].x = 100;
    match.paddle[1].y = 196;
    setBall(250, 150, 1);
    match.ball.width = match.ball.height = 0;
    compose(0);
    EXPECT_EQ(work(101, 199), paddle1Colour);
    EXPECT_EQ(work(130, 199), 4);
    EXPECT_EQ(countColour(4), 3);  // the right band on rows 197-199; the rest falls under the paddle or off the page
}

// With the arrows on, a paddle wholly above or below the picture gets an
// arrow at that edge, at its middle column kept on the page: a five-row
// triangle with a dark rim and the paddle's colour inside. Nothing else of
// the picture changes, and with the arrows off (the default) nothing at all.
TEST_F(MatchScreenTest, ArrowsPointToPaddlesOutsideThePicture) {
    ASSERT_FALSE(extras.arrows) << "off by default";
    struct Case {
        int16_t x, y, v;
        int edge;  // 0 none, 1 top, 2 bottom
        int centre;
    };
    // The arrow's centre is the paddle's left column plus 15, held between 4 and 315 so that a
    // triangle reaching 4 columns to each side fits on the page. For -20 the middle would be -5
    // and becomes 4; for 300 it is 315 and just fits.
    const Case cases[] = {
        {100, 20, 100, 1, 115},   // rows 20-27 above a picture from row 100
        {100, 92, 100, 1, 115},   // its last row, 99, just above
        {100, 93, 100, 0, 0},     // its last row on the picture's first
        {100, 299, 100, 0, 0},    // its first row on the picture's last
        {0, 300, 100, 2, 15},     // below
        {-20, 300, 50, 2, 4},     // half off the pitch's left: kept whole on the page
        {300, 10, 150, 1, 315},   // and at the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " from " + std::to_string(c.v));
        setBall(200, static_cast<int16_t>(c.v + 100), 1);
        match.paddle[1].x = c.x;
        match.paddle[1].y = c.y;
        match.paddle[2].x = 200;
        match.paddle[2].y = static_cast<int16_t>(c.v + 60);  // on the picture
        compose(c.v);
        // The same view is drawn without arrows first and kept, so whatever differs in the second
        // drawing is due to the arrows alone.
        std::vector<uint8_t> plain(workPage, workPage + pageSize);
        extras.arrows = true;
        compose(c.v);
        // The switch is global, so it goes back off before any check runs and the next case draws
        // its plain picture without arrows.
        extras.arrows = false;
        int changed = 0;
        for (int y = 0; y < pageHeight; ++y)
            for (int x = 0; x < pageWidth; ++x) {
                if (work(x, y) == plain[y * pageWidth + x]) continue;
                ++changed;
                // r counts rows inward from the edge that holds the tip, so one condition
                // describes both triangles: at most r columns to either side of the centre, on
                // five rows.
                const int r = c.edge == 1 ? y : pageHeight - 1 - y;
                EXPECT_TRUE(c.edge != 0 && r < 5 && std::abs(x - c.centre) <= r) << "at " << x << ", " << y;
            }
        if (c.edge == 0) {
            EXPECT_EQ(changed, 0);
            continue;
        }
        const int tip = c.edge == 1 ? 0 : 199, step = c.edge == 1 ? 1 : -1;
        EXPECT_EQ(work(c.centre, tip), 0);
        // On row r the triangle is 2r + 1 pixels wide with its two outer ones dark, so row 1 has a
        // single coloured pixel. The tip and the fifth row are dark throughout.
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(work(c.centre, tip + r * step), paddle1Colour) << "row " << r;
            EXPECT_EQ(work(c.centre - r, tip + r * step), 0) << "rim of row " << r;
            EXPECT_EQ(work(c.centre + r, tip + r * step), 0) << "rim of row " << r;
        }
        for (int dx = -4; dx <= 4; ++dx) EXPECT_EQ(work(c.centre + dx, tip + 4 * step), 0);
    }
}

TEST_F(MatchScreenTest, BallShadowDropsWithTheLevel) {
    const int drops[7] = {0, 1, 4, 8, 14, 22, 32};
    match.paddle[1].y = match.paddle[2].y = -100;
    for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const int s = 4 + level, bx = 100, by = 100, d = drops[level];
        setBall(bx, by, level);
        compose(0);
        int expectedShadow = 0;
        for (int i = 0; i < s; ++i)
            for (int j = 0; j < s; ++j) {
                if (!ballOpaque(level, i, j)) continue;
                EXPECT_EQ(work(bx + i, by + j), 31);
                // A shadow pixel is hidden only where the ball itself has an opaque pixel at the
                // shifted place, so the transparent corners let it show through. This happens at
                // levels 1 and 2 alone: at level 3 the drop of 8 already exceeds the width of 7.
                const bool underBall = i + d < s && j + d < s && ballOpaque(level, i + d, j + d);
                if (!underBall) {
                    EXPECT_EQ(work(bx + i + d, by + j + d), 4) << i << "," << j;
                    ++expectedShadow;
                }
            }
        EXPECT_EQ(countColour(4), expectedShadow);
    }
}

TEST_F(MatchScreenTest, BallShadowIsCutAtTheRightAndBottomEdges) {
    match.paddle[1].y = match.paddle[2].y = -100;
    setBall(280, 360, 6);  // window from 199: ball on rows 161-170, shadow from (312, 193)
    compose(199);
    int expected = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            if (!ballOpaque(6, i, j)) continue;
            const int sx = 312 + i, sy = 193 + j;
            // Only shadow columns 312 to 319 and rows 193 to 199 fit on the page; the remainder of
            // the disc must be dropped.
            if (sx < 320 && sy < 200) {
                EXPECT_EQ(work(sx, sy), 4);
                ++expected;
            }
        }
    EXPECT_EQ(countColour(4), expected);
    // On a linear page, column 320 is column 0 of the next row, so a missing check at the right
    // edge would put shadow pixels there.
    for (int y = 193; y < 200; ++y) EXPECT_NE(work(0, y), 4) << "wrapped to row " << y;
}

// The ball's sprite acts only as a mask: its own colour does not reach the page. Without movement
// no step of the pattern is used, so the position must stay at 17.
TEST_F(MatchScreenTest, BallAtRestIsPlainAndKeepsTheFlicker) {
    match.paddle[1].y = match.paddle[2].y = -100;
    screen.flickerPosition = 17;
    setBall(100, 100, 4);
    compose(0);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            if (ballOpaque(4, i, j)) {
                EXPECT_EQ(work(100 + i, 100 + j), 31);
            }
    EXPECT_EQ(countColour(ballSpriteColour), 0);
    EXPECT_EQ(screen.flickerPosition, 17);
}

// The position advances before each opaque pixel, row by row, and transparent pixels take no step.
// From 49 the first pixel uses entry 50 and the second wraps to entry 0. A level 2 ball has 36 - 4
// = 32 opaque pixels, so it ends at (49 + 32) % 51 = 30.
TEST_F(MatchScreenTest, MovingBallTakesOneFlickerStepPerPixel) {
    match.paddle[1].y = match.paddle[2].y = -100;
    for (int16_t vy : {0, -3}) {
        // One pass moves only across and the other only up, so a speed in either direction is
        // enough to start the flicker.
        const int16_t vx = vy == 0 ? 2 : 0;
        screen.flickerPosition = 49;
        setBall(100, 100, 2, vx, vy);
        compose(0);
        int step = 49, pixels = 0;
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) {
                if (!ballOpaque(2, i, j)) continue;
                step = (step + 1) % 51;
                ++pixels;
                EXPECT_EQ(work(100 + i, 100 + j), flickerPattern[step] ? 203 : 31) << i << "," << j;
            }
        EXPECT_EQ(screen.flickerPosition, (49 + pixels) % 51);
    }
    // The position carries over to the next frame.
    const uint8_t before = screen.flickerPosition;
    compose(0);
    EXPECT_NE(screen.flickerPosition, before);
}

TEST_F(MatchScreenTest, ClockTextStandsTopRight) {
    struct Case {
        int16_t minutes, seconds;
        const char* text;
    };
    for (Case c : {Case{0, 7, "0:07"}, Case{0, 10, "0:10"}, Case{5, 0, "5:00"}, Case{4, 59, "4:59"}}) {
        match.minutes = c.minutes;
        match.seconds = c.seconds;
        drawFrame();
        // The text is drawn twice, in colour 15 and in colour 0 one pixel further right and down,
        // and each layer is read by its own colour. The case 0:07 needs the leading zero in the
        // seconds.
        EXPECT_EQ(probe::readGlyphs(workPage, 284, 319, 1, 15), probe::expectedGlyphs(c.text, 290)) << c.text;
        EXPECT_EQ(probe::readGlyphs(workPage, 284, 319, 2, 0), probe::expectedGlyphs(c.text, 291)) << c.text;
    }
}

TEST_F(MatchScreenTest, GoalMessageAndRefereeWhileGoalScored) {
    drawFrame();
    EXPECT_TRUE(probe::readGlyphs(workPage, 0, 60, 1, 15).empty());
    EXPECT_EQ(work(294, 160), pitchPixel(294, 160 + screen.viewOffset));

    // The goal picture stands in for whatever state the referee is in.
    match.goalScored = 1;
    for (uint8_t state : {1, 2, 3}) {
        SCOPED_TRACE(int{state});
        match.refereeState = state;
        drawFrame();
        EXPECT_EQ(probe::readGlyphs(workPage, 0, 60, 1, 15), probe::expectedGlyphs("MAALI!!", 1));
        EXPECT_EQ(probe::readGlyphs(workPage, 0, 60, 2, 0), probe::expectedGlyphs("MAALI!!", 2));
        EXPECT_EQ(work(294, 160), 234);
    }
    // Once the goal is over the referee's own state shows again.
    match.goalScored = 0;
    // The loop left the referee in state 3, so its picture, colour 230 + 3, comes back as soon as
    // the goal flag is cleared.
    drawFrame();
    EXPECT_TRUE(probe::readGlyphs(workPage, 0, 60, 1, 15).empty());
    EXPECT_EQ(work(294, 160), 233);
}

TEST_F(MatchScreenTest, RefereeShowsItsStateWithADarkEdge) {
    // Pictures 2 and 3 from the referee's state, 4 from a goal.
    for (uint8_t picture : {2, 3, 4}) {
        SCOPED_TRACE(int{picture});
        match.goalScored = picture == 4 ? 1 : 0;
        match.refereeState = picture == 4 ? 1 : picture;
        drawFrame();
        const uint8_t c = static_cast<uint8_t>(230 + picture);
        // The sprite stands at column 292 on rows 160 to 192, so its columns 2 to 10 appear at 294
        // to 302. Each opaque run is followed by one dark pixel on its right and none on its left.
        // For the last sprite column that pixel falls on 319, the final column of the page.
        for (int y : {160, 176, 192}) {
            const uint8_t* row = workPage + y * pageWidth;
            const int p = y + screen.viewOffset;
            EXPECT_EQ(row[293], pitchPixel(293, p));
            for (int x = 294; x <= 302; ++x) EXPECT_EQ(row[x], c);
            EXPECT_EQ(row[303], 0);
            EXPECT_EQ(row[304], pitchPixel(304, p));
            EXPECT_EQ(row[312], c);
            EXPECT_EQ(row[313], 0);
            EXPECT_EQ(row[314], pitchPixel(314, p));
            EXPECT_EQ(row[318], c);
            EXPECT_EQ(row[319], 0);
        }
        // Rows 193 and 159 lie just outside the sprite's 33 rows and must still show the pitch.
        EXPECT_EQ(work(294, 193), pitchPixel(294, 193 + screen.viewOffset));
        EXPECT_EQ(work(294, 159), pitchPixel(294, 159 + screen.viewOffset));
    }
    match.goalScored = 0;
    match.refereeState = 1;
    drawFrame();
    for (int x = 292; x < 320; ++x) EXPECT_EQ(work(x, 170), pitchPixel(x, 170 + screen.viewOffset));
}

TEST_F(MatchScreenTest, ClockPictureAnimatesEveryFrame) {
    struct Case {
        uint8_t before, after;
    };
    // The frame draws the picture it finds and steps the number afterwards, so the page shows the
    // number from before the call. After 8 comes 1, since the pictures are numbered from 1.
    for (Case c : {Case{1, 2}, Case{7, 8}, Case{8, 1}}) {
        screen.clockFrame = c.before;
        drawFrame();
        EXPECT_EQ(screen.clockFrame, c.after);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint8_t p = clockPixel(c.before, x, y);
                EXPECT_EQ(work(275 + x, y), p != 255 ? p : pitchPixel(275 + x, y + screen.viewOffset));
            }
    }
    // Hiding the clock stops the drawing but not the counting, so the animation does not depend on
    // the option.
    world.setup.options.showClock = 0;
    screen.clockFrame = 8;
    drawFrame();
    EXPECT_EQ(screen.clockFrame, 1);
}

TEST_F(MatchScreenTest, AKickOffStartsTheClockPictureAgain) {
    // A frame without a kick-off, with a clock step and a goal in it.
    screen.clockFrame = 6;
    match.ball = {150, 40, 0, -4, 1, 5, 5};
    match.paddle[1].x = match.paddle[2].x = 240;
    FrameInput input;
    // Second 1 differs from the stored 0, so this frame steps the clock, and the ball moves from
    // row 40 to 36 for a goal. Neither may reset the picture; only a kick-off reported by the
    // frame does that.
    input.second = 1;
    FrameReport report = matchFrame(world, input);
    ASSERT_EQ(report.result, FrameResult::Play);
    ASSERT_EQ(match.goalScored, 1);
    matchScreenFollow(screen, report);
    EXPECT_EQ(screen.clockFrame, 6);

    // The frame whose kick-off ends the goal's slow-down.
    match.ball.vx = match.ball.vy = 0;
    report = matchFrame(world, input);
    ASSERT_EQ(report.result, FrameResult::Restart);
    matchScreenFollow(screen, report);
    EXPECT_EQ(screen.clockFrame, 1);

    // The kick-off that starts a match.
    screen.clockFrame = 6;
    matchScreenFollow(screen, startMatch(world, 1));
    EXPECT_EQ(screen.clockFrame, 1);
}

TEST_F(MatchScreenTest, PaddlePicturesAndScoresBottomLeft) {
    match.score[1] = 12;
    match.score[2] = 3;
    drawFrame();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(work(2 + x, 180 + y), paddlePixel(1, x, y));
            EXPECT_EQ(work(2 + x, 190 + y), paddlePixel(2, x, y));
        }
    // These are the two 255 pixels planted in the sprites, at 2 + 5, 180 + 3 and 2 + 7, 190 + 2:
    // the small pictures are drawn solid, like the paddles on the pitch.
    EXPECT_EQ(work(7, 183), 255);
    EXPECT_EQ(work(9, 192), 255);
    // The area read starts at column 32, right after the 30 columns of the picture, so picture
    // pixels are not taken for digits.
    EXPECT_EQ(probe::readGlyphs(workPage, 32, 60, 180, 15), probe::expectedGlyphs("12", 36));
    EXPECT_EQ(probe::readGlyphs(workPage, 32, 60, 181, 0), probe::expectedGlyphs("12", 37));
    EXPECT_EQ(probe::readGlyphs(workPage, 32, 60, 190, 15), probe::expectedGlyphs("3", 36));
    EXPECT_EQ(probe::readGlyphs(workPage, 32, 60, 191, 0), probe::expectedGlyphs("3", 37));
}

TEST_F(MatchScreenTest, DecorationsSwitchedOff) {
    world.setup.options.showShadows = 0;
    world.setup.options.showPaddles = 0;
    world.setup.options.showClock = 0;
    world.setup.options.showReferee = 0;
    match.refereeState = 3;
    match.score[1] = 7;
    match.score[2] = 10;
    // Level 6 gives the longest shadow drops, and paddle 2 on row 250 falls inside the window from
    // row 102. Shadows would therefore show up in the count if the option were ignored.
    setBall(155, 200, 6, 3, 0);
    match.paddle[2].y = 250;
    drawFrame();
    const int v = screen.viewOffset;

    EXPECT_EQ(countColour(4), 0);
    for (int y = 0; y < 11; ++y)
        for (int x = 275; x < 284; ++x) EXPECT_EQ(work(x, y), pitchPixel(x, y + v));
    for (int y = 160; y < 193; ++y)
        for (int x = 292; x < 320; ++x) EXPECT_EQ(work(x, y), pitchPixel(x, y + v));
    for (int y = 180; y < 198; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(work(x, y), pitchPixel(x, y + v));
    // Column 20 would belong to a paddle picture if those were on, so the pitch must show through
    // here.
    EXPECT_EQ(work(20, 180), pitchPixel(20, 180 + v));
    // Without the pictures the scores move left, from column 36 to column 2, and keep their dark
    // second layer one pixel right and down.
    EXPECT_EQ(probe::readGlyphs(workPage, 0, 40, 180, 15), probe::expectedGlyphs("7", 2));
    EXPECT_EQ(probe::readGlyphs(workPage, 0, 40, 181, 0), probe::expectedGlyphs("7", 3));
    EXPECT_EQ(probe::readGlyphs(workPage, 0, 40, 190, 15), probe::expectedGlyphs("10", 2));
    EXPECT_EQ(probe::readGlyphs(workPage, 0, 40, 191, 0), probe::expectedGlyphs("10", 3));
    // The clock text stays.
    EXPECT_EQ(probe::readGlyphs(workPage, 284, 319, 1, 15), probe::expectedGlyphs("5:00", 290));
}

}  // namespace

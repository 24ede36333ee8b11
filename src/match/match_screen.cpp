// Composition of one match frame on the work page: the pitch window that
// follows the ball, shadows, paddles, the flickering ball, the clock, the goal
// message, the scores and the optional decorations.
#include "match/match_screen.h"

#include <cstring>
#include <string>

#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/extras.h"
#include "common/random.h"
#include "display/stores.h"
#include "rules/match_state.h"

uint8_t flickerPattern[51];

namespace {

constexpr uint8_t shadowColour = 4;
constexpr uint8_t ballColour = 31;
constexpr uint8_t flickerColour = 203;
constexpr uint8_t transparent = 255;

constexpr int paddleWidth = 30;
constexpr int paddleHeight = 8;

// Shadow drop in pixels, down and to the right, by the ball's height level.
constexpr int paddleShadowDrop[7] = {0, 1, 2, 4, 6, 8, 10};
constexpr int ballShadowDrop[7] = {0, 1, 4, 8, 14, 22, 32};

// The rules keep the level within 1 to 6; anything else is drawn as level 1
// so that no table or sprite is read out of range.
int levelOf(int16_t heightLevel) { return heightLevel >= 1 && heightLevel <= 6 ? heightLevel : 1; }

// A run of colour 4 on row y, columns x0 to x1, dropped where it leaves the page.
void shadowRun(int x0, int x1, int y) {
    if (y < 0 || y >= pageHeight) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= pageWidth) x1 = pageWidth - 1;
    if (x0 > x1) return;
    std::memset(workPage + y * pageWidth + x0, shadowColour, static_cast<std::size_t>(x1 - x0 + 1));
}

void drawPaddle(const MatchState& m, int player, int16_t v, int d, bool shadows) {
    const PaddleState& p = m.paddle[player];
    const uint8_t* sprite = sprites.paddle[player];
    const bool inside = p.x >= 0 && p.x + paddleWidth <= pageWidth;
    for (int j = 0; j < paddleHeight; ++j) {
        const int sy = p.y + j - v;
        if (sy < 0 || sy > 199) continue;
        // The shadow of a row lands d rows further down, so a row's shadow and
        // its own pixels never meet; every shadow pixel still comes before the
        // paddle pixels of the rows below it.
        if (shadows) shadowRun(p.x + d, p.x + paddleWidth - 1 + d, sy + d);
        if (inside) {
            uint8_t* row = workPage + sy * pageWidth + p.x;
            for (int i = 0; i < paddleWidth; ++i) row[i] = sprite[i * paddleHeight + j];
        } else {
            for (int i = 0; i < paddleWidth; ++i)
                plotWork(static_cast<int16_t>(p.x + i), static_cast<int16_t>(sy), sprite[i * paddleHeight + j]);
        }
    }
}

std::string decimal(int value) { return std::to_string(value); }

// The colour of a paddle: its sprite's first opaque pixel from the middle on.
uint8_t paddleColour(int player) {
    const uint8_t* sprite = sprites.paddle[player];
    for (int k = 0; k < paddleWidth * paddleHeight; ++k) {
        const int at = (paddleWidth * paddleHeight / 2 + k) % (paddleWidth * paddleHeight);
        if (sprite[at] != transparent) return sprite[at];
    }
    return 15;
}

// A paddle wholly above or below the picture: an arrow of five rows pointing
// to it from that edge, in the paddle's colour with a dark rim, at the
// paddle's middle column (kept whole on the page).
void drawPaddleArrow(const MatchState& m, int player, int16_t v) {
    const PaddleState& p = m.paddle[player];
    const bool above = p.y + paddleHeight - 1 - v < 0;
    const bool below = p.y - v > pageHeight - 1;
    if (!above && !below) return;
    int centre = p.x + paddleWidth / 2;
    if (centre < 4) centre = 4;
    if (centre > pageWidth - 5) centre = pageWidth - 5;
    const uint8_t colour = paddleColour(player);
    for (int r = 0; r < 5; ++r) {
        const int y = above ? r : pageHeight - 1 - r;
        for (int dx = -r; dx <= r; ++dx) {
            const bool rim = dx == -r || dx == r || r == 4;
            workPage[y * pageWidth + centre + dx] = rim ? 0 : colour;
        }
    }
}

// "SINÄ" in white over a dark copy, above the paddle (below it
// for a paddle near the top), or by the edge arrow of a paddle outside the
// picture; kept whole on the page.
void markYou(const MatchState& m, int player, int16_t v) {
    const std::string_view you = "SINÄ"_cp437;
    const PaddleState& p = m.paddle[player];
    const int w = textWidth(you);
    int x = p.x + paddleWidth / 2 - w / 2;
    int y = p.y - v - 11;
    if (p.y + paddleHeight - 1 - v < 0)
        y = 7;  // under the arrow at the top edge
    else if (p.y - v > pageHeight - 1)
        y = pageHeight - 7 - 9;  // over the arrow at the bottom edge
    else if (y < 0)
        y = p.y - v + paddleHeight + 3;
    if (x < 1) x = 1;
    if (x > pageWidth - w - 2) x = pageWidth - w - 2;
    if (y < 0) y = 0;
    if (y > pageHeight - 10) y = pageHeight - 10;
    drawText(static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), you, 0, Page::Work);
    drawText(static_cast<int16_t>(x), static_cast<int16_t>(y), you, 15, Page::Work);
}

}  // namespace

void makeFlickerPattern() {
    // The draws keep the generator's sequence where the game has it; our
    // generator cannot give the game's own pattern, so the entries are fixed.
    for (int k = 0; k < 51; ++k) randomBelow(menuRandom, 5);
    std::memset(flickerPattern, 0, sizeof flickerPattern);
    for (int k : {3, 4, 6, 8, 15, 17, 19, 23, 25, 27, 29, 33}) flickerPattern[k] = 1;
}

void matchScreenFollow(MatchScreen& screen, const FrameReport& report) {
    for (int k = 0; k < report.eventCount; ++k)
        if (report.events[k].kind == MatchEventKind::KickOff) screen.clockFrame = 1;
}

void composePitchView(const MatchWorld& world, MatchScreen& screen, int16_t v) {
    if (v < 0) v = 0;
    if (v > 200) v = 200;

    // Pitch rows v to v + 199: the rest of the top backdrop, then the start
    // of the bottom one.
    const std::size_t topRows = static_cast<std::size_t>(200 - v);
    std::memcpy(workPage, backdropTop + static_cast<std::size_t>(v) * pageWidth, topRows * pageWidth);
    std::memcpy(workPage + topRows * pageWidth, backdropBottom, static_cast<std::size_t>(v) * pageWidth);

    const Options& options = world.setup.options;
    const bool shadows = options.showShadows != 0;
    const BallState& ball = world.state.ball;
    const int level = levelOf(ball.heightLevel);

    drawPaddle(world.state, 1, v, paddleShadowDrop[level], shadows);
    drawPaddle(world.state, 2, v, paddleShadowDrop[level], shadows);
    for (int p = 1; p <= 2; ++p)
        if (extras.arrows || screen.arrow[p]) drawPaddleArrow(world.state, p, v);
    if (screen.youFrames > 0) {
        --screen.youFrames;
        if (screen.youPlayer == 1 || screen.youPlayer == 2) markYou(world.state, screen.youPlayer, v);
    }

    const int w = ball.width <= 10 ? ball.width : 10;
    const int h = ball.height <= 10 ? ball.height : 10;
    const uint8_t* sprite = sprites.ball[level];
    const int side = 4 + level;  // the sprite is kept column by column
    const int top = ball.y - v;

    if (shadows) {
        const int drop = ballShadowDrop[level];
        for (int j = 0; j < h; ++j) {
            const unsigned sy = static_cast<unsigned>(top + j + drop);
            if (sy >= static_cast<unsigned>(pageHeight)) continue;
            for (int i = 0; i < w; ++i) {
                if (sprite[i * side + j] == transparent) continue;
                const unsigned sx = static_cast<unsigned>(ball.x + i + drop);
                if (sx < static_cast<unsigned>(pageWidth)) workPage[sy * pageWidth + sx] = shadowColour;
            }
        }
    }

    // The ball's own colours are never shown: only its shape counts.
    const bool moving = ball.vx != 0 || ball.vy != 0;
    const bool inside = ball.x >= 0 && ball.x + w <= pageWidth && top >= 0 && top + h <= pageHeight;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (sprite[i * side + j] == transparent) continue;
            uint8_t colour = ballColour;
            if (moving) {
                uint8_t& position = screen.flickerPosition;
                ++position;
                if (position >= 51) position = 0;
                colour = flickerPattern[position] == 1 ? flickerColour : ballColour;
            }
            if (inside)
                workPage[(top + j) * pageWidth + ball.x + i] = colour;
            else
                plotWork(static_cast<int16_t>(ball.x + i), static_cast<int16_t>(top + j), colour);
        }
    }
}

void drawMatchFrame(const MatchWorld& world, MatchScreen& screen) {
    const MatchState& match = world.state;
    const Options& options = world.setup.options;
    std::string clock = decimal(match.minutes) + ":";
    if (match.seconds < 10) clock += "0";
    clock += decimal(match.seconds);

    int viewOffset = match.ball.y - 98;
    if (viewOffset < 0) viewOffset = 0;
    if (viewOffset > 199) viewOffset = 199;
    screen.viewOffset = static_cast<int16_t>(viewOffset);

    composePitchView(world, screen, screen.viewOffset);

    drawText(291, 2, clock, 0, Page::Work);
    drawText(290, 1, clock, 15, Page::Work);

    if (match.goalScored) {
        drawText(2, 2, "MAALI!!"_cp437, 0, Page::Work);
        drawText(1, 1, "MAALI!!"_cp437, 15, Page::Work);
    }
    // After a goal the referee shows the goal picture until the kick-off.
    const int referee = match.goalScored ? 4 : match.refereeState;

    const std::string score1 = decimal(match.score[1]);
    const std::string score2 = decimal(match.score[2]);

    if (options.showPaddles) {
        // The pictures are opaque: every pixel is copied, 255 included.
        for (int player = 1; player <= 2; ++player) {
            uint8_t* const corner = workPage + (player == 1 ? 180 : 190) * pageWidth + 2;
            const uint8_t* column = sprites.paddle[player];
            for (int x = 0; x < paddleWidth; ++x, column += paddleHeight)
                for (int y = 0; y < paddleHeight; ++y) corner[y * pageWidth + x] = column[y];
        }
    }

    if (options.showClock) {
        const int frame = screen.clockFrame;
        for (int y = 0; y < 11; ++y) {
            uint8_t* row = workPage + y * pageWidth + 275;
            for (int x = 0; x < 9; ++x) {
                const uint8_t p = glyphBank[clockOffset(frame, x, y)];
                if (p != transparent) row[x] = p;
            }
        }
    }

    if (options.showReferee && referee >= 2 && referee <= 4) {
        // Each opaque pixel puts a dark pixel right of it, which the next
        // opaque pixel of the row covers again: a dark edge after each run,
        // at most up to column 319, the last of the page.
        const int frame = referee;
        for (int y = 0; y < 33; ++y) {
            uint8_t* row = workPage + (160 + y) * pageWidth + 292;
            for (int x = 0; x < 27; ++x) {
                const uint8_t p = spriteBank[refereeOffset(frame, x, y)];
                if (p != transparent) {
                    row[x] = p;
                    row[x + 1] = 0;
                }
            }
        }
    }

    screen.clockFrame = screen.clockFrame >= 8 ? 1 : static_cast<uint8_t>(screen.clockFrame + 1);

    const int16_t s = options.showPaddles ? 37 : 3;
    drawText(s, 181, score1, 0, Page::Work);
    drawText(static_cast<int16_t>(s - 1), 180, score1, 15, Page::Work);
    drawText(s, 191, score2, 0, Page::Work);
    drawText(static_cast<int16_t>(s - 1), 190, score2, 15, Page::Work);
}

// Whole sessions through "ALOITA PELI": the shop and the arena selection
// passed with Enter, a match left through the pause menu, and a full match
// run to its end with both players steering, followed by the final score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/rounding.h"
#include "e2e_support.h"

namespace {

using e2e::Rect;
using e2e::Script;
using e2e::Shot;
using e2e::darkerPalette;

// Virtual times of the way into a match with single presses: the logo and
// the two greeting boxes, "ALOITA PELI", Enter at rest for each player in
// the shop, Enter on the arena selection.
constexpr uint64_t menuEnterAt = 1700;
constexpr uint64_t shopPlayer1EnterAt = menuEnterAt + 1400;
constexpr uint64_t shopPlayer2EnterAt = shopPlayer1EnterAt + 600;
constexpr uint64_t arenaEnterAt = shopPlayer2EnterAt + 900;
// The match is running well before this.
constexpr uint64_t matchRunningAt = arenaEnterAt + 1000;

Script toMatch() {
    Script s;
    s.press(500, "ENTER").press(1000, "SPACE");
    s.shot(menuEnterAt + 200, "menu_chosen.png");
    s.press(menuEnterAt, "ENTER");
    s.shot(menuEnterAt + 650, "fade_to_shop.png");
    s.shot(shopPlayer1EnterAt - 20, "shop1.png");
    s.press(shopPlayer1EnterAt, "ENTER");
    s.shot(shopPlayer2EnterAt - 20, "shop2.png");
    s.press(shopPlayer2EnterAt, "ENTER");
    s.shot(shopPlayer2EnterAt + 150, "fade_to_arena.png");
    s.shot(arenaEnterAt - 20, "arena.png");
    s.press(arenaEnterAt, "ENTER");
    s.shot(arenaEnterAt + 150, "fade_to_match.png");
    return s;
}

// The match clock as it reads at (290, 1), "m:ss"; -1 when none is there.
int readClock(const Shot& shot) {
    for (int m = 5; m >= 0; --m)
        for (int sec = 59; sec >= 0; --sec) {
            std::string text = std::to_string(m) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
            if (e2e::shadowedTextAt(shot, 290, 1, text, 15)) return m * 60 + sec;
        }
    return -1;
}

struct Scores {
    int player1 = -1, player2 = -1;
};

// The two scores beside the paddle pictures.
Scores readScores(const Shot& shot) {
    return {e2e::readNumberAt(shot, 36, 180, 15), e2e::readNumberAt(shot, 36, 190, 15)};
}

// The way in: a fade after the menu, the shop for player 1 and for player 2,
// a fade, the arena selection, a fade.
void expectWayIn(const e2e::GameRun& run) {
    Shot chosen = run.shot("menu_chosen.png");
    Shot toShop = run.shot("fade_to_shop.png");
    ASSERT_TRUE(chosen.ok);
    ASSERT_TRUE(toShop.ok);
    EXPECT_EQ(toShop.pixels, chosen.pixels) << "the main menu fades out";
    EXPECT_TRUE(darkerPalette(toShop, chosen));
    Shot shop1 = run.shot("shop1.png");
    ASSERT_TRUE(shop1.ok);
    EXPECT_TRUE(e2e::shadowedTextAt(shop1, 1, 1, "LAUTA 1/16", 47));
    EXPECT_TRUE(e2e::shadowedTextAt(shop1, 265, 1, "PELAAJA1", 47));
    Shot shop2 = run.shot("shop2.png");
    ASSERT_TRUE(shop2.ok);
    EXPECT_TRUE(e2e::shadowedTextAt(shop2, 1, 1, "LAUTA 1/16", 47));
    EXPECT_TRUE(e2e::shadowedTextAt(shop2, 265, 1, "PELAAJA2", 47));
    Shot toArena = run.shot("fade_to_arena.png");
    ASSERT_TRUE(toArena.ok);
    EXPECT_TRUE(darkerPalette(toArena, shop2)) << "the shop fades out";
    Shot arena = run.shot("arena.png");
    ASSERT_TRUE(arena.ok);
    EXPECT_TRUE(e2e::shadowedTextAt(arena, 1, 1, "KENTTÄ 1/4"_cp437, 15));
    Shot toMatch = run.shot("fade_to_match.png");
    ASSERT_TRUE(toMatch.ok);
    EXPECT_TRUE(darkerPalette(toMatch, arena)) << "the arena selection fades out";
}

// The paddle of LAUTA<n>.BOO drawn opaque with its top-left at (x, y).
int paddleMismatches(const Shot& shot, int x, int y, int paddle) {
    std::vector<uint8_t> boo = e2e::readDataBytes("LAUTA" + std::to_string(paddle) + ".BOO");
    if (boo.size() < 242) return -1;
    int bad = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 30; ++c) bad += shot.at(x + c, y + r) != boo[2 + 30 * r + c];
    return bad;
}

// The main menu with its bar on the first item.
void expectMainMenuOnFirstItem(const Shot& shot) {
    ASSERT_TRUE(shot.ok);
    EXPECT_EQ(e2e::panelRingMismatches(shot, 100, 70, 250, 121), 0);
    EXPECT_TRUE(e2e::textAt(shot, 105, 72, "ALOITA PELI", 248));
    EXPECT_GT(e2e::countColourRange(shot, Rect{101, 71, 249, 80}, 212, 214), 149 * 10 / 2);
    EXPECT_EQ(e2e::countColourRange(shot, Rect{101, 81, 249, 120}, 211, 216), 0);
}

// ---------------------------------------------------------------------------

TEST(Match, LeftThroughThePauseMenu) {
    Script s = toMatch();
    const uint64_t t = matchRunningAt;
    s.shot(t, "match_a.png");
    s.shot(t + 2000, "match_b.png");
    s.press(t + 2100, "ESC");
    s.shot(t + 2300, "paused.png");
    // "TAKAISIN PELIIN" first: the match goes on.
    s.press(t + 2400, "ENTER");
    s.shot(t + 3200, "resumed.png");
    s.press(t + 3300, "ESC");
    s.press(t + 3500, "DOWN");
    s.shot(t + 3650, "leaving.png");
    s.press(t + 3700, "ENTER");
    s.shot(t + 4300, "fading.png");
    s.shot(t + 5500, "menu.png");
    s.quit(t + 5600);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    expectWayIn(run);

    Shot a = run.shot("match_a.png");
    Shot b = run.shot("match_b.png");
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    const int clockA = readClock(a), clockB = readClock(b);
    ASSERT_GT(clockA, 0) << "the clock reads m:ss at (290, 1)";
    EXPECT_LE(clockA, 5 * 60);
    EXPECT_GE(clockA, 5 * 60 - 3);
    EXPECT_NEAR(clockA - clockB, 2, 1) << "two seconds of the match";
    EXPECT_EQ(readScores(a).player1, 0);
    EXPECT_EQ(readScores(a).player2, 0);
    // The players' paddle pictures at (2, 180) and (2, 190).
    EXPECT_EQ(paddleMismatches(a, 2, 180, 1), 0);
    EXPECT_EQ(paddleMismatches(a, 2, 190, 1), 0);

    Shot paused = run.shot("paused.png");
    ASSERT_TRUE(paused.ok);
    EXPECT_EQ(e2e::panelRingMismatches(paused, 100, 80, 250, 101), 0);
    EXPECT_TRUE(e2e::textAt(paused, 105, 82, "TAKAISIN PELIIN", 248));
    EXPECT_TRUE(e2e::textAt(paused, 105, 92, "POIS PELISTÄ"_cp437, 248));
    EXPECT_GT(e2e::countColourRange(paused, Rect{101, 81, 249, 90}, 212, 214), 0);

    Shot resumed = run.shot("resumed.png");
    ASSERT_TRUE(resumed.ok);
    EXPECT_GT(readClock(resumed), 0) << "a match frame again";
    EXPECT_EQ(e2e::countColour(resumed, Rect{100, 80, 250, 101}, 12) < 150 * 22 / 2, true)
        << "the next frames cover the pause menu";

    Shot leaving = run.shot("leaving.png");
    ASSERT_TRUE(leaving.ok);
    EXPECT_GT(e2e::countColourRange(leaving, Rect{101, 91, 249, 100}, 212, 214), 0) << "bar on POIS PELISTÄ";

    Shot fading = run.shot("fading.png");
    ASSERT_TRUE(fading.ok);
    EXPECT_TRUE(darkerPalette(fading, leaving)) << "fading out";

    // Back in the main menu, without the final score.
    expectMainMenuOnFirstItem(run.shot("menu.png"));
}

// A fresh Esc in the pause menu answers "TAKAISIN PELIIN": the match goes
// on. The Esc that opened the menu, still held, does not close it.
TEST(Match, EscInThePauseMenuGoesBackToTheMatch) {
    Script s = toMatch();
    const uint64_t t = matchRunningAt;
    s.press(t, "ESC", 700);
    s.shot(t + 600, "paused.png");
    s.press(t + 900, "ESC");
    s.shot(t + 1900, "resumed.png");
    s.shot(t + 3900, "later.png");
    s.quit(t + 4000);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    const Shot paused = run.shot("paused.png");
    ASSERT_TRUE(paused.ok);
    EXPECT_TRUE(e2e::textAt(paused, 105, 82, "TAKAISIN PELIIN", 248)) << "still paused";
    const Shot resumed = run.shot("resumed.png"), later = run.shot("later.png");
    ASSERT_TRUE(resumed.ok && later.ok);
    EXPECT_GT(readClock(resumed), 0) << "a match frame again";
    EXPECT_NEAR(readClock(resumed) - readClock(later), 2, 1) << "the clock runs";
}

// The picture follows the ball, so a paddle is often outside it (here, just
// after the kick-off, player 2's below). With --arrows such a paddle gets an
// arrow at its edge: the same picture but for a small triangle with a dark
// tip on the edge row.
TEST(Match, ArrowsShowWhereThePaddlesOutsideThePictureAre) {
    Script s = toMatch();
    s.shot(matchRunningAt - 400, "kickoff.png");
    s.quit(matchRunningAt - 300);
    e2e::GameRun plain = e2e::runScript(s);
    e2e::RunOptions options;
    options.extraArgs = {"--arrows"};
    e2e::GameRun arrows = e2e::runScript(s, options);
    ASSERT_TRUE(plain.exitedNormally && arrows.exitedNormally) << plain.describe() << arrows.describe();
    const Shot a = plain.shot("kickoff.png"), b = arrows.shot("kickoff.png");
    ASSERT_TRUE(a.ok && b.ok);
    int top = 0, bottom = 0, elsewhere = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (a.pixels[y * 320 + x] == b.pixels[y * 320 + x]) continue;
            (y < 5 ? top : y >= 195 ? bottom : elsewhere) += 1;
        }
    EXPECT_EQ(elsewhere, 0);
    EXPECT_GT(top + bottom, 0) << "at least one arrow";
    for (int band : {top, bottom}) EXPECT_TRUE(band == 0 || (band > 10 && band <= 25)) << band;
    // The tips: one dark pixel on the edge row, where the plain picture has
    // something else.
    int tips = 0;
    for (int y : {0, 199})
        for (int x = 0; x < 320; ++x)
            tips += b.pixels[y * 320 + x] == 0 && a.pixels[y * 320 + x] != 0;
    EXPECT_EQ(tips, (top > 0) + (bottom > 0));
}

// The score line of the final-score screen, "a   -   b" centred on column
// 159 at row 95; {-1, -1} when none is there.
Scores readFinalScore(const Shot& shot) {
    for (int a = 0; a <= 40; ++a)
        for (int b = 0; b <= 40; ++b) {
            std::string line = std::to_string(a) + "   -   " + std::to_string(b);
            int w = e2e::measuredWidth(line);
            int x = 159 - roundHalfEven(w / 2.0);
            if (e2e::shadowedTextAt(shot, x, 95, line, 15)) return {a, b};
        }
    return {};
}


// Both players steer through the whole match: in the first half player 2
// attacks (W, A, S, D, Tab held) while player 1 sweeps the top wall (arrows),
// in the second half the other way round (P held).
void playBothHalves(Script& s, uint64_t start, uint64_t end) {
    const uint64_t half = start + (end - start) / 2;
    s.down(start, "TAB").up(half - 1, "TAB");
    sweepEndWall(s, start, half - 1, "UP", "LEFT", "RIGHT");
    attack(s, start + 2000, half, {"S", "W", "A", "D"});
    s.down(half, "P").up(end, "P");
    sweepEndWall(s, half, end, "S", "A", "D");
    attack(s, half + 2000, end, {"UP", "DOWN", "LEFT", "RIGHT"});
}

// A whole match, started at two times of day (the second one runs over
// midnight: the match clock follows the second of the time of day).
class FullMatch : public ::testing::TestWithParam<const char*> {};

TEST_P(FullMatch, RunsToTimeUpThenShowsTheFinalScore) {
    Script s = toMatch();
    const uint64_t start = matchRunningAt;
    // Five minutes of match clock; shots on the way to see the score move.
    const uint64_t end = start + 5 * 60 * 1000;
    playBothHalves(s, start, end - 5000);
    std::vector<std::string> during;
    for (uint64_t t = start + 30000; t < end - 3000; t += 30000) {
        during.push_back("during" + std::to_string(t) + ".png");
        s.shot(t, during.back());
    }
    for (uint64_t t = end - 3000; t <= end + 3000; t += 250) s.shot(t, "end" + std::to_string(t) + ".png");
    const uint64_t finalShot = end + 5000;
    s.shot(finalShot, "final.png");
    s.shot(finalShot + 3000, "final_later.png");
    s.press(finalShot + 3100, "ENTER");
    s.shot(finalShot + 3200, "final_fading.png");
    s.shot(finalShot + 4500, "menu.png");
    s.quit(finalShot + 4600);
    e2e::RunOptions options;
    options.clock = GetParam();
    options.timeoutSeconds = 300;
    e2e::GameRun run = e2e::runScript(s, options);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(run.exitCode, 0);
    expectWayIn(run);

    // The clock runs down and the score changes during the match.
    int lastClock = 5 * 60 + 1;
    Scores lastScores{0, 0};
    int scoreChanges = 0;
    for (const std::string& name : during) {
        Shot shot = run.shot(name);
        ASSERT_TRUE(shot.ok) << name;
        int clock = readClock(shot);
        ASSERT_GE(clock, 0) << name << ": a match frame";
        EXPECT_LT(clock, lastClock) << name;
        lastClock = clock;
        Scores scores = readScores(shot);
        ASSERT_GE(scores.player1, 0) << name;
        ASSERT_GE(scores.player2, 0) << name;
        EXPECT_GE(scores.player1, lastScores.player1) << name;
        EXPECT_GE(scores.player2, lastScores.player2) << name;
        scoreChanges += scores.player1 != lastScores.player1 || scores.player2 != lastScores.player2;
        lastScores = scores;
    }
    EXPECT_GT(scoreChanges, 0) << "goals were scored";
    EXPECT_GT(lastScores.player2, 0) << "player 2 carried the ball into the top goal";

    // The last match frame reads 0:00; the scores it shows are the final ones.
    Scores atZero{-1, -1};
    bool sawZero = false;
    for (uint64_t t = end - 3000; t <= end + 3000; t += 250) {
        Shot shot = run.shot("end" + std::to_string(t) + ".png");
        ASSERT_TRUE(shot.ok);
        if (readClock(shot) == 0) {
            sawZero = true;
            atZero = readScores(shot);
        }
    }
    EXPECT_TRUE(sawZero) << "the match clock reached 0:00";

    // The final score on the shop picture.
    Shot final = run.shot("final.png");
    ASSERT_TRUE(final.ok);
    const Shot shop = e2e::pictureAsShown("KAUPPA.PCX");
    EXPECT_EQ(final.rgb, shop.rgb);
    Scores result = readFinalScore(final);
    EXPECT_GE(result.player1, 0) << "the score line stands centred on column 159";
    EXPECT_EQ(result.player1, atZero.player1);
    EXPECT_EQ(result.player2, atZero.player2);
    EXPECT_TRUE(e2e::shadowedTextAt(final, 56, 65, "PELAAJA1", 15));
    EXPECT_TRUE(e2e::shadowedTextAt(final, 216, 65, "PELAAJA2", 15));
    EXPECT_EQ(paddleMismatches(final, 65, 95, 1), 0);
    EXPECT_EQ(paddleMismatches(final, 225, 95, 1), 0);
    // Nothing else drawn: the rest is the picture.
    EXPECT_EQ(e2e::countDifferent(final, shop, Rect{0, 110, 319, 199}), 0);
    EXPECT_EQ(e2e::countDifferent(final, shop, Rect{0, 0, 319, 60}), 0);

    // It waits for a confirm key, then fades out to the main menu.
    Shot later = run.shot("final_later.png");
    ASSERT_TRUE(later.ok);
    EXPECT_EQ(later.pixels, final.pixels);
    Shot fading = run.shot("final_fading.png");
    ASSERT_TRUE(fading.ok);
    EXPECT_EQ(fading.pixels, final.pixels);
    EXPECT_TRUE(darkerPalette(fading, final));
    expectMainMenuOnFirstItem(run.shot("menu.png"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, FullMatch, ::testing::Values("12:00:00", "23:59:30"),
                         [](const auto& info) { return info.index == 0 ? "Noon" : "OverMidnight"; });

}  // namespace

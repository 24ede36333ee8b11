// The screens around a match, played from the main menu: the paddle shop for
// both players, the arena selection and the match they lead to; the options
// menus with each toggle and its effect in the next match; name entry and the
// names in the shop and on the final score.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"
#include "e2e_support.h"

namespace {

using e2e::Rect;
using e2e::Script;
using e2e::Shot;
using e2e::menuReadyAt;
using e2e::toMainMenu;

// A press short enough to count once on every screen here.
Script& tap(Script& s, uint64_t ms, std::string_view key) { return s.press(ms, key, 50); }

const Shot& shopPicture() {
    static const Shot picture = e2e::pictureAsShown("kauppa.pcx");
    return picture;
}

// The stat bar block: 10 x 13 pixels, 255 transparent.
uint8_t blockPixel(int c, int r) {
    static const std::vector<uint8_t> file = e2e::readDataBytes("PALIKKA.BOO");
    return file.size() >= 132 ? file[2 + 10 * r + c] : 0;
}

// A paddle sprite file's pixel (x, y).
uint8_t paddleFilePixel(int paddle, int x, int y) {
    std::vector<uint8_t> file = e2e::readDataBytes("LAUTA" + std::to_string(paddle) + ".BOO");
    return file.size() >= 242 ? file[2 + 30 * y + x] : 0;
}

// Columns 0 to 120 of the rows of a bar: value blocks at columns 11k to
// 11k + 9, the background everywhere else.
int statBarMismatches(const Shot& shot, int value, int top) {
    int bad = 0;
    for (int y = top - 1; y <= top + 13; ++y)
        for (int x = 0; x <= 120; ++x) {
            const int k = x / 11, c = x % 11;
            uint8_t expected = shopPicture().at(x, y);
            if (k >= 1 && k <= value && c <= 9 && y >= top && y <= top + 12 && blockPixel(c, y - top) != 255)
                expected = blockPixel(c, y - top);
            bad += shot.at(x, y) != expected;
        }
    return bad;
}

struct ArenaRow {
    const char* name;
    int x;
    int stats[4];
    const char* topPicture;
    const char* bottomPicture;
};
const ArenaRow arenas[5] = {
    {},
    {"JALKAPALLOSTADION", 120, {4, 4, 2, 6}, "btausta1.pcx", "btausta2.pcx"},
    {"JÄÄHALLI", 135, {8, 6, 5, 3}, "itausta1.pcx", "itausta2.pcx"},
    {"SISÄHALLI", 134, {2, 7, 8, 7}, "stausta1.pcx", "stausta2.pcx"},
    {"METSÄAUKEA", 130, {3, 2, 1, 4}, "htausta1.pcx", "htausta2.pcx"},
};

std::string cp(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) out += static_cast<char>(cp437::fromCodePoint(cp437::decodeUtf8(utf8.data(), utf8.size(), i)));
    return out;
}

// w / 2 with an exact half rounded to the even neighbour.
int halfToEven(int w) {
    const int n = w / 2;
    return w % 2 == 1 && n % 2 == 1 ? n + 1 : n;
}

// The arena selection's still picture for an arena (the preview area aside).
void expectArenaScreen(const Shot& shot, int arena) {
    ASSERT_TRUE(shot.ok);
    const ArenaRow& a = arenas[arena];
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 1, 1, cp("KENTTÄ " + std::to_string(arena) + "/4"), 15));
    EXPECT_TRUE(e2e::textWithShadowAt(shot, 120, 1, "BRUMMELIKASTO", 47, 0, 0, 1));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, a.x, 20, cp(a.name), 15)) << a.name << " at x " << a.x;
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 65, "LIUKKAUS", 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 95, "PALLON VIERIMINEN", 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 125, "SEINIEN KIMMOISUUS", 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 155, "LAUKAUKSEN ONNISTUMINEN", 15));
    EXPECT_TRUE(e2e::textAt(shot, 1, 190, "VAIHDA KENTTÄÄ NUOLINÄPPÄIMILLÄ VASEN-OIKEA"_cp437, 15));
    const int tops[4] = {77, 107, 137, 167};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(statBarMismatches(shot, a.stats[k], tops[k]), 0) << "bar " << k + 1;
}

struct PaddleRow {
    const char* name;
    const char* line1;
    const char* line2;
    int stats[4];
};
const PaddleRow paddles[4] = {
    {},
    {"PERUSMAILA", "KÄTEVÄ PERUSMAILA, KAIKILLA OSA-ALUEILLA", "KOHTALAINEN. HIENO MAALAUS.", {5, 4, 4, 4}},
    {"SININEN KOSTAJA", "TÄMÄ KIIHTYY NOLLASTA SATAAN NOPEAMMIN", "KUIN FORMULAT... MAINIO KIKKAILUMAILA!", {5, 3, 8, 2}},
    {"SUOMI-MAILA", "AH, ISÄNMAALLISEN PELAAJAN UNELMA: AIDOT", "SUOMIVÄRIT! TOSIN HIDAS KUIN MIKÄ...", {3, 3, 5, 7}},
};

void expectShopHeading(const Shot& shot, int paddle, std::string_view playerName) {
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 1, 1, "LAUTA " + std::to_string(paddle) + "/16", 47));
    EXPECT_TRUE(e2e::textWithShadowAt(shot, 120, 1, "BRUMMELIKASTO", 47, 0, 0, 1));
    if (!playerName.empty()) {
        EXPECT_TRUE(e2e::shadowedTextAt(shot, 265, 1, playerName, 47)) << playerName;
    }
}

// The shop's still picture for a paddle on offer (the preview area aside).
void expectShopScreen(const Shot& shot, int paddle, std::string_view playerName) {
    ASSERT_TRUE(shot.ok);
    expectShopHeading(shot, paddle, playerName);
    const PaddleRow& p = paddles[paddle];
    const std::string name = cp(p.name);
    const int w = e2e::measuredWidth(name);
    const int x = 159 - halfToEven(w);
    EXPECT_TRUE(e2e::shadowedTextAt(shot, x, 15, name, 15)) << p.name << " at x " << x;
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 60, 179, cp(p.line1), 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 60, 189, cp(p.line2), 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 55, "NOPEUS", 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 85, "KULJETUSNOPEUS", 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 115, "KIIHTYVYYS", 15));
    EXPECT_TRUE(e2e::shadowedTextAt(shot, 10, 145, "LAUKAUKSEN NOPEUS", 15));
    const int tops[4] = {67, 97, 127, 157};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(statBarMismatches(shot, p.stats[k], tops[k]), 0) << "bar " << k + 1;
}

// The match window shows pitch rows v to v + 199 of the arena's two
// pictures; the arena and v whose pitch matches most pixels of a grid over
// rows 12 to 170 and columns 40 to 260 (clear of the texts and pictures of
// the match).
struct PitchMatch {
    int arena = 0;
    int view = 0;
    double share = 0;
};

// The two pictures of an arena's pitch, as the screen shows them.
const Shot& pitchPicture(int arena, int half) {
    static const std::vector<Shot> pictures = [] {
        std::vector<Shot> all;
        for (int a = 1; a <= 4; ++a) {
            all.push_back(e2e::pictureAsShown(arenas[a].topPicture));
            all.push_back(e2e::pictureAsShown(arenas[a].bottomPicture));
        }
        return all;
    }();
    return pictures[static_cast<std::size_t>(2 * (arena - 1) + half)];
}

uint8_t pitchPixel(int arena, int x, int pitchRow) {
    return pitchRow < 200 ? pitchPicture(arena, 0).at(x, pitchRow) : pitchPicture(arena, 1).at(x, pitchRow - 200);
}

// Every arena, or only the one given.
PitchMatch matchPitch(const Shot& shot, int onlyArena = 0) {
    PitchMatch best;
    for (int a = 1; a <= 4; ++a) {
        if (onlyArena != 0 && a != onlyArena) continue;
        if (!pitchPicture(a, 0).ok || !pitchPicture(a, 1).ok) continue;
        for (int v = 0; v <= 200; ++v) {
            int same = 0, all = 0;
            for (int r = 12; r <= 170; r += 3)
                for (int x = 40; x <= 260; x += 3) {
                    same += shot.at(x, r) == pitchPixel(a, x, v + r);
                    ++all;
                }
            const double share = double(same) / all;
            if (share > best.share) best = {a, v, share};
        }
    }
    return best;
}

// The whole 30 x 8 paddle sprite stands at (x, y) of the screen.
bool paddleAt(const Shot& shot, int paddle, int x, int y) {
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 30; ++i)
            if (shot.at(x + i, y + j) != paddleFilePixel(paddle, i, j)) return false;
    return true;
}

// Screen rows (-7 to 199) at which the paddle sprite stands between columns
// 18 and 302 (the pitch; the pictures in the corner lie left of it), with at
// least four of its rows on the screen and all of those matching.
std::vector<int> paddleRows(const Shot& shot, int paddle) {
    uint8_t sprite[8][30];
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 30; ++i) sprite[j][i] = paddleFilePixel(paddle, i, j);
    std::vector<int> rows;
    for (int y = -4; y <= 196; ++y)
        for (int x = 18; x + 30 <= 303; ++x) {
            bool all = true;
            for (int j = 0; j < 8 && all; ++j) {
                if (y + j < 0 || y + j >= 200) continue;
                for (int i = 0; i < 30 && all; ++i) all = shot.at(x + i, y + j) == sprite[j][i];
            }
            if (all) rows.push_back(y);
        }
    return rows;
}

// ---------------------------------------------------------------------------

TEST(PlaySequence, BothShopTurnsTheArenaSelectionAndTheMatch) {
    Script s = toMainMenu();
    tap(s, menuReadyAt, "ENTER");  // "ALOITA PELI"
    // Player 1's shop: the opening cycle, then at rest on paddle 1.
    s.shot(2900, "shop1.png");
    tap(s, 3000, "LEFT");  // nothing below paddle 1
    s.shot(3300, "shop1_left.png");
    tap(s, 3500, "RIGHT");
    s.shot(3560, "shop_shrinking.png");
    s.shot(3900, "shop2.png");
    tap(s, 4100, "RIGHT");
    tap(s, 4500, "LEFT");
    s.shot(4900, "shop2_back.png");
    tap(s, 5100, "ENTER");
    s.shot(5160, "shop_change.png");
    s.shot(5500, "shop_p2.png");
    tap(s, 5700, "RIGHT");
    tap(s, 6000, "RIGHT");
    s.shot(6300, "shop_p2_3.png");
    tap(s, 6400, "ENTER");
    // The arena selection, on arena 1.
    s.shot(7100, "arena1.png");
    tap(s, 7200, "LEFT");  // nothing below arena 1
    s.shot(7500, "arena1_left.png");
    tap(s, 7700, "RIGHT");
    s.shot(7760, "arena_fading.png");
    s.shot(8200, "arena2.png");
    // Right again, and Enter while the old name is still fading.
    s.press(8400, "RIGHT", 30);
    s.down(8440, "ENTER");
    s.shot(8450, "arena_left_on_2.png");
    s.up(8500, "ENTER");
    s.shot(10500, "match.png");
    s.quit(10600);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    ASSERT_EQ(run.exitCode, 0) << run.describe();

    {
        SCOPED_TRACE("player 1 on paddle 1");
        expectShopScreen(run.shot("shop1.png"), 1, "PELAAJA1");
        Shot left = run.shot("shop1_left.png");
        expectShopScreen(left, 1, "PELAAJA1");
    }
    {
        SCOPED_TRACE("shrinking: the old paddle's texts stay until the switch");
        expectShopScreen(run.shot("shop_shrinking.png"), 1, "PELAAJA1");
    }
    {
        SCOPED_TRACE("player 1 on paddle 2");
        expectShopScreen(run.shot("shop2.png"), 2, "PELAAJA1");
        expectShopScreen(run.shot("shop2_back.png"), 2, "PELAAJA1");
    }
    {
        SCOPED_TRACE("the change of player: only the heading");
        Shot change = run.shot("shop_change.png");
        ASSERT_TRUE(change.ok);
        expectShopHeading(change, 1, "PELAAJA2");
        EXPECT_EQ(e2e::countDifferent(change, shopPicture(), Rect{0, 12, 125, 199}), 0);
        EXPECT_EQ(e2e::countDifferent(change, shopPicture(), Rect{195, 12, 319, 199}), 0);
    }
    {
        SCOPED_TRACE("player 2 starts again on paddle 1");
        expectShopScreen(run.shot("shop_p2.png"), 1, "PELAAJA2");
        expectShopScreen(run.shot("shop_p2_3.png"), 3, "PELAAJA2");
    }
    {
        SCOPED_TRACE("arena 1");
        expectArenaScreen(run.shot("arena1.png"), 1);
        expectArenaScreen(run.shot("arena1_left.png"), 1);
    }
    {
        SCOPED_TRACE("arena 1's name fading");
        Shot fading = run.shot("arena_fading.png");
        ASSERT_TRUE(fading.ok);
        bool faded = false;
        for (int colour : {13, 12, 11, 9, 7, 6, 5, 3})
            faded = faded || e2e::textAt(fading, 120, 20, cp(arenas[1].name), static_cast<uint8_t>(colour));
        EXPECT_TRUE(faded);
        EXPECT_TRUE(e2e::shadowedTextAt(fading, 1, 1, cp("KENTTÄ 1/4"), 15));
    }
    expectArenaScreen(run.shot("arena2.png"), 2);
    {
        SCOPED_TRACE("left while arena 2 was still shown");
        Shot leaving = run.shot("arena_left_on_2.png");
        ASSERT_TRUE(leaving.ok);
        EXPECT_TRUE(e2e::shadowedTextAt(leaving, 1, 1, cp("KENTTÄ 2/4"), 15));
    }
    {
        SCOPED_TRACE("the match on arena 2 with paddles 2 and 3");
        Shot match = run.shot("match.png");
        ASSERT_TRUE(match.ok);
        PitchMatch pitch = matchPitch(match);
        EXPECT_EQ(pitch.arena, 2) << "share " << pitch.share;
        EXPECT_GT(pitch.share, 0.9);
        // The paddle pictures in the corner.
        EXPECT_TRUE(paddleAt(match, 2, 2, 180));
        EXPECT_TRUE(paddleAt(match, 3, 2, 190));
    }
}


// Beside the arrows and Enter, each player browses with the own left and
// right keys and takes the paddle with the own catch key, on the own turn
// only; the keys as they start and as chosen in the settings file.
TEST(PlaySequence, EachPlayerChoosesWithTheOwnKeysOnTheOwnTurn) {
    struct Case {
        const char* what;
        const char* settings;  // empty: the keys as they start
        const char *take1, *left2, *right2, *take2;
    };
    const Case cases[] = {
        {"the keys as they start", "", "P", "A", "D", "TAB"},
        {"chosen keys", "[keys.player1]\ncatch = \"M\"\n[keys.player2]\nleft = \"J\"\nright = \"L\"\ncatch = \"SPACE\"\n",
         "M", "J", "L", "SPACE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s = toMainMenu();
        tap(s, menuReadyAt, "ENTER");
        // Player 2's keys on player 1's turn do nothing.
        tap(s, 3000, c.right2);
        tap(s, 3300, c.take2);
        s.shot(3600, "p1_untouched.png");
        tap(s, 3700, "RIGHT");
        tap(s, 4300, c.take1);
        s.shot(4900, "p2.png");
        // Player 1's key on player 2's turn does nothing.
        tap(s, 5000, c.take1);
        tap(s, 5300, c.right2);
        tap(s, 5600, c.right2);
        tap(s, 5900, c.left2);
        s.shot(6250, "p2_on_2.png");
        tap(s, 6300, c.take2);
        s.shot(7100, "arena.png");
        tap(s, 7200, "ENTER");
        s.shot(10500, "match.png");
        s.quit(10600);
        e2e::RunOptions options;
        const std::string folder = e2e::makeTempDir();
        if (*c.settings != 0) {
            ASSERT_TRUE(e2e::writeTextFile(folder + "/settings.toml", c.settings));
            options.extraArgs = {"--config", folder + "/settings.toml"};
        }
        e2e::GameRun run = e2e::runScript(s, options);
        std::filesystem::remove_all(folder);
        ASSERT_EQ(run.exitCode, 0) << run.describe();
        expectShopScreen(run.shot("p1_untouched.png"), 1, "PELAAJA1");
        expectShopScreen(run.shot("p2.png"), 1, "PELAAJA2");
        expectShopScreen(run.shot("p2_on_2.png"), 2, "PELAAJA2");
        expectArenaScreen(run.shot("arena.png"), 1);
        const Shot match = run.shot("match.png");
        ASSERT_TRUE(match.ok);
        EXPECT_TRUE(paddleAt(match, 2, 2, 180));
        EXPECT_TRUE(paddleAt(match, 2, 2, 190));
    }
}

// A value of the options screens: "KYLLÄ" in 47 or "EI" in 8, centred on a
// column, without shadow.
void expectFlagValue(const Shot& shot, bool on, int column, int y) {
    const std::string text = on ? cp("KYLLÄ") : "EI";
    const int x = column - halfToEven(e2e::measuredWidth(text));
    EXPECT_TRUE(e2e::textAt(shot, x, y, text, on ? 47 : 8)) << text << " at (" << x << ", " << y << ")";
    // No shadow: the row below the text's lowest ink stays as the picture.
    EXPECT_EQ(e2e::countColour(shot, Rect{x + 1, y + 1, x + 35, y + 8}, 0),
              e2e::countColour(shopPicture(), Rect{x + 1, y + 1, x + 35, y + 8}, 0));
}

// The menu bar stands on item `selected` of a menu whose fill starts at (x, y).
void expectBarOn(const Shot& shot, int x, int y, int count, int selected) {
    for (int k = 1; k <= count; ++k) {
        const Rect bar{x + 1, y + 10 * k - 9, x + 149, y + 10 * k};
        if (k == selected) {
            EXPECT_GT(e2e::countColourRange(shot, bar, 212, 214), e2e::area(bar) / 2) << "bar on item " << k;
        } else {
            EXPECT_EQ(e2e::countColourRange(shot, bar, 211, 216), 0) << "no bar on item " << k;
        }
    }
}

TEST(OptionsMenus, EveryToggleAndItsEffectInTheNextMatch) {
    Script s = toMainMenu();
    tap(s, menuReadyAt, "DOWN");
    tap(s, menuReadyAt + 200, "ENTER");  // "ASETUKSET"
    s.shot(2600, "options_on.png");
    tap(s, 2700, "ENTER");  // opened on "MAALIPOTKU": off
    s.shot(3400, "options_kick_off.png");
    tap(s, 3500, "UP");
    tap(s, 3700, "ENTER");  // "VARJOT" off
    s.shot(4400, "options_off.png");
    tap(s, 4500, "DOWN");
    tap(s, 4700, "DOWN");
    tap(s, 4900, "ENTER");  // "SPRITET..."
    s.shot(5600, "sprites_on.png");
    tap(s, 5700, "ENTER");  // opened on "MAILAT": off
    s.shot(6400, "sprites_paddles_off.png");
    tap(s, 6500, "UP");
    tap(s, 6700, "ENTER");  // "TUOMARI" off
    tap(s, 7400, "UP");
    tap(s, 7600, "ENTER");  // "KELLO" off
    s.shot(8300, "sprites_off.png");
    tap(s, 8400, "DOWN");
    tap(s, 8600, "DOWN");
    tap(s, 8800, "DOWN");
    tap(s, 9000, "ENTER");  // "POIS": back on "NIMET..."
    s.shot(9700, "options_back.png");
    tap(s, 9800, "DOWN");
    tap(s, 10000, "ENTER");  // "POIS"
    s.shot(11000, "main_menu.png");
    tap(s, 11100, "ENTER");  // "ALOITA PELI"
    tap(s, 12300, "ENTER");  // player 1 takes paddle 1
    tap(s, 12800, "ENTER");  // player 2 takes paddle 1
    tap(s, 13400, "ENTER");  // arena 1
    // Player 1 runs down the pitch and player 2 up it, and each keeps going.
    s.down(14000, "DOWN");
    s.down(14000, "W");
    std::vector<std::string> matchShots;
    for (uint64_t t = 14100; t <= 24000; t += 200) {
        matchShots.push_back("match" + std::to_string(t) + ".png");
        s.shot(t, matchShots.back());
    }
    s.quit(24100);
    e2e::GameRun run = e2e::runScript(s);
    ASSERT_TRUE(run.exitedNormally) << run.describe();

    {
        SCOPED_TRACE("options, all on");
        Shot shot = run.shot("options_on.png");
        ASSERT_TRUE(shot.ok);
        EXPECT_TRUE(e2e::textAt(shot, 24, 52, cp("KYLLÄ"), 47));
        EXPECT_TRUE(e2e::textAt(shot, 24, 62, cp("KYLLÄ"), 47));
        expectFlagValue(shot, true, 40, 52);
        expectFlagValue(shot, true, 40, 62);
        EXPECT_EQ(e2e::panelRingMismatches(shot, 70, 50, 220, 101), 0);
        expectBarOn(shot, 70, 50, 5, 2);
    }
    {
        SCOPED_TRACE("goal kick off");
        Shot shot = run.shot("options_kick_off.png");
        ASSERT_TRUE(shot.ok);
        expectFlagValue(shot, true, 40, 52);
        EXPECT_TRUE(e2e::textAt(shot, 36, 62, "EI", 8));
        expectBarOn(shot, 70, 50, 5, 2);
    }
    {
        SCOPED_TRACE("shadows off too");
        Shot shot = run.shot("options_off.png");
        ASSERT_TRUE(shot.ok);
        EXPECT_TRUE(e2e::textAt(shot, 36, 52, "EI", 8));
        EXPECT_TRUE(e2e::textAt(shot, 36, 62, "EI", 8));
        expectBarOn(shot, 70, 50, 5, 1);
    }
    {
        SCOPED_TRACE("sprite options, all on, opened on the item last chosen");
        Shot shot = run.shot("sprites_on.png");
        ASSERT_TRUE(shot.ok);
        for (int y : {82, 92, 102}) EXPECT_TRUE(e2e::textAt(shot, 54, y, cp("KYLLÄ"), 47)) << y;
        EXPECT_EQ(e2e::panelRingMismatches(shot, 100, 80, 250, 121), 0);
        expectBarOn(shot, 100, 80, 4, 3);
    }
    {
        SCOPED_TRACE("paddle pictures off");
        Shot shot = run.shot("sprites_paddles_off.png");
        ASSERT_TRUE(shot.ok);
        expectFlagValue(shot, true, 70, 82);
        expectFlagValue(shot, true, 70, 92);
        expectFlagValue(shot, false, 70, 102);
    }
    {
        SCOPED_TRACE("sprite options, all off");
        Shot shot = run.shot("sprites_off.png");
        ASSERT_TRUE(shot.ok);
        for (int y : {82, 92, 102}) EXPECT_TRUE(e2e::textAt(shot, 66, y, "EI", 8)) << y;
        expectBarOn(shot, 100, 80, 4, 1);
    }
    {
        SCOPED_TRACE("back in the options menu on item 4");
        Shot shot = run.shot("options_back.png");
        ASSERT_TRUE(shot.ok);
        expectBarOn(shot, 70, 50, 5, 4);
        expectFlagValue(shot, false, 40, 52);
        expectFlagValue(shot, false, 40, 62);
    }
    {
        SCOPED_TRACE("the main menu after the fade");
        Shot shot = run.shot("main_menu.png");
        ASSERT_TRUE(shot.ok);
        EXPECT_EQ(shot.rgb, shopPicture().rgb);
        expectBarOn(shot, 100, 70, 5, 1);
    }

    // The match with every option off.
    int paddle1Lowest = -1, paddle2Highest = 1000, framesSeen = 0;
    for (const std::string& name : matchShots) {
        SCOPED_TRACE(name);
        Shot shot = run.shot(name);
        ASSERT_TRUE(shot.ok);
        PitchMatch pitch = matchPitch(shot, 1);
        ASSERT_GT(pitch.share, 0.9);
        auto pitchAt = [&](int x, int y) { return pitchPixel(1, x, pitch.view + y); };
        // No paddle pictures, no clock picture, no referee: the pitch shows.
        int covered = 0;
        for (Rect r : {Rect{10, 180, 31, 197}, Rect{275, 0, 283, 10}, Rect{292, 160, 319, 192}})
            e2e::forEachPixel(shot, r, [&](int x, int y, uint8_t c) { covered += c != pitchAt(x, y); });
        EXPECT_LE(covered, 40) << "only a paddle or the ball passing by may differ";
        // The scores at x 3 (shadow) and 2.
        EXPECT_EQ(e2e::readNumberAt(shot, 2, 180, 15), 0);
        EXPECT_EQ(e2e::readNumberAt(shot, 2, 190, 15), 0);
        // No shadows: colour 4 only where the pitch has it.
        int shadows = 0;
        e2e::forEachPixel(shot, Rect{0, 0, 319, 199},
                          [&](int x, int y, uint8_t c) { shadows += c == 4 && pitchAt(x, y) != 4; });
        EXPECT_EQ(shadows, 0);
        // Where the paddles stand, in pitch rows.
        for (int row : paddleRows(shot, 1)) {
            ++framesSeen;
            const int p = pitch.view + row;
            if (p > 200) paddle1Lowest = std::max(paddle1Lowest, p);
            if (p < 200) paddle2Highest = std::min(paddle2Highest, p);
        }
    }
    EXPECT_GT(framesSeen, 0);
    // With the goal kick off the paddles reach the far end walls.
    EXPECT_TRUE(paddle1Lowest == 369 || paddle2Highest == 22)
        << "lowest paddle row " << paddle1Lowest << ", highest " << paddle2Highest;
}


// The name-entry boxes over the options screen: the label box and the field
// with the edited text and the cursor centred on column 159.
void expectNameEntry(const Shot& shot, const char* label, const std::string& text) {
    ASSERT_TRUE(shot.ok);
    const std::string shown = text + "_";
    const int x = 159 - halfToEven(e2e::measuredWidth(shown));
    // The label box: colour 19 but for the label's ink.
    EXPECT_TRUE(e2e::textAt(shot, 135, 141, label, 15)) << label;
    EXPECT_EQ(e2e::countColour(shot, Rect{125, 139, 193, 150}, 19) + e2e::countColour(shot, Rect{125, 139, 193, 150}, 15),
              e2e::area(Rect{125, 139, 193, 150}));
    EXPECT_TRUE(e2e::textAt(shot, x, 160, shown, 15)) << "\"" << shown << "\" at x " << x;
    // Nothing else inked in the field. (Its first fill, columns 130 to 188,
    // is narrower than a redraw's, 125 to 193: ink of a wide earlier text
    // may stay just outside it.)
    int inkInside = 0;
    for (auto [px, py] : e2e::textInk(x, 160, shown)) inkInside += px >= 130 && px <= 188;
    EXPECT_EQ(e2e::countColour(shot, Rect{130, 159, 188, 170}, 15), inkInside) << shown;
    EXPECT_EQ(e2e::countColour(shot, Rect{130, 159, 188, 170}, 19) + e2e::countColour(shot, Rect{130, 159, 188, 170}, 15),
              e2e::area(Rect{130, 159, 188, 170}));
}

TEST(NameEntry, TypingBackspaceTheLimitAndAnEmptyNameShownInTheShopAndOnTheFinalScore) {
    Script s = toMainMenu();
    tap(s, menuReadyAt, "DOWN");
    tap(s, menuReadyAt + 200, "ENTER");  // "ASETUKSET": opens on item 2
    tap(s, 2600, "DOWN");
    tap(s, 2800, "DOWN");
    tap(s, 3000, "ENTER");  // "NIMET...": 500 ms in the menu, 500 ms more here
    s.shot(4100, "p1_start.png");
    s.down(4200, "BACKSPACE");  // strokes at 4200, 4450, ... 5950: the eight characters
    s.up(6150, "BACKSPACE");
    s.shot(6300, "p1_empty.png");
    // Nine W's: the ninth is cut off.
    for (int k = 0; k < 9; ++k) tap(s, 6400 + 300 * k, "W");
    s.shot(9100, "p1_nine.png");
    tap(s, 9200, "BACKSPACE");
    s.shot(9450, "p1_seven.png");
    tap(s, 9500, "W");
    tap(s, 9800, "ENTER");
    s.shot(10400, "p2_start.png");
    s.down(10500, "BACKSPACE");  // strokes from 10500 to 12250: empty
    s.up(12450, "BACKSPACE");
    s.shot(12550, "p2_empty.png");
    tap(s, 12600, "ENTER");  // an empty name; back on "NIMET..."
    s.shot(12900, "options_after.png");
    tap(s, 13000, "DOWN");
    tap(s, 13200, "ENTER");  // "POIS"
    tap(s, 14300, "ENTER");  // "ALOITA PELI"
    s.shot(15500, "shop_p1.png");
    tap(s, 15600, "ENTER");
    s.shot(16000, "shop_p2.png");
    tap(s, 16100, "ENTER");
    // Through the arenas to the last one; Right there does nothing.
    tap(s, 16700, "RIGHT");
    s.shot(17100, "arena2.png");
    tap(s, 17200, "RIGHT");
    s.shot(17600, "arena3.png");
    tap(s, 17700, "RIGHT");
    s.shot(18100, "arena4.png");
    tap(s, 18200, "RIGHT");
    s.shot(18600, "arena4_right.png");
    tap(s, 18700, "ENTER");
    // The match runs out its five minutes; the final score follows.
    s.shot(324000, "final.png");
    s.quit(324100);
    e2e::RunOptions options;
    options.timeoutSeconds = 300;
    e2e::GameRun run = e2e::runScript(s, options);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    ASSERT_EQ(run.exitCode, 0) << run.describe();

    const std::string eight(8, 'W');
    {
        SCOPED_TRACE("player 1 starts from the current name");
        Shot shot = run.shot("p1_start.png");
        expectNameEntry(shot, "PELAAJA1", "PELAAJA1");
        EXPECT_TRUE(e2e::textAt(shot, 133, 160, "PELAAJA1_", 15));
        // Above the boxes the options screen stays.
        expectBarOn(shot, 70, 50, 5, 4);
    }
    expectNameEntry(run.shot("p1_empty.png"), "PELAAJA1", "");
    expectNameEntry(run.shot("p1_nine.png"), "PELAAJA1", eight);
    expectNameEntry(run.shot("p1_seven.png"), "PELAAJA1", std::string(7, 'W'));
    expectNameEntry(run.shot("p2_start.png"), "PELAAJA2", "PELAAJA2");
    expectNameEntry(run.shot("p2_empty.png"), "PELAAJA2", "");
    {
        SCOPED_TRACE("back in the options menu");
        Shot shot = run.shot("options_after.png");
        ASSERT_TRUE(shot.ok);
        expectBarOn(shot, 70, 50, 5, 4);
        EXPECT_EQ(e2e::countDifferent(shot, shopPicture(), Rect{0, 125, 319, 199}), 0) << "the boxes are gone";
    }
    {
        SCOPED_TRACE("the shop with the new names");
        Shot p1 = run.shot("shop_p1.png");
        expectShopScreen(p1, 1, eight);
        // The name runs past the right edge; nothing of it wraps round to the
        // left end of the rows below.
        EXPECT_EQ(e2e::countDifferent(p1, shopPicture(), Rect{0, 0, 0, 12}), 0);
        Shot p2 = run.shot("shop_p2.png");
        expectShopScreen(p2, 1, "");
        EXPECT_EQ(e2e::countDifferent(p2, shopPicture(), Rect{230, 0, 319, 12}), 0) << "no name";
    }
    {
        SCOPED_TRACE("arenas 2 to 4, each name at its own place");
        expectArenaScreen(run.shot("arena2.png"), 2);
        expectArenaScreen(run.shot("arena3.png"), 3);
        expectArenaScreen(run.shot("arena4.png"), 4);
        expectArenaScreen(run.shot("arena4_right.png"), 4);
    }
    {
        SCOPED_TRACE("the final score");
        Shot final = run.shot("final.png");
        ASSERT_TRUE(final.ok);
        EXPECT_TRUE(e2e::shadowedTextAt(final, 80 - halfToEven(e2e::measuredWidth(eight)), 65, eight, 15));
        EXPECT_EQ(e2e::countDifferent(final, shopPicture(), Rect{160, 55, 319, 80}), 0) << "no name for player 2";
    }
}

}  // namespace

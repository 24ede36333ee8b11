/*
 * Builds the complete set of artwork in memory and renders PNG sheets and mock-up screens from it.
 * drawArtwork fills one Artwork in dependency order: paddles and balls first, then sprites and
 * pitches, then the pictures that use them. writePreviews only reads that Artwork; its helpers
 * find pictures and sprites by file name, compose a canvas and pass it to png(). The mock-ups
 * start from a copy of a finished picture and paint in layers, so the order of the drawing calls
 * decides what ends up on top. A misspelt name or a failed write throws, which ends the preview
 * run at that point.
 */
#include "preview.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "common/png.h"
#include "font.h"
#include "palette.h"

namespace art {

namespace {

// Codes of the letters A and O with two dots in the DOS character set. They are macros so that
// literals can be split around them: a hex escape takes in all hex digits that follow, so "\x8E"
// directly before an A would be read as one longer code.
#define AE "\x8E"
#define OE "\x99"

// Indexed by arena number, with slot 0 unused. The stem goes before the file name, so arena 1
// gives btausta1.pcx and btausta2.pcx.
const char* const pitchStems[5] = {"", "b", "i", "s", "h"};

// Writes the palette indices together with the master palette, so colours are not converted. A
// failed write becomes an exception that names the file.
void png(const std::filesystem::path& dir, const std::string& name, const Canvas& c, int scale) {
    Canvas big = scale > 1 ? c.scaled(scale) : c;
    if (!writeIndexedPng((dir / name).string(), big.width, big.height, big.pixels.data(), masterPalette().data()))
        throw std::runtime_error("cannot write preview " + name);
}

// Linear search by exact name. The reference points into the Artwork, so it is good only while
// that object and its list stay unchanged; callers that draw on the picture copy it first. A
// missing name is a programming error, hence logic_error.
const Canvas& picture(const Artwork& a, std::string_view name) {
    for (const auto& [n, c] : a.pictures)
        if (n == name) return c;
    throw std::logic_error("no picture " + std::string(name));
}

// The same lookup and lifetime rules as picture(), for the sprite list.
const Canvas& sprite(const Artwork& a, std::string_view name) {
    for (const auto& [n, c] : a.sprites)
        if (n == name) return c;
    throw std::logic_error("no sprite " + std::string(name));
}

// The game's turning preview, so the mock-ups show the real look.
void spinningPreview(Canvas& c, const Canvas& src, int w, int h, int sampleScale, int cx, int cy, int zoom, int angle) {
    // The zoom is in tenths and divides: 14 shrinks by 1.4, so a source 90 wide covers about 64
    // pixels.
    double s = zoom / 10.0;
    double a = angle * 3.14159265358979323846 / 180.0;
    double co = std::cos(a), si = std::sin(a);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Walks over the source and projects each sample, turning it about the source's
            // middle. When several samples land on one pixel the last one stays; a zoom below 10
            // would spread them apart and leave gaps.
            double u = i - w / 2, v = j - h / 2;
            int X = cx + static_cast<int>(std::nearbyint(u * co / s - v * si / s));
            int Y = cy + static_cast<int>(std::nearbyint(v * co / s + u * si / s));
            // With sampleScale 3 a paddle 30 wide is stretched to 90 samples. The last one, 89 /
            // 3, rounds to 30, one past the edge, so it is held at 29.
            int sx = sampleScale > 1 ? std::min(src.width - 1, static_cast<int>(std::nearbyint(i / double(sampleScale)))) : i;
            int sy = sampleScale > 1 ? std::min(src.height - 1, static_cast<int>(std::nearbyint(j / double(sampleScale)))) : j;
            c.set(X, Y, src.get(sx, sy));
        }
}

void statBar(Canvas& c, const Canvas& block, int value, int top) {
    // Blocks stand 11 pixels apart, the first at column 11. A value of 0 or less draws nothing.
    for (int k = 1; k <= value; ++k) c.blit(block, 11 * k, top, Transparent);
}

// 'selected' counts from 1, while the items are indexed from 0.
void menu(Canvas& c, int x, int y, const std::vector<std::string_view>& items, int selected, Rng& rng) {
    int height = 10 * static_cast<int>(items.size());
    drawGamePanel(c, x, y, x + 150, y + height + 1);
    for (std::size_t k = 0; k < items.size(); ++k) drawText(c, x + 5, y + 2 + 10 * static_cast<int>(k), items[k], PanelLightOuter);
    // The highlight covers the ten rows of the chosen item: with y = 70 and item 2 these are rows
    // 81 to 90, and the item's text starts at row 82.
    for (int yy = y + 10 * selected - 9; yy <= y + 10 * selected; ++yy)
        for (int xx = x + 1; xx <= x + 149; ++xx)
            if (c.get(xx, yy) != PanelLightOuter) c.set(xx, yy, static_cast<uint8_t>(214 - rng.below(3)));
}

void messageBox(Canvas& c, std::string_view l1, std::string_view l2) {
    // Only the first line sets the width of the box, so the second must not be longer.
    int w = textWidth(l1) + 1;
    int W = w + 20, H = 12 + 17;
    int L = 160 - W / 2, T = 100 - H / 2;
    drawGamePanel(c, L, T, L + W, T + H);
    // The white copy, one pixel down and right, goes first; the dark text then covers it and
    // leaves a light edge.
    drawText(c, L + 11, T + 5, l1, White);
    drawText(c, L + 10, T + 4, l1, PanelDarkInner);
    drawText(c, L + 11, T + 17, l2, White);
    drawText(c, L + 10, T + 16, l2, PanelDarkInner);
}

Canvas mockMenus(const Artwork& a) {
    Canvas c = picture(a, "kauppa.pcx");
    // A fixed seed makes the speckled highlight the same on each run. The mock-ups with a menu
    // each have their own.
    Rng rng(9);
    // The black copy one row lower comes first, so the heading is painted over it and only its
    // lower edge shows.
    drawText(c, 120, 2, "BRUMMELIKASTO", Black);
    drawText(c, 120, 1, "BRUMMELIKASTO", Heading);
    menu(c, 100, 70, {"ALOITA PELI", "ASETUKSET", "S" AE AE "NN" OE "T", "TEKIJ" AE "T", "POIS"}, 2, rng);
    return c;
}

Canvas mockOptions(const Artwork& a) {
    Canvas c = picture(a, "kauppa.pcx");
    Rng rng(10);
    drawText(c, 24, 52, "KYLL" AE, Heading);
    drawText(c, 36, 62, "EI", PanelDarkInner);
    menu(c, 70, 50, {"VARJOT", "MAALIPOTKU", "SPRITET...", "NIMET...", "POIS"}, 4, rng);
    c.fillRect(125, 139, 193, 150, NameBoxFill);
    drawText(c, 135, 141, "PELAAJA1", White);
    c.fillRect(130, 159, 188, 170, NameBoxFill);
    drawText(c, 133, 160, "PELAAJA1_", White);
    return c;
}

Canvas mockGreeting(const Artwork& a) {
    Canvas c(320, 200, Black);
    (void)a;
    messageBox(c, "TOIVOTTAVASTI SINULLA ON KONE ISOLLA", "K:LLA PY" OE "RITT" AE "M" AE AE "N T" AE "T" AE "...");
    Canvas k = picture(a, "kauppa.pcx");
    messageBox(k, "NIIN.. JA PELIKAVERI SIIN" AE " KONEEN", "VIERELL" AE " SILL" AE " T" AE "M" AE " ON AITO");
    // Stacks the two greetings in one picture: the box on black above, the box on the shop picture
    // below.
    Canvas both(320, 400);
    both.blit(c, 0, 0);
    both.blit(k, 0, 200);
    return both;
}

// Expects a paddle from 1 to 16; the number indexes both the names and the paddle canvases, and
// slot 0 of the names is only a filler.
Canvas mockShop(const Artwork& a, int paddle) {
    Canvas c = picture(a, "kauppa.pcx");
    std::string head = "LAUTA " + std::to_string(paddle) + "/16";
    drawShadowedText(c, 1, 1, head, Heading);
    drawText(c, 120, 2, "BRUMMELIKASTO", Black);
    drawText(c, 120, 1, "BRUMMELIKASTO", Heading);
    drawShadowedText(c, 265, 1, "PELAAJA1", Heading);
    static const char* names[17] = {"", "PERUSMAILA", "SININEN KOSTAJA", "SUOMI-MAILA", "PUNAINEN MESSIAS", "WINBESILLI",
                                    "SININEN KUOLEMA", "PETO", "UFO", "DOSSIILI", "LEVIATHAN", "HARMAGEDDON", "LUUVITONEN",
                                    "MAASTOMAILA", "RUUTULIPPUMAILA", "REVANSSIMAILA", ("PUUSILM" AE)};
    int w = textWidth(names[paddle]);
    // Half of the text width is subtracted from column 159, which centres names of different
    // length.
    drawShadowedText(c, 159 - w / 2, 15, names[paddle], White);
    drawShadowedText(c, 60, 179, "K" AE "TEV" AE " PERUSMAILA, KAIKILLA OSA-ALUEILLA", White);
    drawShadowedText(c, 60, 189, "KOHTALAINEN. HIENO MAALAUS.", White);
    static const char* labels[4] = {"NOPEUS", "KULJETUSNOPEUS", "KIIHTYVYYS", "LAUKAUKSEN NOPEUS"};
    const Canvas& block = sprite(a, "PALIKKA.BOO");
    for (int i = 0; i < 4; ++i) {
        drawShadowedText(c, 10, 55 + 30 * i, labels[i], White);
        // Sample values only: the four bars show 8, 6, 4 and 2 blocks.
        statBar(c, block, 8 - i * 2, 67 + 30 * i);
    }
    // The paddle is shown at three times its size, 90 by 24 samples, then shrunk by 1.4 and turned
    // by 30 degrees.
    spinningPreview(c, a.pieces.paddles[paddle], 90, 24, 3, 160, 100, 14, 30);
    return c;
}

// Expects an arena from 1 to 4, which picks the name, its column, the bar lengths and the
// thumbnail; row 0 of each table is a filler.
Canvas mockArena(const Artwork& a, int arena) {
    Canvas c = picture(a, "kauppa.pcx");
    std::string head = "KENTT" AE " " + std::to_string(arena) + "/4";
    drawShadowedText(c, 1, 1, head, White);
    drawText(c, 120, 2, "BRUMMELIKASTO", Black);
    drawText(c, 120, 1, "BRUMMELIKASTO", Heading);
    static const char* names[5] = {"", "JALKAPALLOSTADION", "J" AE AE "HALLI", "SIS" AE "HALLI", "METS" AE "AUKEA"};
    static const int xs[5] = {0, 120, 135, 134, 130};
    drawShadowedText(c, xs[arena], 20, names[arena], White);
    static const char* labels[4] = {"LIUKKAUS", "PALLON VIERIMINEN", "SEINIEN KIMMOISUUS", "LAUKAUKSEN ONNISTUMINEN"};
    static const int stats[5][4] = {{}, {4, 4, 2, 6}, {8, 6, 5, 3}, {2, 7, 8, 7}, {3, 2, 1, 4}};
    const Canvas& block = sprite(a, "PALIKKA.BOO");
    for (int i = 0; i < 4; ++i) {
        drawShadowedText(c, 10, 65 + 30 * i, labels[i], White);
        statBar(c, block, stats[arena][i], 77 + 30 * i);
    }
    drawText(c, 1, 190, "VAIHDA KENTT" AE AE " NUOLIN" AE "PP" AE "IMILL" AE " VASEN-OIKEA", White);
    // The first arena is shown upright, the others turned by 40, 60 and 80 degrees, so several
    // angles can be judged.
    spinningPreview(c, sprite(a, "RATA" + std::to_string(arena) + ".BOO"), 70, 90, 1, 180, 100, 14, arena == 1 ? 0 : 20 * arena);
    // The fading name, as it is redrawn during a change (shown as a strip).
    static const uint8_t fade[9] = {13, 12, 11, 9, 7, 6, 5, 3, 1};
    // The nine steps form a grid of three by three, running from a light grey to the darkest.
    for (int k = 0; k < 9; ++k) drawText(c, 240 + (k % 3) * 27, 40 + (k / 3) * 9, "NIMI", fade[k]);
    return c;
}

Canvas mockFinal(const Artwork& a) {
    Canvas c = picture(a, "kauppa.pcx");
    std::string score = "3   -   2";
    int w = textWidth(score);
    drawShadowedText(c, 159 - w / 2, 95, score, White);
    drawShadowedText(c, 80 - textWidth("PELAAJA1") / 2, 65, "PELAAJA1", White);
    drawShadowedText(c, 240 - textWidth("PELAAJA2") / 2, 65, "PELAAJA2", White);
    c.blit(a.pieces.paddles[7], 65, 95);
    c.blit(a.pieces.paddles[11], 225, 95);
    return c;
}

// A match frame as the game composes it: pitch window, shadows, paddles,
// ball and the decorations.
Canvas mockMatch(const Artwork& a, int arena, int view, int ballX, int ballY, int level, int refereeFrame) {
    const Canvas& pitch = a.pitches[arena];
    // 'view' is the pitch row at the top of the window. Rows of paddles and ball are pitch rows,
    // so each is reduced by it before drawing. A level from 1 to 6 picks the ball picture and how
    // far the shadows fall.
    Canvas c = pitch.crop(0, view, 320, 200);
    auto shadow = [&](int x, int y) {
        // Shadows are shifted down and right and may leave the window, so they are clipped here.
        if (x >= 0 && y >= 0 && x < 320 && y < 200) c.set(x, y, ShadowColour);
    };
    static const int paddleDrop[7] = {0, 1, 2, 4, 6, 8, 10};
    static const int ballDrop[7] = {0, 1, 4, 8, 14, 22, 32};
    const Canvas& p1 = a.pieces.paddles[9];
    const Canvas& p2 = a.pieces.paddles[12];
    int px[3] = {0, 120, 170}, py[3] = {0, 60, 300};
    for (int pl = 1; pl <= 2; ++pl) {
        const Canvas& p = pl == 1 ? p1 : p2;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 30; ++i) {
                int sy = py[pl] + j - view;
                // Skips rows outside the window. With view 150 the first paddle, at row 60,
                // disappears, and the second, at row 300, appears at window row 150.
                if (sy < 0 || sy > 199) continue;
                int sx = px[pl] + i;
                // Shadow and paddle can share one pass because the shift is never negative: a
                // shadow pixel falls on a place the loop has yet to reach or is about to paint, so
                // the paddle covers it.
                shadow(sx + paddleDrop[level], sy + paddleDrop[level]);
                c.set(sx, sy, p.get(i, j));
            }
    }
    const Canvas& ball = a.pieces.balls[level];
    for (int j = 0; j < ball.height; ++j)
        for (int i = 0; i < ball.width; ++i)
            if (ball.get(i, j) != Transparent) shadow(ballX + i + ballDrop[level], ballY + j - view + ballDrop[level]);
    static const int flicker[51] = {0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1,
                                    0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int pos = 0;
    for (int j = 0; j < ball.height; ++j)
        for (int i = 0; i < ball.width; ++i)
            if (ball.get(i, j) != Transparent) {
                // The position moves on only for visible pixels and before it is used, so the
                // first pixel takes entry 1. After entry 50 it wraps to 0.
                pos = (pos + 1) % 51;
                c.set(ballX + i, ballY + j - view, flicker[pos] ? BallFlicker : BallColour);
            }
    drawText(c, 291, 2, "4:59", Black);
    drawText(c, 290, 1, "4:59", White);
    c.blit(p1, 2, 180);
    c.blit(p2, 2, 190);
    c.blit(sprite(a, "KELLO3.BOO"), 275, 0, Transparent);
    const Canvas& ref = sprite(a, "TUOMARI" + std::to_string(refereeFrame) + ".BOO");
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 27; ++x)
            if (ref.get(x, y) != Transparent) {
                c.set(292 + x, 160 + y, ref.get(x, y));
                // Each visible pixel puts black on its right, and the next visible one in the row
                // paints over that. What remains is a black edge one column wide on the right;
                // column 319 is the last one it can reach.
                c.set(293 + x, 160 + y, Black);
            }
    drawText(c, 37, 181, "2", Black);
    drawText(c, 36, 180, "2", White);
    drawText(c, 37, 191, "1", Black);
    drawText(c, 36, 190, "1", White);
    if (refereeFrame == 4) {
        drawText(c, 2, 2, "MAALI!!", Black);
        drawText(c, 1, 1, "MAALI!!", White);
    }
    return c;
}

Canvas spriteSheet(const Artwork& a) {
    Canvas s(330, 256, Steel.at(2));
    auto cell = [&](const Canvas& sp, int x, int y) {
        // Transparent pixels show as a chequer.
        for (int j = 0; j < sp.height; ++j)
            for (int i = 0; i < sp.width; ++i) {
                uint8_t v = sp.get(i, j);
                // The parity of i + j alternates the two greys, which sets transparent areas apart
                // from drawn ones.
                s.set(x + i, y + j, v == Transparent ? (((i + j) & 1) ? Steel.at(3) : Steel.at(4)) : v);
            }
    };
    drawText(s, 2, 1, "LAUTA1-16", White);
    // Four paddles to a row, in cells of 34 by 11 pixels.
    for (int n = 1; n <= 16; ++n) cell(sprite(a, "LAUTA" + std::to_string(n) + ".BOO"), 2 + ((n - 1) % 4) * 34, 11 + ((n - 1) / 4) * 11);
    drawText(s, 142, 1, "PALLO1-6", White);
    int bx = 142;
    for (int n = 1; n <= 6; ++n) {
        cell(sprite(a, "PALLO" + std::to_string(n) + ".BOO"), bx, 12);
        // Wider balls need more room: the step grows from 8 after the first ball to 13 after the
        // last.
        bx += n + 4 + 3;
    }
    drawText(s, 142, 26, "KELLO1-8", White);
    for (int n = 1; n <= 8; ++n) cell(sprite(a, "KELLO" + std::to_string(n) + ".BOO"), 142 + (n - 1) * 12, 36);
    drawText(s, 250, 1, "PALIKKA", White);
    cell(sprite(a, "PALIKKA.BOO"), 250, 11);
    // Six blocks at the spacing statBar uses, to show how a bar looks when they are joined.
    for (int k = 1; k <= 6; ++k) s.blit(sprite(a, "PALIKKA.BOO"), 250 + (k - 1) * 11, 28, Transparent);
    drawText(s, 2, 58, "TUOMARI1-4", White);
    for (int n = 1; n <= 4; ++n) cell(sprite(a, "TUOMARI" + std::to_string(n) + ".BOO"), 2 + (n - 1) * 31, 68);
    drawText(s, 2, 110, "RATA1-4", White);
    for (int n = 1; n <= 4; ++n) cell(sprite(a, "RATA" + std::to_string(n) + ".BOO"), 2 + (n - 1) * 74, 120);
    // The paddles again on each pitch, as they look in play.
    for (int n = 1; n <= 4; ++n) {
        Canvas g = a.pitches[n].crop(40, 150, 70, 40);
        // Four paddles for each pitch: pitch 1 shows numbers 1 to 4, pitch 4 shows 13 to 16.
        g.blit(a.pieces.paddles[n * 4 - 3], 2, 4);
        g.blit(a.pieces.paddles[n * 4 - 2], 36, 4);
        g.blit(a.pieces.paddles[n * 4 - 1], 2, 20);
        g.blit(a.pieces.paddles[n * 4], 36, 20);
        s.blit(g, 2 + (n - 1) * 74, 213);
    }
    return s;
}

Canvas fontSheet() {
    Canvas s(200, 120, Dusk.at(3));
    const auto& glyphs = fontGlyphs();
    for (int k = 0; k < glyphCount; ++k) {
        // 17 glyphs to a row, in cells of 11 pixels around a glyph area of 6 by 8.
        int gx = 2 + (k % 17) * 11, gy = 2 + (k / 17) * 11;
        // Cell background shows the advance width.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x) s.set(gx + x, gy + y, x < glyphs[k].width ? Dusk.at(6) : Dusk.at(4));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x)
                if (glyphs[k].ink[y][x]) s.set(gx + x, gy + y, White);
    }
    drawShadowedText(s, 2, 38, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8F\x8E\x99", White);
    drawShadowedText(s, 2, 48, "1234567890 ,.!?=/()-:_@", White);
    drawShadowedText(s, 2, 60, "KIIHTYVYYS 5:00 ", White);
    drawShadowedText(s, 2, 70, "J" AE AE "HALLI, METS" AE "AUKEA, SIS" AE "HALLI", Heading);
    drawShadowedText(s, 2, 80, "PY" OE "RITT" AE "M" AE AE "N T" AE "T" AE "...", White);
    drawShadowedText(s, 2, 90, "SUOMI-MAILA: AIDOT SUOMIV" AE "RIT!", White);
    drawText(s, 2, 102, "OLIO 0 O \x99 MAALI!! 3   -   2", Golds.at(14));
    return s;
}

}  // namespace

Artwork drawArtwork() {
    Artwork a;
    // Must come first: the sprite list copies these canvases, and the logo, rules and credits
    // pictures are drawn from them. Numbering starts at 1 and slot 0 is not filled here.
    for (int n = 1; n <= 16; ++n) a.pieces.paddles[n] = drawPaddle(n);
    for (int n = 1; n <= 6; ++n) a.pieces.balls[n] = drawBall(n);

    a.sprites.push_back({"PALIKKA.BOO", drawBlock()});
    for (int n = 1; n <= 8; ++n) a.sprites.push_back({"KELLO" + std::to_string(n) + ".BOO", drawClock(n)});
    for (int n = 1; n <= 4; ++n) {
        // The thumbnail is made from the finished pitch, so this line has to come before the next.
        a.pitches[n] = drawPitch(n);
        a.sprites.push_back({"RATA" + std::to_string(n) + ".BOO", drawThumbnail(a.pitches[n])});
    }
    for (int n = 1; n <= 4; ++n) a.sprites.push_back({"TUOMARI" + std::to_string(n) + ".BOO", drawReferee(n)});
    for (int n = 1; n <= 16; ++n) a.sprites.push_back({"LAUTA" + std::to_string(n) + ".BOO", a.pieces.paddles[n]});
    for (int n = 1; n <= 6; ++n) a.sprites.push_back({"PALLO" + std::to_string(n) + ".BOO", a.pieces.balls[n]});

    a.pictures.push_back({"logo.pcx", drawLogo(a.pieces)});
    a.pictures.push_back({"kauppa.pcx", drawShop()});
    a.pictures.push_back({"ohjeet.pcx", drawRules(a.pieces, false)});
    a.pictures.push_back({"credits.pcx", drawCredits(a.pieces, false)});
    a.pictures.push_back({"ohjeet-en.pcx", drawRules(a.pieces, true)});
    a.pictures.push_back({"credits-en.pcx", drawCredits(a.pieces, true)});
    for (int n = 1; n <= 4; ++n) {
        std::string stem = pitchStems[n];
        // The pitch is cut at row 200 into two screens of 320 by 200, which join without overlap.
        a.pictures.push_back({stem + "tausta1.pcx", a.pitches[n].crop(0, 0, 320, 200)});
        a.pictures.push_back({stem + "tausta2.pcx", a.pitches[n].crop(0, 200, 320, 200)});
    }
    return a;
}

void writePreviews(const Artwork& a, const std::filesystem::path& dir) {
    // Swaps the last four characters for .png, so each picture name must end in an extension of
    // three letters.
    for (const auto& [name, c] : a.pictures) png(dir, name.substr(0, name.size() - 4) + ".png", c, 2);
    for (int n = 1; n <= 4; ++n) png(dir, "pitch" + std::to_string(n) + ".png", a.pitches[n], 2);
    png(dir, "sprites.png", spriteSheet(a), 4);
    {
        // Close-ups of each pitch: a top corner with the goal, and the centre.
        Canvas d(256, 4 * 58);
        // Each pitch gets a strip of 56 rows plus a gap of 2. The two crops, 128 columns each,
        // fill the width of 256.
        for (int n = 1; n <= 4; ++n) {
            d.blit(a.pitches[n].crop(0, 0, 128, 56), 0, (n - 1) * 58);
            d.blit(a.pitches[n].crop(110, 175, 128, 56), 128, (n - 1) * 58);
        }
        png(dir, "details.png", d, 4);
    }
    png(dir, "font.png", fontSheet(), 4);
    png(dir, "mock_menu.png", mockMenus(a), 2);
    png(dir, "mock_options.png", mockOptions(a), 2);
    png(dir, "mock_greeting.png", mockGreeting(a), 2);
    png(dir, "mock_shop.png", mockShop(a, 1), 2);
    png(dir, "mock_shop7.png", mockShop(a, 7), 2);
    for (int n = 1; n <= 4; ++n) png(dir, "mock_arena" + std::to_string(n) + ".png", mockArena(a, n), 2);
    png(dir, "mock_final.png", mockFinal(a), 2);
    for (int n = 1; n <= 4; ++n) {
        Canvas both(640, 200);
        // Two moments side by side: the top of the pitch with the ball low, and a view from row
        // 150 with the ball high at window row 100. Referee frame 4 in the second also brings up
        // the goal text.
        both.blit(mockMatch(a, n, 0, 140, 40, 2, 2), 0, 0);
        both.blit(mockMatch(a, n, 150, 157, 250, 5, 4), 320, 0);
        png(dir, "mock_match" + std::to_string(n) + ".png", both, 2);
    }
}

}  // namespace art

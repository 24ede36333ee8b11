/*
 * Turns drawn glyph designs into pixels, the font file image and enlarged letter masks. A text
 * byte becomes a number in glyphNumber and a Glyph in glyphByNumber, built from the designs on
 * first use. Small text is painted straight onto a Canvas; large text is set at single size into a
 * Mask, then enlarged in whole steps. Both walk the text with layOutText, so they skip and cut
 * characters alike, while textWidth counts on its own and gives a space one pixel more.
 */
#include "font.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace art {

namespace {

// Each design: its advance width, then 8 rows of up to 6 columns, '#' = ink.
// Capitals stand on rows 1..7; the dots of Ä and Ö and the ring of Å use the
// top rows over a body one row shorter.
struct Design {
    int width;
    const char* rows[8];
};

// The position here is the glyph number: letters 0..25, Å, Ä and Ö 26..28, digits 1 to 9 and then
// 0 at 29..38, punctuation 39..50. Moving an entry reorders the font file and must be matched in
// glyphNumber.
const Design designs[glyphCount] = {
    {6, {"", "..##", ".#..#", "#....#", "#....#", "######", "#....#", "#....#"}},  // A
    {5, {"", "####", "#...#", "#...#", "####", "#...#", "#...#", "####"}},         // B
    {5, {"", ".####", "#", "#", "#", "#", "#", ".####"}},                           // C
    {5, {"", "####", "#...#", "#...#", "#...#", "#...#", "#...#", "####"}},        // D
    {4, {"", "####", "#", "#", "###", "#", "#", "####"}},                           // E
    {4, {"", "####", "#", "#", "###", "#", "#", "#"}},                              // F
    {5, {"", ".####", "#", "#", "#..##", "#...#", "#...#", ".###"}},                // G
    {4, {"", "#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},              // H
    {2, {"", "#", "#", "#", "#", "#", "#", "#"}},                                   // I
    {4, {"", "...#", "...#", "...#", "...#", "...#", "#..#", ".##"}},               // J
    {5, {"", "#...#", "#..#", "#.#", "##", "#.#", "#..#", "#...#"}},                // K
    {5, {"", "#", "#", "#", "#", "#", "#", "####"}},                                // L
    {6, {"", "#....#", "##..##", "#.##.#", "#....#", "#....#", "#....#", "#....#"}}, // M
    {5, {"", "#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},      // N
    {5, {"", ".###", "#...#", "#...#", "#...#", "#...#", "#...#", ".###"}},        // O
    {5, {"", "####", "#...#", "#...#", "####", "#", "#", "#"}},                    // P
    {5, {"", ".###", "#...#", "#...#", "#...#", "#.#.#", "#..#", ".##.#"}},        // Q
    {5, {"", "####", "#...#", "#...#", "####", "#.#", "#..#", "#...#"}},           // R
    {4, {"", ".###", "#", "#", ".##", "...#", "...#", "###"}},                      // S
    {5, {"", "#####", "..#", "..#", "..#", "..#", "..#", "..#"}},                   // T
    {5, {"", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###"}},       // U
    {5, {"", "#...#", "#...#", "#...#", "#...#", ".#.#", ".#.#", "..#"}},          // V
    {6, {"", "#....#", "#....#", "#....#", "#....#", "#.##.#", "##..##", "#....#"}}, // W
    {6, {"", "#....#", "#....#", ".#..#", "..##", ".#..#", "#....#", "#....#"}},   // X
    {5, {"", "#...#", "#...#", ".#.#", "..#", "..#", "..#", "..#"}},               // Y
    {5, {"", "#####", "....#", "...#", "..#", ".#", "#", "#####"}},                // Z
    {6, {"..##", ".#..#", "..##", ".#..#", "#....#", "######", "#....#", "#....#"}}, // Å
    {6, {".#..#", "", "..##", ".#..#", "#....#", "######", "#....#", "#....#"}},   // Ä
    {5, {".#.#", "", ".###", "#...#", "#...#", "#...#", "#...#", ".###"}},         // Ö
    {3, {"", ".#", "##", ".#", ".#", ".#", ".#", "###"}},                          // 1
    {5, {"", ".###", "#...#", "....#", "...#", "..#", ".#", "#####"}},             // 2
    {4, {"", "###", "...#", "...#", ".##", "...#", "...#", "###"}},                // 3
    {5, {"", "...#", "..##", ".#.#", "#..#", "#####", "...#", "...#"}},            // 4
    {4, {"", "####", "#", "#", "###", "...#", "...#", "###"}},                     // 5
    {5, {"", ".###", "#", "#", "####", "#...#", "#...#", ".###"}},                 // 6
    {5, {"", "#####", "....#", "...#", "..#", "..#", ".#", ".#"}},                 // 7
    {5, {"", ".###", "#...#", "#...#", ".###", "#...#", "#...#", ".###"}},         // 8
    {5, {"", ".###", "#...#", "#...#", ".####", "....#", "....#", ".###"}},        // 9
    {5, {"", ".###", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###"}},        // 0
    {3, {"", "", "", "", "", "", ".#", "#"}},                                      // ,
    {2, {"", "", "", "", "", "", "", "#"}},                                        // .
    {2, {"", "#", "#", "#", "#", "#", "", "#"}},                                   // !
    {4, {"", ".##", "#..#", "...#", "..#", ".#", "", ".#"}},                       // ?
    {4, {"", "", "", "####", "", "####", "", ""}},                                 // =
    {4, {"", "...#", "...#", "..#", ".#", ".#", "#", "#"}},                        // /
    {3, {"", "..#", ".#", "#", "#", "#", ".#", "..#"}},                            // (
    {3, {"", "#", ".#", "..#", "..#", "..#", ".#", "#"}},                          // )
    {4, {"", "", "", "", "####", "", "", ""}},                                     // -
    {2, {"", "", "", "#", "", "", "#", ""}},                                       // :
    {4, {"", "", "", "", "", "", "", "####"}},                                     // _
    {6, {"", ".####", "#....#", "#.##.#", "#.#.##", "#.###", "#", ".####"}},       // @
};

// '+' for the pictures only (the font file has no such glyph).
const Design plusDesign = {4, {"", "", ".#", ".#", "###", ".#", ".#", ""}};

Glyph makeGlyph(const Design& d) {
    Glyph g;
    g.width = d.width;
    for (int y = 0; y < 8; ++y) {
        std::string row = d.rows[y];
        // Ink has 6 columns, so a longer row would write past them. Shorter rows are fine: the
        // columns they leave out stay blank.
        if (row.size() > 6) throw std::logic_error("glyph row wider than 6");
        for (std::size_t x = 0; x < row.size(); ++x) g.ink[y][x] = row[x] == '#';
    }
    return g;
}

}  // namespace

const std::array<Glyph, glyphCount>& fontGlyphs() {
    // Built on the first call and kept until the program ends, so references to glyphs stay valid.
    static const std::array<Glyph, glyphCount> glyphs = [] {
        std::array<Glyph, glyphCount> g{};
        for (int k = 0; k < glyphCount; ++k) g[k] = makeGlyph(designs[k]);
        return g;
    }();
    return glyphs;
}

const Glyph& glyphByNumber(int n) {
    static const Glyph plus = makeGlyph(plusDesign);
    if (n == 100) return plus;
    // at() throws for a number outside 0..50. The -1 and -2 of glyphNumber turn into huge values
    // and throw too, so callers test the sign first.
    return fontGlyphs().at(static_cast<std::size_t>(n));
}

// The unsigned byte lets codes above 7Fh, such as 8Fh for Å, compare as written even where char is
// signed. Lower-case letters give -2 and so leave no mark in a text.
int glyphNumber(uint8_t ch) {
    if (ch == ' ') return -1;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch == 0x8F) return 26;  // Å
    if (ch == 0x8E) return 27;  // Ä
    if (ch == 0x99) return 28;  // Ö
    if (ch >= '1' && ch <= '9') return 29 + (ch - '1');
    if (ch == '0') return 38;
    // The place in this string plus 39 is the glyph number, so its order must follow the designs:
    // '!' stands at 2 and gives 41, '@' at 11 gives 50.
    static const char punctuation[] = ",.!?=/()-:_@";
    for (int i = 0; punctuation[i]; ++i)
        if (ch == static_cast<uint8_t>(punctuation[i])) return 39 + i;
    if (ch == '+') return 100;
    return -2;
}

std::vector<uint8_t> fontFile() {
    std::vector<uint8_t> out;
    out.reserve(glyphCount * 48);
    // Glyph k starts at byte k * 48, row by row. Widths are not stored, and '+' stays out because
    // it is not among the numbered glyphs.
    for (const Glyph& g : fontGlyphs())
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x) out.push_back(g.ink[y][x] ? 0 : 1);
    return out;
}

int textWidth(std::string_view text) {
    int sum = 0;
    // Characters without a glyph add nothing but still use up one of the 60. For "A B" the sum is
    // 7 + 5 + 6 = 18, while drawing moves the pen by 17.
    for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
        int n = glyphNumber(static_cast<uint8_t>(text[i]));
        if (n == -1) sum += 5;
        else if (n >= 0) sum += glyphByNumber(n).width + 1;
    }
    return sum;
}

// Walks the first 60 characters of a text as the game draws it: a space moves
// the pen by 4, every other character with a glyph is handed to onGlyph with
// the pen's position and then moves it by advance(glyph); characters without
// a glyph are skipped. Returns where the pen ends.
template <class Advance, class OnGlyph>
int layOutText(std::string_view text, Advance advance, OnGlyph onGlyph) {
    int pen = 0;
    for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
        int n = glyphNumber(static_cast<uint8_t>(text[i]));
        if (n == -1) {
            pen += 4;
        } else if (n >= 0) {
            const Glyph& g = glyphByNumber(n);
            onGlyph(g, pen);
            pen += advance(g);
        }
    }
    return pen;
}

void drawText(Canvas& c, int x, int y, std::string_view text, uint8_t colour) {
    layOutText(
        text, [](const Glyph& g) { return g.width + 1; },
        [&](const Glyph& g, int pen) {
            for (int r = 0; r < 8; ++r)
                for (int k = 0; k < 6; ++k)
                    if (g.ink[r][k]) c.set(x + pen + k, y + r, colour);
        });
}

void drawShadowedText(Canvas& c, int x, int y, std::string_view text, uint8_t colour, uint8_t shadow) {
    // The shadow goes first, or it would cover pixels of the letters.
    drawText(c, x + 1, y + 1, text, shadow);
    drawText(c, x, y, text, colour);
}

void drawCentredText(Canvas& c, int cx, int y, std::string_view text, uint8_t colour, bool shadow) {
    // textWidth includes the blank column after the last letter: "A B" measures 18 and starts at
    // cx - 9.
    int x = cx - textWidth(text) / 2;
    if (shadow) drawShadowedText(c, x, y, text, colour);
    else drawText(c, x, y, text, colour);
}

namespace {

// One EPX (scale2x) step: doubles the mask and rounds the stair steps of
// diagonal strokes.
Mask epx(const Mask& m) {
    Mask out{m.width * 2, m.height * 2, std::vector<uint8_t>(static_cast<std::size_t>(m.width) * m.height * 4, 0)};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            // The neighbours are a above, b right, c left and d below; outside the mask they count
            // as blank.
            bool p = m.at(x, y), a = m.at(x, y - 1), b = m.at(x + 1, y), c = m.at(x - 1, y), d = m.at(x, y + 1);
            bool e1 = p, e2 = p, e3 = p, e4 = p;
            // A quarter takes the value of the two neighbours touching it when they agree and
            // differ from the two opposite. With ink at (0,0) and (1,1) only, the blank pixel
            // (1,0) has c and d set, a and b clear, so e3 alone turns to ink and fills the step.
            if (c == a && c != d && a != b) e1 = a;
            if (a == b && a != c && b != d) e2 = b;
            if (d == c && d != b && c != a) e3 = c;
            if (b == d && b != a && d != c) e4 = d;
            auto put = [&](int ox, int oy, bool v) { out.bits[static_cast<std::size_t>(oy) * out.width + ox] = v; };
            put(2 * x, 2 * y, e1);
            put(2 * x + 1, 2 * y, e2);
            put(2 * x, 2 * y + 1, e3);
            put(2 * x + 1, 2 * y + 1, e4);
        }
    return out;
}

}  // namespace

namespace {

// One Scale3x step: triples the mask, rounding stair steps like EPX.
Mask scale3x(const Mask& m) {
    Mask out{m.width * 3, m.height * 3, std::vector<uint8_t>(static_cast<std::size_t>(m.width) * m.height * 9, 0)};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            bool a = m.at(x - 1, y - 1), b = m.at(x, y - 1), c = m.at(x + 1, y - 1);
            bool d = m.at(x - 1, y), e = m.at(x, y), f = m.at(x + 1, y);
            bool g = m.at(x - 1, y + 1), h = m.at(x, y + 1), i = m.at(x + 1, y + 1);
            bool o[9] = {e, e, e, e, e, e, e, e, e};
            // If the pixels above and below agree, or those left and right do, there is no corner
            // to round and the block stays solid.
            if (b != h && d != f) {
                // The corner cells follow the same rule as epx. The cells between them also need a
                // diagonal neighbour unlike e, and the centre o[4] keeps e. With ink at (0,0) and
                // (1,1) only, pixel (1,0) gets just o[6], a ninth of its block.
                o[0] = d == b ? d : e;
                o[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
                o[2] = b == f ? f : e;
                o[3] = (d == b && e != g) || (d == h && e != a) ? d : e;
                o[5] = (b == f && e != i) || (h == f && e != c) ? f : e;
                o[6] = d == h ? d : e;
                o[7] = (d == h && e != i) || (h == f && e != g) ? h : e;
                o[8] = h == f ? f : e;
            }
            for (int k = 0; k < 9; ++k)
                out.bits[static_cast<std::size_t>(3 * y + k / 3) * out.width + 3 * x + k % 3] = o[k];
        }
    return out;
}

// Pen advance of a glyph: its width + 1, or with tight spacing its last
// ink column + 2.
int advanceOf(const Glyph& g, bool tight) {
    if (!tight) return g.width + 1;
    int last = 0;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 6; ++k)
            if (g.ink[r][k]) last = std::max(last, k);
    return last + 2;
}

}  // namespace

int bigTextWidth(std::string_view text, int scale, bool tight) {
    int pen = layOutText(text, [tight](const Glyph& g) { return advanceOf(g, tight); }, [](const Glyph&, int) {});
    // The minus one drops the gap after the last letter. A space counts 4 here, as layOutText
    // moves the pen, not the 5 of textWidth.
    return (pen - 1) * scale;
}

Mask bigTextMask(std::string_view text, int scale, bool tight) {
    // At scale 1 the width is the pen less one, so w is the pen + 2: the last glyph fits with
    // blank columns to its right, and an empty text still gets a mask 2 columns wide.
    int w = bigTextWidth(text, 1, tight) + 3;
    Mask m{w, 8, std::vector<uint8_t>(static_cast<std::size_t>(w) * 8, 0)};
    layOutText(
        text, [tight](const Glyph& g) { return advanceOf(g, tight); },
        [&](const Glyph& g, int pen) {
            for (int r = 0; r < 8; ++r)
                for (int k = 0; k < 6; ++k)
                    if (g.ink[r][k] && pen + k < w) m.bits[static_cast<std::size_t>(r) * w + pen + k] = 1;
        });
    int s = 1;
    // Steps of 3 are taken while s * 3 divides scale, then steps of 2: scale 6 goes 1, 3, 6. Pass
    // a positive product of 2s and 3s; 10 would end at s = 2, and 1 leaves the mask as drawn.
    while (scale % (s * 3) == 0) {
        m = scale3x(m);
        s *= 3;
    }
    while (scale % (s * 2) == 0) {
        m = epx(m);
        s *= 2;
    }
    return m;
}

}  // namespace art

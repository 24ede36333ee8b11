// Paddles, balls, the clock, the referee and the stat block.
#include <cmath>
#include <numbers>

#include "art.h"
#include "palette.h"

namespace art {

namespace {

constexpr int PW = 30, PH = 8;

// Raised edges: light top and left, dark bottom and right, darkest corners.
void bevel(Canvas& p, int lightSteps = 2, int darkSteps = 2) {
    Canvas src = p;
    for (int x = 0; x < PW; ++x) {
        p.set(x, 0, lighter(src.get(x, 0), lightSteps));
        p.set(x, PH - 1, darker(src.get(x, PH - 1), darkSteps));
    }
    for (int y = 1; y < PH - 1; ++y) {
        p.set(0, y, lighter(src.get(0, y), lightSteps - 1 > 0 ? lightSteps - 1 : 1));
        p.set(PW - 1, y, darker(src.get(PW - 1, y), darkSteps));
    }
    p.set(0, PH - 1, darker(src.get(0, PH - 1), darkSteps + 1));
    p.set(PW - 1, 0, darker(src.get(PW - 1, 0), 1));
    p.set(PW - 1, PH - 1, darker(src.get(PW - 1, PH - 1), darkSteps + 2));
}

// A horizontal body shaded from a ramp: brighter towards the top.
void shadedBody(Canvas& p, Ramp r, int top, int bottom) {
    for (int y = 0; y < PH; ++y) {
        int level = top + (bottom - top) * y / (PH - 1);
        for (int x = 0; x < PW; ++x) p.set(x, y, r.at(level));
    }
}

Canvas paddlePlain() {  // PERUSMAILA: orange body, fine red pinstripe, white gleam
    Canvas p(PW, PH);
    shadedBody(p, Golds, 12, 7);
    for (int x = 2; x < PW - 2; ++x) p.set(x, 5, Reds.at(8));
    for (int x = 3; x < PW - 3; ++x)
        if (x % 6 != 0) p.set(x, 6, Golds.at(6));
    for (int x = 4; x < 12; ++x) p.set(x, 1, Golds.at(15));
    p.set(24, 2, White);
    p.set(25, 2, Golds.at(15));
    return p;
}

Canvas paddleBlueAvenger() {  // SININEN KOSTAJA: blue with speed streaks
    Canvas p(PW, PH);
    shadedBody(p, Blues, 11, 5);
    for (int y = 2; y <= 5; ++y) {
        int start = 18 - (y - 2) * 3;
        for (int x = start; x < start + 9; ++x) p.set(x, y, Blues.at(13));
    }
    for (int x = 3; x < 10; ++x) p.set(x, 3, Blues.at(14));
    for (int x = 5; x < 9; ++x) p.set(x, 5, Blues.at(12));
    return p;
}

Canvas paddleFinland() {  // SUOMI-MAILA: white with the blue Nordic cross
    Canvas p(PW, PH);
    p.fill(White);
    for (int x = 0; x < PW; ++x)
        for (int y = 0; y < PH; ++y) {
            bool band = (y >= 3 && y <= 4) || (x >= 8 && x <= 12);
            p.set(x, y, band ? FlagBlue : (y >= 6 ? Greys.at(13) : White));
        }
    return p;
}

Canvas paddleRedMessiah() {  // PUNAINEN MESSIAS: red with golden trim and cross
    Canvas p(PW, PH);
    shadedBody(p, Reds, 8, 4);
    for (int x = 1; x < PW - 1; ++x) {
        p.set(x, 1, Golds.at(13));
        p.set(x, 6, Golds.at(9));
    }
    for (int y = 2; y <= 5; ++y) p.set(15, y, Golds.at(15));
    for (int x = 13; x <= 17; ++x) p.set(x, 3, Golds.at(15));
    return p;
}

Canvas paddleWindowFlag() {  // WINBESILLI: the four-pane flag, gently waving
    Canvas p(PW, PH);
    p.fill(Charcoal);
    for (int x = 1; x < PW - 1; ++x) {
        int split = 4 + (x >= 10 && x < 20 ? 1 : 0);  // the middle of the flag dips a little
        int top = (x >= 10 && x < 20) ? 2 : 1, bottom = (x >= 10 && x < 20) ? 7 : 6;
        for (int y = top; y < bottom && y < PH - 1; ++y) {
            if (x == 14 || x == 15 || y == split) continue;
            bool left = x < 14, upper = y < split;
            uint8_t c = upper ? (left ? Reds.at(10) : Grass.at(10)) : (left ? Blues.at(10) : Golds.at(14));
            p.set(x, y, c);
        }
    }
    return p;
}

Canvas paddleBlueDeath() {  // SININEN KUOLEMA: light blue with a little skull
    Canvas p(PW, PH);
    shadedBody(p, Ice, 10, 5);
    static const char* skull[6] = {".###.", "#####", "#.#.#", "#####", ".#.#.", ".###."};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) {
            if (skull[y][x] == '#') p.set(13 + x, 1 + y, White);
            else if (y == 2 || y == 4) p.set(13 + x, 1 + y, Navy);
        }
    for (int x = 3; x < 10; ++x) p.set(x, 4, Ice.at(14));
    for (int x = 21; x < 28; ++x) p.set(x, 4, Ice.at(14));
    return p;
}

Canvas paddleBeast() {  // PETO: tiger stripes
    Canvas p(PW, PH);
    shadedBody(p, Golds, 11, 6);
    for (int s = 0; s < 7; ++s) {
        int x0 = 2 + s * 4 + (s % 2);
        for (int y = 0; y < PH; ++y) {
            int len = (y == 0 || y == PH - 1) ? 2 : (s % 2 ? 1 : 2);
            int shift = (y < 4) ? (4 - y) / 2 : (y - 3) / 2;
            for (int k = 0; k < len; ++k)
                if ((s + y) % 5 != 0) p.set(x0 + shift + k, y, Black);
        }
    }
    return p;
}

Canvas paddleUfo() {  // UFO: polished metal with a row of lights
    Canvas p(PW, PH);
    static const int levels[PH] = {6, 7, 5, 3, 3, 2, 1, 1};
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) p.set(x, y, Steel.at(levels[y]));
    static const uint8_t lights[3] = {Cyan, Lemon, Reds.at(12)};
    for (int i = 0; i < 7; ++i) {
        int x = 3 + i * 4;
        p.set(x, 4, lights[i % 3]);
        p.set(x + 1, 4, lights[i % 3]);
        p.set(x, 3, White);
    }
    for (int x = 6; x < 24; ++x) p.set(x, 1, White);
    return p;
}

Canvas paddleDos() {  // DOSSIILI: black with grey text on it
    Canvas p(PW, PH);
    p.fill(Black);
    Rng rng(0xD055);
    for (int row = 0; row < 2; ++row) {
        int y = 2 + row * 3;
        int x = 2;
        if (row == 0) {  // a prompt: C:\>
            static const char* prompt[2] = {"##.#.#.#", "#..#..#."};
            for (int k = 0; k < 8; ++k) {
                if (prompt[0][k] == '#') p.set(x + k, y, Steel.at(5));
                if (prompt[1][k] == '#') p.set(x + k, y + 1, Steel.at(5));
            }
            x += 10;
        }
        while (x < PW - 3) {
            int word = rng.range(2, 5);
            for (int k = 0; k < word && x + k < PW - 2; ++k) {
                if (rng.below(4)) p.set(x + k, y, Steel.at(4));
                if (rng.below(3)) p.set(x + k, y + 1, Steel.at(3));
            }
            x += word + 1;
        }
    }
    p.set(26, 5, Steel.at(7));
    p.set(27, 5, Steel.at(7));
    p.set(26, 6, Steel.at(7));
    p.set(27, 6, Steel.at(7));
    return p;
}

Canvas paddleLeviathan() {  // LEVIATHAN: deep sea green scales
    Canvas p(PW, PH);
    shadedBody(p, Sea, 6, 2);
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) {
            int row = y / 2, off = (row % 2) * 2;
            int cx = (x + off) % 4;
            if (y % 2 == 0 && (cx == 1 || cx == 2)) p.set(x, y, Sea.at(9 - y / 2));
            if (y % 2 == 1 && cx == 0) p.set(x, y, Sea.at(8 - y / 2));
        }
    return p;
}

Canvas paddleArmageddon() {  // HARMAGEDDON: black, with flames streaming from the front end
    Canvas p(PW, PH);
    p.fill(Black);
    for (int y = 0; y < PH; ++y) {
        double reach = 17 + 7 * std::sin(y * 1.7 + 0.5) + hashNoise(y, 1, 77) * 4;
        for (int x = 0; x < PW; ++x) {
            if (x > reach) continue;
            double t = x / reach;
            double flicker = hashNoise(x, y, 78) * 0.25;
            uint8_t c = t + flicker < 0.45 ? Golds.at(15) : t + flicker < 0.8 ? Orange : Reds.at(8);
            p.set(x, y, c);
        }
    }
    for (int x = 22; x < PW - 1; x += 3) p.set(x, 3 + (x % 2), Reds.at(5));  // embers
    return p;
}

Canvas paddleUgly() {  // LUUVITONEN: a clash of mismatched blotches
    Canvas p(PW, PH);
    static const uint8_t colours[6] = {Olive.at(8), Pink, Wood.at(6), Violets.at(9), Lime, Golds.at(4)};
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) {
            double n = smoothNoise(x, y * 1.6, 4.0, 1212);
            int k = static_cast<int>(n * 6) % 6;
            p.set(x, y, colours[k]);
        }
    p.set(7, 3, Black);
    p.set(21, 5, White);
    return p;
}

Canvas paddleCamo() {  // MAASTOMAILA: camouflage
    Canvas p(PW, PH);
    static const uint8_t colours[4] = {Olive.at(6), Grass.at(4), Wood.at(4), Forest.at(2)};
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) {
            double n = smoothNoise(x * 0.8, y * 1.3, 3.0, 1313) * 0.7 + smoothNoise(x, y, 1.7, 1314) * 0.3;
            int k = n < 0.38 ? 0 : n < 0.52 ? 1 : n < 0.64 ? 2 : 3;
            p.set(x, y, colours[k]);
        }
    return p;
}

Canvas paddleChequered() {  // RUUTULIPPUMAILA: chequered flag
    Canvas p(PW, PH);
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) p.set(x, y, ((x / 2 + y / 2) % 2) ? Black : White);
    return p;
}

Canvas paddleViolet() {  // REVANSSIMAILA: violet with a lilac sheen
    Canvas p(PW, PH);
    shadedBody(p, Violets, 10, 5);
    for (int x = 0; x < PW; ++x) {
        int y = 1 + (x * 5) / PW;
        if (x > 4 && x < 26) p.set(x, y, Violets.at(14));
    }
    for (int x = 20; x < 27; ++x) p.set(x, 5, Pink);
    return p;
}

Canvas paddleWood() {  // PUUSILMÄ: wooden, with a knot in the grain
    Canvas p(PW, PH);
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) {
            double dx = (x - 16) / 3.2, dy = (y - 3.5) / 1.6;
            double d = std::sqrt(dx * dx + dy * dy);
            double grain = std::sin((y + 0.6 * std::exp(-d * 0.7) * (x - 16) * 0.35) * 2.1 + d * 1.6);
            int level = 9 + static_cast<int>(std::lround(grain * 1.6));
            p.set(x, y, Wood.at(level));
        }
    // The knot: a dark eye with a lighter ring round it.
    p.set(15, 3, Wood.at(3));
    p.set(16, 3, Wood.at(1));
    p.set(17, 3, Wood.at(2));
    p.set(15, 4, Wood.at(2));
    p.set(16, 4, Wood.at(1));
    p.set(17, 4, Wood.at(3));
    p.set(14, 3, Wood.at(13));
    p.set(18, 4, Wood.at(13));
    return p;
}

}  // namespace

Canvas drawPaddle(int number) {
    Canvas p;
    switch (number) {
        case 1: p = paddlePlain(); break;
        case 2: p = paddleBlueAvenger(); break;
        case 3: p = paddleFinland(); break;
        case 4: p = paddleRedMessiah(); break;
        case 5: p = paddleWindowFlag(); break;
        case 6: p = paddleBlueDeath(); break;
        case 7: p = paddleBeast(); break;
        case 8: p = paddleUfo(); break;
        case 9: p = paddleDos(); break;
        case 10: p = paddleLeviathan(); break;
        case 11: p = paddleArmageddon(); break;
        case 12: p = paddleUgly(); break;
        case 13: p = paddleCamo(); break;
        case 14: p = paddleChequered(); break;
        case 15: p = paddleViolet(); break;
        default: p = paddleWood(); break;
    }
    bevel(p);
    return p;
}

Canvas drawBall(int level) {
    int n = level + 4;
    Canvas b(n, n, Transparent);
    double r = n / 2.0, c = n / 2.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double dx = x + 0.5 - c, dy = y + 0.5 - c;
            if (dx * dx + dy * dy > r * r + 0.35 * r) continue;
            // A little shading for the previews; the game draws only the shape.
            double light = (-dx - dy) / (2 * r);
            b.set(x, y, light > 0.35 ? Lemon : light < -0.45 ? Golds.at(11) : BallColour);
        }
    return b;
}

Canvas drawClock(int frame) {
    Canvas k(9, 11, Transparent);
    // Winding crown and stem.
    k.hline(3, 5, 0, Steel.at(5));
    k.set(4, 1, Steel.at(3));
    // Case and face.
    k.disc(4.5, 6.5, 4.5, Charcoal);
    k.disc(4.5, 6.5, 3.6, White);
    k.set(2, 4, Silver);
    k.set(6, 4, Silver);
    // The hand: eight positions round the dial, one per frame.
    double a = (frame - 1) * std::numbers::pi / 4;
    int cx = 4, cy = 6;
    for (int s = 1; s <= 3; ++s) {
        int x = cx + static_cast<int>(std::lround(std::sin(a) * s * 0.95));
        int y = cy - static_cast<int>(std::lround(std::cos(a) * s * 0.95));
        k.set(x, y, s == 3 ? Reds.at(9) : Black);
    }
    k.set(cx, cy, Black);
    return k;
}

Canvas drawReferee(int frame) {
    Canvas r(27, 33, Transparent);
    const uint8_t skin = Skin.at(10), skinDark = Skin.at(7);
    const uint8_t shirtDark = Black, shirtLight = White;
    auto shirt = [&](int x) { return ((x / 2) % 2) ? shirtLight : shirtDark; };

    // Legs and shoes.
    for (int y = 26; y <= 30; ++y) {
        for (int x = 10; x <= 12; ++x) r.set(x, y, y >= 29 ? Black : skin);
        for (int x = 14; x <= 16; ++x) r.set(x, y, y >= 29 ? Black : skin);
    }
    r.hline(9, 12, 31, Charcoal);
    r.hline(14, 17, 31, Charcoal);
    // Shorts.
    r.fillRect(9, 23, 17, 25, Black);
    r.vline(13, 25, 25, Transparent);
    // Shirt with stripes and collar.
    for (int y = 14; y <= 22; ++y)
        for (int x = 9; x <= 17; ++x) r.set(x, y, shirt(x - 9));
    r.hline(10, 16, 14, Black);
    r.set(12, 14, skin);
    r.set(13, 14, skin);
    r.set(14, 14, skin);
    r.set(13, 15, skin);
    // Head: hair, face, eyes, whistle.
    r.ellipse(13.5, 9.5, 3.6, 4.1, skin);
    r.hline(11, 16, 5, Black);
    r.hline(10, 17, 6, Black);
    r.set(10, 7, Black);
    r.set(17, 7, Black);
    r.set(12, 9, Black);
    r.set(15, 9, Black);
    r.set(13, 11, skinDark);
    r.set(14, 11, skinDark);
    r.set(14, 12, Silver);
    r.vline(13, 13, 13, skinDark);

    // Arms: shoulder points, then each frame's pose.
    auto arm = [&](double sx, double sy, double ex, double ey) {
        double mx = sx + (ex - sx) * 0.55, my = sy + (ey - sy) * 0.55;
        r.thickLine(sx, sy, mx, my, 1.15, shirtDark);
        r.thickLine(mx, my, ex, ey, 1.0, skin);
        r.disc(ex, ey, 1.2, skin);
    };
    const double lsX = 8.0, rsX = 19.0, sY = 15.5;
    switch (frame) {
        case 1:  // idle: arms down
            arm(lsX, sY, 6.5, 23.5);
            arm(rsX, sY, 20.5, 23.5);
            break;
        case 2:  // pointing at the end wall
            arm(lsX, sY, 6.5, 23.5);
            arm(rsX, sY, 25.0, 4.0);
            r.thickLine(25.0, 4.0, 25.8, 1.6, 0.6, skin);
            break;
        case 3:  // warning: a card raised high
            arm(lsX, sY, 6.5, 23.5);
            arm(rsX, sY, 22.0, 5.0);
            r.fillRect(20, 0, 24, 4, Golds.at(15));
            r.rect(20, 0, 24, 4, Golds.at(11));
            break;
        default:  // goal: both arms up
            arm(lsX, sY, 3.0, 3.5);
            arm(rsX, sY, 24.0, 3.5);
            r.set(12, 12, Black);  // open mouth, cheering
            r.set(13, 12, Black);
            break;
    }

    // A dark outline keeps the figure readable on any ground.
    Canvas out = r;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            if (r.get(x, y) != Transparent) continue;
            bool near = false;
            for (int d = 0; d < 4 && !near; ++d) {
                static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                int nx = x + dx[d], ny = y + dy[d];
                if (r.inside(nx, ny) && r.get(nx, ny) != Transparent && r.get(nx, ny) != Black) near = true;
            }
            if (near) out.set(x, y, Greys.at(1));
        }
    return out;
}

Canvas drawBlock() {
    Canvas b(10, 13, Transparent);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 10; ++x) {
            int level = 11 - y / 3;
            b.set(x, y, Grass.at(level));
        }
    for (int x = 1; x < 9; ++x) {
        b.set(x, 0, Grass.at(15));
        b.set(x, 12, Grass.at(3));
    }
    for (int y = 1; y < 12; ++y) {
        b.set(0, y, Grass.at(14));
        b.set(9, y, Grass.at(4));
    }
    b.set(2, 2, White);
    b.set(3, 2, Grass.at(15));
    b.set(2, 3, Grass.at(15));
    // Rounded corners.
    b.set(0, 0, Transparent);
    b.set(9, 0, Transparent);
    b.set(0, 12, Transparent);
    b.set(9, 12, Transparent);
    return b;
}

}  // namespace art

// Drawing surface of the artwork generator: an indexed-colour image with the
// few primitives the pictures and sprites are built from.
#pragma once

#include <cstdint>
#include <vector>

namespace art {

// Small deterministic generator (xorshift32); every texture starts from a
// fixed seed so the files come out the same on every run.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
};

// Repeatable value noise in 0..1 from integer lattice coordinates.
double hashNoise(int x, int y, uint32_t seed);
// Smooth value noise in 0..1 at real coordinates, lattice spacing 'scale'.
double smoothNoise(double x, double y, double scale, uint32_t seed);

// 4 x 4 ordered dither threshold in 0..1 for pixel (x, y).
double bayer(int x, int y);

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    Canvas() = default;
    Canvas(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t get(int x, int y) const { return inside(x, y) ? pixels[static_cast<std::size_t>(y) * width + x] : 0; }
    void set(int x, int y, uint8_t c) {
        if (inside(x, y)) pixels[static_cast<std::size_t>(y) * width + x] = c;
    }

    void fill(uint8_t c);
    void fillRect(int x1, int y1, int x2, int y2, uint8_t c);  // inclusive corners
    void rect(int x1, int y1, int x2, int y2, uint8_t c);      // outline
    void hline(int x1, int x2, int y, uint8_t c);
    void vline(int x, int y1, int y2, uint8_t c);
    void thickLine(double x1, double y1, double x2, double y2, double radius, uint8_t c);
    // A filled circle around a real centre.
    void disc(double cx, double cy, double r, uint8_t c);
    // Filled ellipse.
    void ellipse(double cx, double cy, double rx, double ry, uint8_t c);
    // Copies src with its top-left at (x, y); 'transparent' (if >= 0) is skipped.
    void blit(const Canvas& src, int x, int y, int transparent = -1);
    Canvas crop(int x, int y, int w, int h) const;
    // Nearest-neighbour enlargement.
    Canvas scaled(int factor) const;
};

// A colour picked from a ramp of consecutive palette entries by a level in
// 0..1, dithered with the ordered pattern so gradients stay calm.
uint8_t rampShade(int first, int count, double level, int x, int y);

}  // namespace art

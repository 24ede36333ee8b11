/*
 * Draws shapes, copies and textures into a buffer of palette indices. Lines, outlines, discs and
 * blits write through set, which drops pixels outside the canvas, so shapes may hang over an edge;
 * fillRect clips its own loops instead. The noise and dither functions keep no state: the same
 * coordinates and seed give the same value, with smoothNoise blending hashNoise values and
 * rampShade comparing against bayer.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

double hashNoise(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps, so negative coordinates are valid input too.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits and divides by their largest value, so both 0 and 1 can occur.
    return (h & 0xFFFFFF) / 16777215.0;
}

double smoothNoise(double x, double y, double scale, uint32_t seed) {
    double fx = x / scale, fy = y / scale;
    // floor, not a plain cast: -0.5 must fall in cell -1 with fraction 0.5, or the noise would
    // break at zero.
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    // Flattens the slope at both ends of a cell, so no creases show along the lattice lines.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    double c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

double bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The mask repeats the matrix every four pixels, also for negative coordinates. Thresholds run
    // from 0.03125 to 0.96875, never 0 or 1.
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

uint8_t rampShade(int first, int count, double level, int x, int y) {
    level = std::clamp(level, 0.0, 1.0) * (count - 1);
    int base = static_cast<int>(std::floor(level));
    double frac = level - base;
    // With count 5 and level 0.6 the position is 2.4, so 6 of every 16 pixels take entry 3 and the
    // rest entry 2. A whole position gives one flat colour.
    if (frac > bayer(x, y)) ++base;
    base = std::clamp(base, 0, count - 1);
    return static_cast<uint8_t>(first + base);
}

void Canvas::fill(uint8_t c) { std::fill(pixels.begin(), pixels.end(), c); }

// Corners given in reverse order draw nothing here, whereas hline and vline swap theirs.
void Canvas::fillRect(int x1, int y1, int x2, int y2, uint8_t c) {
    for (int y = std::max(0, y1); y <= std::min(height - 1, y2); ++y)
        for (int x = std::max(0, x1); x <= std::min(width - 1, x2); ++x) pixels[static_cast<std::size_t>(y) * width + x] = c;
}

void Canvas::rect(int x1, int y1, int x2, int y2, uint8_t c) {
    hline(x1, x2, y1, c);
    hline(x1, x2, y2, c);
    vline(x1, y1, y2, c);
    vline(x2, y1, y2, c);
}

void Canvas::hline(int x1, int x2, int y, uint8_t c) {
    if (x1 > x2) std::swap(x1, x2);
    for (int x = x1; x <= x2; ++x) set(x, y, c);
}

void Canvas::vline(int x, int y1, int y2, uint8_t c) {
    if (y1 > y2) std::swap(y1, y2);
    for (int y = y1; y <= y2; ++y) set(x, y, c);
}

void Canvas::thickLine(double x1, double y1, double x2, double y2, double radius, uint8_t c) {
    int minX = static_cast<int>(std::floor(std::min(x1, x2) - radius - 1));
    int maxX = static_cast<int>(std::ceil(std::max(x1, x2) + radius + 1));
    int minY = static_cast<int>(std::floor(std::min(y1, y2) - radius - 1));
    int maxY = static_cast<int>(std::ceil(std::max(y1, y2) + radius + 1));
    double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // Nearest point on the segment, as a fraction of its length. Clamping rounds the ends,
            // and a zero-length line becomes a disc instead of dividing by zero.
            double t = len2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / len2, 0.0, 1.0) : 0.0;
            double qx = x1 + t * dx - px, qy = y1 + t * dy - py;
            if (qx * qx + qy * qy <= radius * radius) set(x, y, c);
        }
}

void Canvas::disc(double cx, double cy, double r, uint8_t c) { ellipse(cx, cy, r, r, c); }

void Canvas::ellipse(double cx, double cy, double rx, double ry, uint8_t c) {
    int minX = static_cast<int>(std::floor(cx - rx - 1)), maxX = static_cast<int>(std::ceil(cx + rx + 1));
    int minY = static_cast<int>(std::floor(cy - ry - 1)), maxY = static_cast<int>(std::ceil(cy + ry + 1));
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            // Measures from pixel centres: radius 1 around (2, 2) covers the four pixels from (1,
            // 1) to (2, 2).
            double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            if (u * u + v * v <= 1.0) set(x, y, c);
        }
}

void Canvas::blit(const Canvas& src, int x, int y, int transparent) {
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i) {
            uint8_t c = src.get(i, j);
            // A negative value copies every pixel, index 0 included.
            if (transparent >= 0 && c == transparent) continue;
            set(x + i, y + j, c);
        }
}

Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    // Parts of the area outside the source come out as 0, because get returns that there.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.set(i, j, get(x + i, y + j));
    return out;
}

Canvas Canvas::scaled(int factor) const {
    Canvas out(width * factor, height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels[static_cast<std::size_t>(y) * out.width + x] = get(x / factor, y / factor);
    return out;
}

}  // namespace art

// The discrete Fourier transform, for the tests that listen to the sound.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

// In place, radix 2 (the size a power of two); inverse: the transform back,
// without the division by the size. The arithmetic is on the parts (the
// layout of std::complex is an array of two), so that it stays quick in the
// unoptimised builds the sanitizers test with.
inline void fourier(std::vector<std::complex<double>>& values, bool inverse = false) {
    const std::size_t n = values.size();
    double* a = reinterpret_cast<double*>(values.data());
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(a[2 * i], a[2 * j]);
            std::swap(a[2 * i + 1], a[2 * j + 1]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double turn = (inverse ? 2 : -2) * M_PI / static_cast<double>(len);
        const double stepRe = std::cos(turn), stepIm = std::sin(turn);
        for (std::size_t start = 0; start < n; start += len) {
            double wRe = 1, wIm = 0;
            double* x = a + 2 * start;
            double* y = x + len;
            for (std::size_t k = 0; k < len / 2; ++k, x += 2, y += 2) {
                const double yRe = y[0] * wRe - y[1] * wIm, yIm = y[0] * wIm + y[1] * wRe;
                y[0] = x[0] - yRe;
                y[1] = x[1] - yIm;
                x[0] += yRe;
                x[1] += yIm;
                const double w = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = w;
            }
        }
    }
}

// Rounding of real quotients to whole pixels and speeds.
#pragma once

#include <cmath>
#include <cstdint>

// Nearest integer, an exact half going to the even neighbour
// (2.5 -> 2, -2.5 -> -2, -1.5 -> -2, -0.5 -> 0, 1.5 -> 2).
inline int32_t roundHalfEven(double r) {
    double f = std::floor(r);
    double diff = r - f;
    if (diff > 0.5) return static_cast<int32_t>(f + 1.0);
    if (diff < 0.5) return static_cast<int32_t>(f);
    return static_cast<int32_t>(std::fmod(f, 2.0) == 0.0 ? f : f + 1.0);
}

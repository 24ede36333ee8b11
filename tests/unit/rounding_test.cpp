/*
 * Checks roundHalfEven with tables of doubles and expected integers; a mismatch prints its input
 * and the loop carries on.
 */
#include "common/rounding.h"

#include <gtest/gtest.h>

namespace {

struct RoundCase {
    double value;
    int32_t expected;
};

TEST(RoundHalfEven, ExactHalvesGoToTheEvenNeighbour) {
    // Both signs appear because truncating or rounding away from zero would still pass some rows:
    // 2.5 must give 2, yet 1.5 and -12.0 / 8.0 (-1.5) give 2 and -2.
    const RoundCase cases[] = {
        {2.5, 2}, {-2.5, -2}, {-1.5, -2}, {-0.5, 0}, {1.5, 2},
        {0.5, 0}, {3.5, 4},   {-3.5, -4}, {4.5, 4},  {-12.0 / 8.0, -2},
    };
    for (const RoundCase& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.expected) << c.value;
}

TEST(RoundHalfEven, OtherValuesGoToTheNearestInteger) {
    const RoundCase cases[] = {
        {0.0, 0},        {-0.0, 0},        {2.4, 2},         {2.6, 3},         {-0.4, 0},
        {-0.6, -1},      {5.0 / 7.0, 1},   {-5.0 / 7.0, -1}, {4.0 / 3.0, 1},   {5.0 / 3.0, 2},
        {-13.0 / 8.0, -2}, {7.0, 7},       {-7.0, -7},       {32768.0, 32768}, {-32768.0, -32768},
    };
    for (const RoundCase& c : cases) EXPECT_EQ(roundHalfEven(c.value), c.expected) << c.value;
}

}  // namespace

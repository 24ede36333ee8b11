/*
 * Finds lighter and darker relatives of a palette colour. Both functions first step along the
 * colour's ramp; when it has none, or the step would leave the ramp, they mix in RGB and take the
 * nearest palette entry instead.
 */
#include <algorithm>
#include <cmath>

#include "art.h"
#include "palette.h"

namespace art {

namespace {

const Ramp ramps[] = {Greys, Reds, Golds, Grass, Olive, Wood, Ice, Blues, Violets, Skin, Forest, Sea, Dusk, Steel};

const Ramp* rampOf(uint8_t c) {
    // These three never step along a ramp: null sends them to the mixing path.
    if (c == BallColour || c == NameBoxFill || c == Heading) return nullptr;
    for (const Ramp& r : ramps)
        if (c >= r.first && c < r.first + r.count) return &r;
    return nullptr;
}

uint8_t scaleColour(uint8_t c, double towardWhite, double factor) {
    const auto& p = masterPalette();
    double rgb[3];
    for (int k = 0; k < 3; ++k) {
        double v = p[c * 3 + k] * factor;
        rgb[k] = v + (255 - v) * towardWhite;
    }
    return nearestColour(static_cast<int>(rgb[0]), static_cast<int>(rgb[1]), static_cast<int>(rgb[2]));
}

}  // namespace

uint8_t lighter(uint8_t c, int steps) {
    if (const Ramp* r = rampOf(c)) {
        int i = c - r->first + steps;
        if (i < r->count) return r->at(i);
    }
    uint8_t out = c;
    // Mixing starts from c, not from the ramp's end, and snaps to the palette after each step.
    for (int s = 0; s < steps; ++s) out = scaleColour(out, 0.18, 1.0);
    return out;
}

uint8_t darker(uint8_t c, int steps) {
    if (const Ramp* r = rampOf(c)) {
        int i = c - r->first - steps;
        if (i >= 0) return r->at(i);
    }
    uint8_t out = c;
    for (int s = 0; s < steps; ++s) out = scaleColour(out, 0.0, 0.72);
    return out;
}

}  // namespace art

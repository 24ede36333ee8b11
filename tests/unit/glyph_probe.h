// A font whose glyphs can be read back from a page: glyph g inks only its
// left column, in the rows of the set bits of g + 1 (rows 0 to 5). Glyphs of
// one text never share a column, so the glyphs drawn and their pen positions
// can be recovered from the pixels of one colour.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/font.h"
#include "display/stores.h"

namespace probe {

inline void fillProbeFont() {
    for (int g = 0; g < 51; ++g)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x)
                glyphBank[glyphOffset(g, x, y)] = (x == 0 && y < 6 && (((g + 1) >> y) & 1)) ? 0 : 1;
}

using Glyphs = std::vector<std::pair<int, int>>;  // (column, glyph)

// The glyphs found in colour on rows y to y + 5, columns x0 to x1.
inline Glyphs readGlyphs(const uint8_t* page, int x0, int x1, int y, uint8_t colour) {
    Glyphs found;
    for (int x = x0; x <= x1; ++x) {
        int bits = 0;
        for (int r = 0; r < 6; ++r)
            if (page[(y + r) * pageWidth + x] == colour) bits |= 1 << r;
        if (bits != 0) found.emplace_back(x, bits - 1);
    }
    return found;
}

// Where drawText puts the glyphs of text drawn at column x.
inline Glyphs expectedGlyphs(std::string_view text, int x) {
    Glyphs expected;
    int pen = 0;
    for (char c : text) {
        GlyphInfo info = glyphFor(static_cast<uint8_t>(c));
        if (info.glyph == -1) {
            pen += 4;
            continue;
        }
        expected.emplace_back(x + pen, info.glyph);
        pen += info.width + 1;
    }
    return expected;
}

}  // namespace probe

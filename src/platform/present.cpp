/*
 * Turns a 320 x 200 picture of palette indices into 32-bit pixels and scales it to a given size.
 * convertToArgb32 looks each index up in a colour table that it keeps between calls, so a steady
 * palette costs one comparison. The scaling is worked out beforehand, one ScaleAxis per direction,
 * and scalePicture then follows those tables without further geometry. An axis must therefore be
 * built again whenever its output size changes. Rows go through scaleRow across and blendRows
 * down, with SSE2 where the processor has it and plain loops for the rest.
 */
#include "platform/present.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/backend.h"

// The masks drop the top two bits, so a component of 127 gives the same colour as 63.
uint32_t colourOfEntry(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (uint32_t(scaleComponent(r & 63)) << 16) | (uint32_t(scaleComponent(g & 63)) << 8) |
           uint32_t(scaleComponent(b & 63));
}

void buildColourTable(const uint8_t* palette6, uint32_t* table) {
    for (int i = 0; i < 256; ++i) table[i] = colourOfEntry(palette6[3 * i], palette6[3 * i + 1], palette6[3 * i + 2]);
}

void convertWithTable(const uint8_t* __restrict screen, const uint32_t* __restrict table, uint32_t* __restrict out) {
    // Eight indices per load.
    for (int i = 0; i < 64000; i += 8) {
        uint64_t x;
        // memcpy reads eight bytes without any demand on alignment. The lowest byte is taken as
        // the first pixel, which is little-endian order. 64000 divides by 8, so no tail is left
        // over.
        std::memcpy(&x, screen + i, 8);
        out[i] = table[x & 0xFF];
        out[i + 1] = table[(x >> 8) & 0xFF];
        out[i + 2] = table[(x >> 16) & 0xFF];
        out[i + 3] = table[(x >> 24) & 0xFF];
        out[i + 4] = table[(x >> 32) & 0xFF];
        out[i + 5] = table[(x >> 40) & 0xFF];
        out[i + 6] = table[(x >> 48) & 0xFF];
        out[i + 7] = table[x >> 56];
    }
}

void convertToArgb32(const uint8_t* screen, const uint8_t* palette6, uint32_t* out) {
    static uint8_t tablePalette[768];
    static uint32_t table[256];
    static bool built = false;
    // The flag matters on the first call: the static copy starts as zeros, so an all-black palette
    // would compare equal and the table would stay unbuilt, with alpha 0.
    if (!built || std::memcmp(tablePalette, palette6, sizeof tablePalette) != 0) {
        std::memcpy(tablePalette, palette6, sizeof tablePalette);
        buildColourTable(palette6, table);
        built = true;
    }
    convertWithTable(screen, table, out);
}

void buildScaleAxis(int sourceSize, int outSize, ScaleAxis& axis) {
    // The tables hold 320 * 16 entries, so this clamp keeps the loop inside them for a sourceSize
    // up to 320. The multiple is then rounded up: 200 rows to 720 give k = 4 and 800 sharp rows.
    outSize = outSize < 1 ? 1 : outSize > sourceSize * 16 ? sourceSize * 16 : outSize;
    int k = (outSize + sourceSize - 1) / sourceSize;
    k = k < 1 ? 1 : k > 16 ? 16 : k;
    const int sharp = sourceSize * k;
    axis.outSize = outSize;
    axis.sourceSize = sourceSize;
    axis.multiple = k;
    for (int i = 0; i < outSize; ++i) {
        // The texel centre that a linear filter samples, in 1/256 of a sharp
        // pixel: (i + 0.5) * sharp / out - 0.5, clamped at the edges.
        int64_t at = ((2 * int64_t(i) + 1) * sharp * 256 / outSize - 256) / 2;
        if (at < 0) at = 0;
        // With 200 to 720, output 3 has at = 867: sharp pixel 3, weight 99. Sharp pixel 3 belongs
        // to source 0 and sharp pixel 4 to source 1, so the output is source 0 blended 99/256
        // towards source 1. Output 2 lies between two sharp pixels of source 0 and needs no blend.
        int sharpPixel = int(at >> 8);
        int w = int(at & 255);
        int a = sharpPixel / k;
        // The last sharp pixel has no neighbour and takes itself. A weight other than 0 thus means
        // that from + 1 is still inside the source, which the scaling loops rely on when they read
        // it.
        int b = sharpPixel + 1 < sharp ? (sharpPixel + 1) / k : a;
        axis.from[i] = uint16_t(a);
        axis.weight[i] = uint16_t(b == a ? 0 : w);
    }
}

namespace {

// Red and blue share one multiplication: blue reaches at most 255 * 256, below bit 16, so it can't
// carry into red. The weights add up to 256 and the shift rounds down: 100 and 200 with w = 64
// give 32000 >> 8 = 125.
inline uint32_t blend(uint32_t c, uint32_t d, uint32_t w) {
    const uint32_t v = 256 - w;
    uint32_t rb = (((c & 0xFF00FFu) * v + (d & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    uint32_t g = (((c & 0x00FF00u) * v + (d & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

// Whole multiples across: every pixel k times, nothing blended.
void repeatPixels(const uint32_t* __restrict source, int count, int k, uint32_t* __restrict out) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time at the window's usual multiples.
    auto put = [&out](__m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        out += 4;
    };
    if (k >= 2 && k <= 4) {
        for (; x + 4 <= count; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
            if (k == 2) {
                put(_mm_unpacklo_epi32(v, v));
                put(_mm_unpackhi_epi32(v, v));
            } else if (k == 3) {
                // _MM_SHUFFLE names the highest lane first, so the three stores hold pixels 0 0 0
                // 1, 1 1 2 2 and 2 3 3 3 in memory order.
                put(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
                put(_mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
                put(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            } else {
                put(_mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
                put(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
                put(_mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
                put(_mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
            }
        }
    }
#endif
    // Takes the other multiples and the last count % 4 pixels; put() has already moved out past
    // what was written.
    for (; x < count; ++x, out += k)
        for (int i = 0; i < k; ++i) out[i] = source[x];
}

void scaleRow(const uint32_t* __restrict source, const ScaleAxis& across, uint32_t* __restrict out) {
    // At a whole multiple each weight is 0, so repeating gives the same pixels as the tables
    // would.
    if (across.outSize == across.sourceSize * across.multiple) {
        repeatPixels(source, across.sourceSize, across.multiple, out);
        return;
    }
    for (int x = 0; x < across.outSize; ++x) {
        const uint32_t c = source[across.from[x]];
        const uint32_t w = across.weight[x];
        out[x] = w == 0 ? c : blend(c, source[across.from[x] + 1], w);
    }
}

// A row between two rows, w/256 of the way from a to b: the same sums as
// blend(), four pixels at a time where the processor has SSE2.
void blendRows(const uint32_t* __restrict a, const uint32_t* __restrict b, uint32_t w, uint32_t* __restrict dest,
               int width) {
    int x = 0;
#if defined(__SSE2__)
    // Each 8-bit channel widened to 16 bits: c * (256 - w) + d * w is at most
    // 255 * 256 and so fits, as in the packed form above.
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightB = _mm_set1_epi16(int16_t(w));
    const __m128i weightA = _mm_set1_epi16(int16_t(256 - w));
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), weightA),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), weightB)),
                                           8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), weightA),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), weightB)),
                                            8);
        // After the shift each channel is at most 255, so the saturating pack changes nothing.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x), _mm_or_si128(_mm_packus_epi16(low, high), alpha));
    }
#endif
    for (; x < width; ++x) dest[x] = blend(a[x], b[x], w);
}

}  // namespace

void scalePicture(const uint32_t* source, const ScaleAxis& across, const ScaleAxis& down, uint32_t* out, int pitch,
                  uint32_t* row) {
    const int width = across.outSize;
    if (width == across.sourceSize * across.multiple) {
        // Whole multiples across (the window's default sizes): repeating a
        // pixel and blending two rows commute, so the rows are blended at the
        // source's width and only then repeated, with the very same sums.
        for (int y = 0; y < down.outSize; ++y) {
            // pitch counts pixels, not bytes, and may exceed the width; what lies beyond the width
            // in a row is left untouched.
            uint32_t* dest = out + std::size_t(y) * pitch;
            // Both weights must be 0, as the same source row may be plain in one output row and
            // blended in the next: with 200 to 720, rows 0 to 2 repeat source row 0, but row 3
            // blends it with row 1.
            if (y > 0 && down.from[y] == down.from[y - 1] && down.weight[y] == 0 && down.weight[y - 1] == 0) {
                // The row above again.
                std::memcpy(dest, dest - pitch, std::size_t(width) * sizeof(uint32_t));
                continue;
            }
            const uint32_t* from = source + down.from[y] * across.sourceSize;
            if (down.weight[y] != 0) {
                blendRows(from, from + across.sourceSize, down.weight[y], row, across.sourceSize);
                from = row;
            }
            scaleRow(from, across, dest);
        }
        return;
    }
    // Two source rows scaled across, kept while the output rows use them.
    uint32_t* rowA = row;
    uint32_t* rowB = row + width;
    int haveA = -1, haveB = -1;
    for (int y = 0; y < down.outSize; ++y) {
        const int a = down.from[y];
        const uint32_t w = down.weight[y];
        // down.from never decreases, so the lower row of one blend often becomes the upper row of
        // the next. Swapping the pointers keeps it, and a source row is scaled across at most once
        // per picture.
        if (haveA != a) {
            if (haveB == a) {
                std::swap(rowA, rowB);
                std::swap(haveA, haveB);
            } else {
                scaleRow(source + a * across.sourceSize, across, rowA);
                haveA = a;
            }
        }
        uint32_t* dest = out + std::size_t(y) * pitch;
        // Leaving here before rowB is filled also keeps the last source row from asking for one
        // after it, since its weight is 0.
        if (w == 0) {
            std::memcpy(dest, rowA, std::size_t(width) * sizeof(uint32_t));
            continue;
        }
        if (haveB != a + 1) {
            scaleRow(source + (a + 1) * across.sourceSize, across, rowB);
            haveB = a + 1;
        }
        blendRows(rowA, rowB, w, dest, width);
    }
}

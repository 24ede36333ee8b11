#include "platform/present.h"

#include <cstring>

#include "platform/backend.h"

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
    if (!built || std::memcmp(tablePalette, palette6, sizeof tablePalette) != 0) {
        std::memcpy(tablePalette, palette6, sizeof tablePalette);
        buildColourTable(palette6, table);
        built = true;
    }
    convertWithTable(screen, table, out);
}

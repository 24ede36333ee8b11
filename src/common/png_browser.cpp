// The browser build's deflate and CRC-32: stored deflate blocks, and the
// CRC by its table. Nothing in the page reads PNG files.
#include <algorithm>
#include <array>

#include "common/png.h"
#include "common/png_deflate.h"

uint32_t crc32(const uint8_t* data, std::size_t n, uint32_t crc) {
    // The table is built on the first call: each entry is the CRC step of one byte value, worked
    // out bit by bit.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on the way in undoes the inversion of an earlier result, so a CRC can be continued
    // piece by piece.
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::vector<uint8_t> deflateData(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        // A stored block's length has 16 bits, so 70000 bytes go as blocks of 65535 and 4465.
        // Empty data still gets its one final block, as the loop tests at the end.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // The stream ends with the Adler-32 of the unpacked data, high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    for (int s = 24; s >= 0; s -= 8) z.push_back(static_cast<uint8_t>(((b << 16) | a) >> s));
    return z;
}

// Inflating fails here, so readIndexedPng returns false in this build.
bool inflateData(const std::vector<uint8_t>&, std::vector<uint8_t>&) { return false; }

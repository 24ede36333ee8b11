// Indexed PNG files: the chunks, the scanlines and their filters.
#include "common/png.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/png_deflate.h"

namespace {

// PNG numbers go high byte first.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A chunk is its length, a four-letter type, the body and a CRC. The CRC covers type and body but
// not the length, so start is taken after the length is written.
void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* body, std::size_t size) {
    put32(out, static_cast<uint32_t>(size));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body, body + size);
    put32(out, crc32(out.data() + start, out.size() - start));
}

// The Paeth predictor of the PNG filters.
uint8_t paeth(int a, int b, int c) {
    // Picks whichever of left, above and upper left is nearest to a + b - c, ties going in that
    // order. With a 50, b 60 and c 40, p is 70 and the distances are 20, 10 and 30, so the result
    // is 60.
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the filter of one scanline of one byte per pixel; prior is the row
// above (zeros for the first).
bool unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, int width) {
    // Goes left to right because a must be the restored left neighbour, not the filtered one. Sums
    // wrap at 256: 200 + 100 gives 44.
    for (int x = 0; x < width; ++x) {
        int a = x > 0 ? row[x - 1] : 0, b = prior[x], c = x > 0 ? prior[x - 1] : 0;
        switch (type) {
            case 0: break;
            case 1: row[x] = static_cast<uint8_t>(row[x] + a); break;
            case 2: row[x] = static_cast<uint8_t>(row[x] + b); break;
            case 3: row[x] = static_cast<uint8_t>(row[x] + (a + b) / 2); break;
            case 4: row[x] = static_cast<uint8_t>(row[x] + paeth(a, b, c)); break;
            default: return false;
        }
    }
    return true;
}

}  // namespace

// Builds the whole file in memory. pixels must hold width * height palette indexes and rgb 768
// bytes; the result is empty when deflating fails.
std::vector<uint8_t> encodeIndexedPng(int width, int height, const uint8_t* pixels, const uint8_t* rgb) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    // Bit depth 8, colour type 3 (palette), then the standard compression and filter methods and
    // no interlacing.
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    chunk(out, "IHDR", ihdr.data(), ihdr.size());
    chunk(out, "PLTE", rgb, 768);

    // Scanlines without filters, which suit indexed pictures best.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (width + 1));
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type, 0 for none.
        raw.push_back(0);
        raw.insert(raw.end(), pixels + static_cast<std::size_t>(y) * width,
                   pixels + static_cast<std::size_t>(y + 1) * width);
    }
    const std::vector<uint8_t> z = deflateData(raw);
    if (z.empty()) return {};
    chunk(out, "IDAT", z.data(), z.size());
    chunk(out, "IEND", nullptr, 0);
    return out;
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels, const uint8_t* rgb) {
    std::vector<uint8_t> data = encodeIndexedPng(width, height, pixels, rgb);
    if (data.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the expression so that the file is closed after a failed write too;
    // buffered bytes may also fail only here.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

// Checks and gathers the chunks first, then inflates the picture data and undoes the filters row
// by row. On false the outputs may already be partly changed.
bool readIndexedPng(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& pixels,
                    std::vector<uint8_t>& rgb) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return false;
    std::vector<uint8_t> z;
    std::size_t pos = 8;
    width = height = 0;
    rgb.clear();
    bool ended = false;
    // 12 is the size of a chunk with an empty body: length, type and CRC of four bytes each.
    while (!ended && pos + 12 <= file.size()) {
        uint32_t len = get32(&file[pos]);
        // Subtracting from the file size, which the loop condition keeps from going below zero,
        // avoids the overflow that adding a huge len to pos could bring.
        if (len > file.size() - pos - 12) return false;
        std::string type(file.begin() + pos + 4, file.begin() + pos + 8);
        const uint8_t* body = &file[pos + 8];
        if (get32(body + len) != crc32(&file[pos + 4], len + 4)) return false;
        if (type == "IHDR") {
            if (len != 13) return false;
            width = static_cast<int>(get32(body));
            height = static_cast<int>(get32(body + 4));
            // Eight bits per palette index, no interlacing.
            if (body[8] != 8 || body[9] != 3 || body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
        } else if (type == "PLTE") {
            rgb.assign(body, body + len);
        } else if (type == "IDAT") {
            // The picture may be split over several IDAT chunks, which together form one zlib
            // stream, so they are joined before inflating.
            z.insert(z.end(), body, body + len);
        } else if (type == "IEND") {
            ended = true;
        }
        // Chunks of other types are skipped once their CRC has matched.
        pos += 12 + len;
    }
    // The limits are checked before anything is allocated from the header's sizes. A size too big
    // for an int turns negative in the cast and is refused here too.
    if (!ended || width <= 0 || height <= 0 || width > 8192 || height > 8192 || rgb.empty()) return false;
    // One filter byte precedes each row: a width of 320 makes a stride of 321.
    const std::size_t stride = static_cast<std::size_t>(width) + 1;
    std::vector<uint8_t> raw(stride * height);
    if (!inflateData(z, raw)) return false;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    const std::vector<uint8_t> none(width, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        std::copy_n(raw.begin() + y * stride + 1, width, row);
        // Rows go from the top down because the row above must already be restored when it serves
        // as prior.
        if (!unfilter(raw[y * stride], row, y > 0 ? row - width : none.data(), width)) return false;
    }
    return true;
}

bool readIndexedPngFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels,
                        std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readIndexedPng(data, width, height, pixels, rgb);
}

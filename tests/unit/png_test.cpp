// The indexed PNG writer and reader: file layout, checksums, compression,
// the filters of other writers, round trips.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/png.h"

namespace {

// Reads four bytes, highest first: 00 00 01 40 gives 320. The casts come before the shifts because
// a byte of 80h or more shifted left by 24 does not fit an int. The caller must make sure that
// four bytes are there.
uint32_t be32(const std::vector<uint8_t>& d, std::size_t at) {
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | d[at + 3];
}

// A plain bitwise CRC-32, independent of zlib's tables.
uint32_t bitwiseCrc(const uint8_t* p, std::size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// One PNG chunk. chunksOf fills crc from the file; fileOf ignores it and computes its own, so
// chunks made by hand can leave it at 0.
struct Chunk {
    std::string type;
    std::vector<uint8_t> body;
    uint32_t crc;
};

// Splits a file into its chunks without checking the signature or the CRCs. The stored lengths are
// used as they stand, so the file must be well formed, as the encoder's output is.
std::vector<Chunk> chunksOf(const std::vector<uint8_t>& file) {
    std::vector<Chunk> chunks;
    std::size_t pos = 8;
    // Length, type and CRC take 12 bytes, the size of a chunk with an empty body such as IEND.
    while (pos + 12 <= file.size()) {
        uint32_t len = be32(file, pos);
        Chunk c;
        c.type.assign(file.begin() + pos + 4, file.begin() + pos + 8);
        c.body.assign(file.begin() + pos + 8, file.begin() + pos + 8 + len);
        c.crc = be32(file, pos + 8 + len);
        chunks.push_back(c);
        pos += 12 + len;
    }
    // Bytes left over after the last chunk show up here as a failure.
    EXPECT_EQ(pos, file.size());
    return chunks;
}

std::vector<uint8_t> testPalette() {
    std::vector<uint8_t> rgb;
    // The blue component wraps at 256: entry 40 is 40, 215, 280 - 256 = 24. The three components
    // differ in nearly every entry, so a mix-up of their order would be seen.
    for (int i = 0; i < 256; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    return rgb;
}

// The scanlines inside the IDAT chunks, inflated.
std::vector<uint8_t> scanlinesOf(const std::vector<Chunk>& chunks, std::size_t size) {
    // The IDAT bodies are joined before inflating because together they form one zlib stream,
    // which may be split at any byte.
    std::vector<uint8_t> z;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT") z.insert(z.end(), c.body.begin(), c.body.end());
    // The spare byte lets a stream that is one byte too long inflate, so the caller sees the wrong
    // length in the result.
    std::vector<uint8_t> raw(size + 1);
    uLongf n = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &n, z.data(), static_cast<uLong>(z.size())), Z_OK);
    raw.resize(n);
    return raw;
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// A PNG put together here from chunks, each with its CRC.
std::vector<uint8_t> fileOf(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        // The length counts the body alone, while the CRC covers the type and the body.
        putBe32(file, uint32_t(c.body.size()));
        std::vector<uint8_t> typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.body.begin(), c.body.end());
        file.insert(file.end(), typed.begin(), typed.end());
        putBe32(file, bitwiseCrc(typed.data(), typed.size()));
    }
    return file;
}

TEST(Png, SmallImageHasTheKnownLayoutAndChecksums) {
    const uint8_t pixels[] = {0, 1, 2, 3, 4, 5};
    std::vector<uint8_t> rgb = testPalette();
    std::vector<uint8_t> file = encodeIndexedPng(3, 2, pixels, rgb.data());
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(file.size(), 8u);
    EXPECT_TRUE(std::equal(signature, signature + 8, file.begin()));

    std::vector<Chunk> chunks = chunksOf(file);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 3 and height 2 as four-byte numbers, then 8 bits per pixel, colour type 3 for a
    // palette, and zeros for compression, filter method and no interlacing.
    EXPECT_EQ(chunks[0].body, (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 3, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].body, rgb);
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_TRUE(chunks[3].body.empty());
    // Values worked out independently.
    EXPECT_EQ(chunks[0].crc, 0xAAAA9628u);
    EXPECT_EQ(chunks[1].crc, 0x097B0CF7u);
    EXPECT_EQ(chunks[3].crc, 0xAE426082u);
    for (const Chunk& c : chunks) {
        std::vector<uint8_t> typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(c.crc, bitwiseCrc(typed.data(), typed.size())) << c.type;
    }
    // Each scanline is a filter byte, here 0 for none, followed by its pixels: two lines of 1 + 3
    // bytes make 8.
    EXPECT_EQ(scanlinesOf(chunks, 8), (std::vector<uint8_t>{0, 0, 1, 2, 0, 3, 4, 5}));
}

TEST(Png, AScreenCompressesToAFewKilobytes) {
    // Flat areas and a few lines, as the game's screens have.
    std::vector<uint8_t> pixels(320 * 200);
    // The top half is all 3. Below it there is a line of 15 in every 40th column, on a ground of 9
    // down to row 149 and 10 from there on.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = uint8_t(y < 100 ? 3 : x % 40 == 0 ? 15 : 7 + y / 50);
    std::vector<uint8_t> rgb = testPalette();
    std::vector<uint8_t> file = encodeIndexedPng(320, 200, pixels.data(), rgb.data());
    EXPECT_LT(file.size(), 4000u);
    // A row takes 321 bytes, the filter byte and 320 pixels.
    std::vector<uint8_t> raw = scanlinesOf(chunksOf(file), 321 * 200);
    ASSERT_EQ(raw.size(), 321u * 200u);
    for (int y = 0; y < 200; ++y) {
        ASSERT_EQ(raw[y * 321], 0) << "row " << y;
        ASSERT_TRUE(std::equal(pixels.begin() + y * 320, pixels.begin() + y * 320 + 320, raw.begin() + y * 321 + 1));
    }
}

TEST(Png, CrcContinuesAnEarlierOne) {
    const uint8_t text[] = "123456789";
    // The well-known check value of CRC-32 for these nine digits. The array's closing zero is not
    // counted.
    EXPECT_EQ(crc32(text, 9), 0xCBF43926u);
    // The CRC of the first four bytes is passed in as the start for the other five. This crc32
    // takes the data first and the earlier CRC last, unlike zlib's function of the same name.
    EXPECT_EQ(crc32(text + 4, 5, crc32(text, 4)), 0xCBF43926u);
    EXPECT_EQ(crc32(text, 0), 0u);
}

// Other writers filter their scanlines and split the data into several
// IDAT chunks; each PNG filter undone gives the same pixels.
TEST(Png, ReaderUndoesEveryFilterAcrossSplitData) {
    const int w = 7, h = 5;
    std::vector<uint8_t> pixels(w * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 + (i / w) * 11);
    // Neighbours to the left of the picture or above it count as 0, as the PNG filters require.
    auto at = [&](int x, int y) -> int { return x < 0 || y < 0 ? 0 : pixels[y * w + x]; };
    auto paeth = [](int a, int b, int c) {
        // Picks the neighbour closest to a + b - c; ties go to a, then b, then c. For 10, 20 and
        // 15 the estimate is 15, so c is chosen. The order of the comparisons matters, as the
        // reader must settle ties in the same way.
        int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // With five rows each filter is used once. The first row has none, so the filters that
        // look upwards all have a real row above them.
        const int filter = y % 5;  // none, sub, up, average, Paeth
        raw.push_back(uint8_t(filter));
        for (int x = 0; x < w; ++x) {
            int a = at(x - 1, y), b = at(x, y - 1), c = at(x - 1, y - 1);
            // The average is taken on ints, so the sum of two bytes is not cut: 200 and 100 give
            // 150.
            int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? paeth(a, b, c) : 0;
            // The difference is kept modulo 256: 5 - 9 is stored as 252, and adding 9 back gives 5
            // again.
            raw.push_back(uint8_t(at(x, y) - predicted));
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    ASSERT_EQ(compress(z.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    z.resize(size);
    std::vector<uint8_t> rgb = testPalette();
    // Cuts the compressed stream in the middle, without regard to where a scanline ends.
    const std::size_t half = z.size() / 2;
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, w);
    putBe32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    // The text chunk between the palette and the data must be passed over without disturbing the
    // picture.
    std::vector<uint8_t> file = fileOf({{"IHDR", ihdr, 0},
                                        {"PLTE", rgb, 0},
                                        {"tEXt", {'a', 0, 'b'}, 0},
                                        {"IDAT", std::vector<uint8_t>(z.begin(), z.begin() + half), 0},
                                        {"IDAT", std::vector<uint8_t>(z.begin() + half, z.end()), 0},
                                        {"IEND", {}, 0}});
    int rw = 0, rh = 0;
    std::vector<uint8_t> back, backRgb;
    ASSERT_TRUE(readIndexedPng(file, rw, rh, back, backRgb));
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(back, pixels);
    EXPECT_EQ(backRgb, rgb);
}

TEST(Png, RoundTripThroughAFile) {
    std::vector<uint8_t> pixels(320 * 200);
    // Every stretch of 256 pixels holds each value once, in an order that changes from one stretch
    // to the next.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i ^ (i >> 8));
    std::vector<uint8_t> rgb = testPalette();
    std::string path = (std::filesystem::temp_directory_path() / "brummelikasto_png_test.png").string();
    ASSERT_TRUE(writeIndexedPng(path, 320, 200, pixels.data(), rgb.data()));
    int w = 0, h = 0;
    std::vector<uint8_t> back, backRgb;
    ASSERT_TRUE(readIndexedPngFile(path, w, h, back, backRgb));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(back, pixels);
    EXPECT_EQ(backRgb, rgb);
    std::filesystem::remove(path);
}

TEST(Png, ReaderRejectsWhatItCannotRead) {
    const uint8_t pixels[] = {1, 2, 3, 4};
    std::vector<uint8_t> rgb = testPalette();
    std::vector<uint8_t> good = encodeIndexedPng(2, 2, pixels, rgb.data());
    int w, h;
    std::vector<uint8_t> px, pal;
    EXPECT_TRUE(readIndexedPng(good, w, h, px, pal));

    // Cuts off IEND, which is 12 bytes, the CRC of IDAT and the last four bytes of its body.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 20);
    EXPECT_FALSE(readIndexedPng(truncated, w, h, px, pal));
    EXPECT_FALSE(readIndexedPng({}, w, h, px, pal));
    std::vector<uint8_t> notPng = good;
    notPng[1] = 'X';
    EXPECT_FALSE(readIndexedPng(notPng, w, h, px, pal));
    std::vector<uint8_t> damaged = good;
    // The byte lies four before the CRC of IDAT, so it is still part of the body that the CRC
    // covers.
    damaged[good.size() - 20] ^= 1;  // a bit of the image data: its CRC no longer agrees
    EXPECT_FALSE(readIndexedPng(damaged, w, h, px, pal));
    // Another colour type or an interlaced picture, with right CRCs.
    std::vector<Chunk> chunks = chunksOf(good);
    // Byte 9 of the IHDR body is the colour type, where 2 means true colour, and byte 12 is the
    // interlace method. fileOf computes the CRC anew, so it is the changed field that is turned
    // down and not the checksum.
    for (int at : {9, 12}) {
        std::vector<Chunk> other = chunks;
        other[0].body[at] = at == 9 ? 2 : 1;
        EXPECT_FALSE(readIndexedPng(fileOf(other), w, h, px, pal)) << "IHDR byte " << at;
    }
    // A file that can't be opened is reported by the return value, just like one that can't be
    // decoded.
    EXPECT_FALSE(readIndexedPngFile("/nonexistent/brummelikasto.png", w, h, px, pal));
}

TEST(Png, WritingToAMissingFolderFails) {
    const uint8_t pixels[] = {0};
    std::vector<uint8_t> rgb = testPalette();
    // The picture itself is valid, one pixel with a full palette, so the absent folder is the only
    // reason to fail. The writer does not create it.
    EXPECT_FALSE(writeIndexedPng("/nonexistent-folder/x.png", 1, 1, pixels, rgb.data()));
}

}  // namespace

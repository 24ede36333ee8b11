// The indexed PNG writer and reader: file layout, checksums, round trips.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/png.h"

namespace {

uint32_t be32(const std::vector<uint8_t>& d, std::size_t at) {
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | d[at + 3];
}

// A plain bitwise CRC-32 and Adler-32, independent of the writer's tables.
uint32_t bitwiseCrc(const uint8_t* p, std::size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}
uint32_t adler(const std::vector<uint8_t>& data) {
    uint64_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return uint32_t(b << 16 | a);
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> body;
    uint32_t crc;
};

std::vector<Chunk> chunksOf(const std::vector<uint8_t>& file) {
    std::vector<Chunk> chunks;
    std::size_t pos = 8;
    while (pos + 12 <= file.size()) {
        uint32_t len = be32(file, pos);
        Chunk c;
        c.type.assign(file.begin() + pos + 4, file.begin() + pos + 8);
        c.body.assign(file.begin() + pos + 8, file.begin() + pos + 8 + len);
        c.crc = be32(file, pos + 8 + len);
        chunks.push_back(c);
        pos += 12 + len;
    }
    EXPECT_EQ(pos, file.size());
    return chunks;
}

std::vector<uint8_t> testPalette() {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 256; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    return rgb;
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
    EXPECT_EQ(chunks[0].body, (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 3, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].body, rgb);
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_TRUE(chunks[3].body.empty());
    // Values worked out independently (zlib's crc32 and adler32).
    EXPECT_EQ(chunks[0].crc, 0xAAAA9628u);
    EXPECT_EQ(chunks[1].crc, 0x097B0CF7u);
    EXPECT_EQ(chunks[2].crc, 0x5DD9C116u);
    EXPECT_EQ(chunks[3].crc, 0xAE426082u);
    const std::vector<uint8_t>& z = chunks[2].body;
    ASSERT_EQ(z.size(), 2u + 5u + 8u + 4u);
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);  // a valid zlib header
    EXPECT_EQ(z[2], 1);                      // one stored block, the last
    EXPECT_EQ(std::vector<uint8_t>(z.begin() + 7, z.begin() + 15), (std::vector<uint8_t>{0, 0, 1, 2, 0, 3, 4, 5}));
    EXPECT_EQ(be32(z, 15), 0x002E0010u);
}

TEST(Png, LargeImageSplitsIntoStoredBlocksWithRightChecksums) {
    const int w = 300, h = 300;  // 90300 bytes of scanlines: two blocks
    std::vector<uint8_t> pixels(w * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 31 + i / 300);
    std::vector<uint8_t> rgb = testPalette();
    std::vector<uint8_t> file = encodeIndexedPng(w, h, pixels.data(), rgb.data());
    std::vector<uint8_t> z;
    for (const Chunk& c : chunksOf(file)) {
        std::vector<uint8_t> typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.body.begin(), c.body.end());
        EXPECT_EQ(c.crc, bitwiseCrc(typed.data(), typed.size())) << c.type;
        if (c.type == "IDAT") z.insert(z.end(), c.body.begin(), c.body.end());
    }
    // Walk the stored blocks: lengths and their complements must agree.
    std::vector<uint8_t> raw;
    std::size_t p = 2;
    int blocks = 0;
    for (bool last = false; !last; ++blocks) {
        ASSERT_LE(p + 5, z.size());
        last = z[p] & 1;
        EXPECT_EQ(z[p] & 6, 0);
        unsigned n = z[p + 1] | z[p + 2] << 8, nc = z[p + 3] | z[p + 4] << 8;
        EXPECT_EQ(n ^ 0xFFFF, nc);
        raw.insert(raw.end(), z.begin() + p + 5, z.begin() + p + 5 + n);
        p += 5 + n;
    }
    EXPECT_EQ(blocks, 2);
    ASSERT_EQ(raw.size(), std::size_t(w + 1) * h);
    ASSERT_EQ(p + 4, z.size());
    EXPECT_EQ(be32(z, p), adler(raw));
}

TEST(Png, RoundTripThroughAFile) {
    std::vector<uint8_t> pixels(320 * 200);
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

    std::vector<uint8_t> truncated(good.begin(), good.end() - 20);
    EXPECT_FALSE(readIndexedPng(truncated, w, h, px, pal));
    EXPECT_FALSE(readIndexedPng({}, w, h, px, pal));
    std::vector<uint8_t> notPng = good;
    notPng[1] = 'X';
    EXPECT_FALSE(readIndexedPng(notPng, w, h, px, pal));
    std::vector<uint8_t> rgbColour = good;
    rgbColour[8 + 8 + 9] = 2;  // IHDR colour type 2
    EXPECT_FALSE(readIndexedPng(rgbColour, w, h, px, pal));
    EXPECT_FALSE(readIndexedPngFile("/nonexistent/brummelikasto.png", w, h, px, pal));
}

TEST(Png, WritingToAMissingFolderFails) {
    const uint8_t pixels[] = {0};
    std::vector<uint8_t> rgb = testPalette();
    EXPECT_FALSE(writeIndexedPng("/nonexistent-folder/x.png", 1, 1, pixels, rgb.data()));
}

}  // namespace

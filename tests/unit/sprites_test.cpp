// BOO files, the start-up load into sprites and banks, and the tables.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/sprites.h"
#include "display/stores.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Pixel (x, y) of the test sprite with the given seed; never 0xEE.
uint8_t spritePixel(int seed, int x, int y) {
    // The sum wraps modulo 256. Seed 5 at (10, 1) gives 155 + 70 + 13 = 238, which is 0xEE, so it
    // becomes 0xEF. The tests fill memory with 0xEE beforehand, so a byte still holding it was
    // never written.
    uint8_t v = static_cast<uint8_t>(seed * 31 + x * 7 + y * 13);
    return v == 0xEE ? 0xEF : v;
}

// Pixel (x, y) ends up at index 2 + y * width + x, and the file is 2 + width * height bytes long.
Bytes booFile(int seed, int width, int height, uint8_t headerA = 0x12, uint8_t headerB = 0x34) {
    Bytes file = {headerA, headerB};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) file.push_back(spritePixel(seed, x, y));
    return file;
}

class Sprites : public ::testing::Test {
protected:
    // Reads name as a width x height sprite into a map of the pixels handed
    // over; complete tells whether the file held the whole sprite.
    std::map<std::pair<int, int>, uint8_t> read(const std::string& name, int width, int height) {
        // Keyed by position, so the map's size counts distinct pixels, and two reads compare equal
        // whatever order their pixels came in.
        std::map<std::pair<int, int>, uint8_t> got;
        complete = readBooFile(name, width, height, [&got](int x, int y, uint8_t v) { got[{x, y}] = v; });
        return got;
    }

    bool complete = false;

    // The order of these two members matters: searched needs the folder's path when it is built,
    // and it is destroyed first, so the earlier search folders are back before this folder is
    // deleted.
    TempFolder folder;
    SearchedDataFolders searched{{folder.path()}};
};

TEST_F(Sprites, ReadsRowsFromTheTopLeftAfterTheHeader) {
    Bytes file = booFile(1, 4, 3);
    file.push_back(0x99);  // beyond the sprite: never read
    folder.write("TEST.BOO", file);
    auto got = read("TEST.BOO", 4, 3);
    // Checked before the lookups below, because operator[] on a missing position would add a zero
    // entry and change the size.
    EXPECT_EQ(got.size(), 12u);
    EXPECT_EQ((got[{0, 0}]), file[2]);
    EXPECT_EQ((got[{0, 1}]), file[2 + 4]);
    // The last of the twelve pixels: 2 * 4 + 3 = 11 after the header.
    EXPECT_EQ((got[{3, 2}]), file[2 + 11]);
    for (auto& [at, v] : got) EXPECT_EQ(v, spritePixel(1, at.first, at.second));
    EXPECT_TRUE(complete);
}

TEST_F(Sprites, HeaderBytesNeverMatter) {
    // Both files share seed 2, so their pixels are the same and only the two header bytes differ.
    folder.write("A.BOO", booFile(2, 5, 5, 0x00, 0x00));
    folder.write("B.BOO", booFile(2, 5, 5, 0xFF, 0xC3));
    EXPECT_EQ(read("A.BOO", 5, 5), read("B.BOO", 5, 5));
}

TEST_F(Sprites, ShortFileHandsOverWhatItHasAndFails) {
    Bytes file = booFile(3, 10, 13);
    file.resize(2 + 25);  // two full rows and 5 pixels of the third
    folder.write("PALIKKA.BOO", file);
    auto got = read("PALIKKA.BOO", 10, 13);
    EXPECT_EQ(got.size(), 25u);
    EXPECT_EQ((got[{4, 2}]), spritePixel(3, 4, 2));
    // Pixel (5, 2) is number 25 counting from 0, the first one cut off. count is used because
    // operator[] would insert it.
    EXPECT_EQ(got.count({5, 2}), 0u);
    EXPECT_FALSE(complete);
}

TEST_F(Sprites, AFileBeyondTheLimitStillGivesItsPixels) {
    // The sprite itself takes 2 + 70 * 90 = 6302 bytes; everything after that is padding.
    Bytes file = booFile(5, 70, 90);
    file.resize(booFileLimit * 4, 0x99);  // the rest is never read
    folder.write("RATA2.BOO", file);
    auto got = read("RATA2.BOO", 70, 90);
    EXPECT_EQ(got.size(), 70u * 90u);
    for (auto& [at, v] : got) ASSERT_EQ(v, spritePixel(5, at.first, at.second));
    EXPECT_TRUE(complete);
}

TEST_F(Sprites, MissingFileHandsOverNothingAndFails) {
    auto got = read("KELLO1.BOO", 9, 11);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(complete);
}

// Works on bytes in memory, so it needs neither the fixture nor a folder.
TEST(ReadBooBytes, CountsShortAndCompleteInputs) {
    Bytes file = booFile(4, 3, 2);
    int handed = 0;
    auto count = [&handed](int, int, uint8_t) { ++handed; };
    EXPECT_TRUE(readBooBytes(file.data(), file.size(), 3, 2, count));
    EXPECT_EQ(handed, 6);
    handed = 0;
    // Five bytes are the header and three pixels, so one full row is handed over before the input
    // runs out.
    EXPECT_FALSE(readBooBytes(file.data(), 5, 3, 2, count));
    EXPECT_EQ(handed, 3);
    handed = 0;
    // One byte is less than the header, and the next call has no data at all; handed is not reset
    // between them, so the final zero covers both.
    EXPECT_FALSE(readBooBytes(file.data(), 1, 3, 2, count));
    EXPECT_FALSE(readBooBytes(nullptr, 0, 3, 2, count));
    EXPECT_EQ(handed, 0);
}

// Every start-up file, each with its own seed.
struct StartupFile {
    std::string name;
    int width, height, seed;
};

// Seeds run from 1 to 25 in list order, and each gives a different pattern, so two files of the
// same size loaded into each other's places would be noticed.
std::vector<StartupFile> startupFiles() {
    std::vector<StartupFile> files;
    int seed = 1;
    files.push_back({"PALIKKA.BOO", 10, 13, seed++});
    for (int n = 1; n <= 8; ++n) files.push_back({"KELLO" + std::to_string(n) + ".BOO", 9, 11, seed++});
    for (int n = 1; n <= 4; ++n) files.push_back({"RATA" + std::to_string(n) + ".BOO", 70, 90, seed++});
    for (int n = 1; n <= 4; ++n) files.push_back({"TUOMARI" + std::to_string(n) + ".BOO", 27, 33, seed++});
    files.push_back({"LAUTA9.BOO", 30, 8, seed++});
    files.push_back({"LAUTA12.BOO", 30, 8, seed++});
    for (int k = 1; k <= 6; ++k) files.push_back({"PALLO" + std::to_string(k) + ".BOO", k + 4, k + 4, seed++});
    return files;
}

// Returns -1 for a name that is not in the list.
int seedOf(const std::string& name) {
    for (const StartupFile& f : startupFiles())
        if (f.name == name) return f.seed;
    return -1;
}

class StartupAssets : public Sprites {
protected:
    void SetUp() override {
        Sprites::SetUp();
        // Has to happen before the load: the tests recognise untouched bytes by this fill.
        std::memset(spriteBank, 0xEE, bankSize);
        std::memset(glyphBank, 0xEE, bankSize);
        std::memset(&sprites, 0xEE, sizeof sprites);
    }
    // The default empty name matches no entry, so every file is written.
    void writeAll(const std::string& skip = "") {
        for (const StartupFile& f : startupFiles())
            if (f.name != skip) folder.write(f.name, booFile(f.seed, f.width, f.height));
    }
};

TEST_F(StartupAssets, EveryFileLandsAtItsPlace) {
    writeAll();
    ASSERT_EQ(startupFiles().size(), 25u);
    EXPECT_EQ(loadStartupAssets().failedFile, "");

    int block = seedOf("PALIKKA.BOO");
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 13; ++y) ASSERT_EQ(blockPixel(x, y), spritePixel(block, x, y));
    // The eight clock frames are interleaved and stored column by column, with frame n at offset n
    // from the base. Frame 8 at (8, 10) is 2448 + 8 * 98 + 8 = 3240.
    for (int n = 1; n <= 8; ++n) {
        int seed = seedOf("KELLO" + std::to_string(n) + ".BOO");
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 11; ++y)
                ASSERT_EQ(glyphBank[2448 + 8 * (11 * x + y) + n], spritePixel(seed, x, y)) << n;
    }
    // Four interleaved thumbnails with 90 rows to a column. Frame numbers are added unreduced, so
    // byte 3564 itself stays unused.
    for (int n = 1; n <= 4; ++n) {
        int seed = seedOf("RATA" + std::to_string(n) + ".BOO");
        for (int x = 0; x < 70; ++x)
            for (int y = 0; y < 90; ++y)
                ASSERT_EQ(spriteBank[3564 + 4 * (90 * x + y) + n], spritePixel(seed, x, y)) << n;
    }
    // Here frame 1 sits at offset 0, unlike the frames above. The last byte is 4 * (33 * 26 + 32)
    // + 3 = 3563.
    for (int n = 1; n <= 4; ++n) {
        int seed = seedOf("TUOMARI" + std::to_string(n) + ".BOO");
        for (int x = 0; x < 27; ++x)
            for (int y = 0; y < 33; ++y)
                ASSERT_EQ(spriteBank[4 * (33 * x + y) + (n - 1)], spritePixel(seed, x, y)) << n;
    }
    // The start-up load puts LAUTA9 in slot 1 and LAUTA12 in slot 2, both stored by column,
    // although the files hold rows.
    int paddle1 = seedOf("LAUTA9.BOO"), paddle2 = seedOf("LAUTA12.BOO");
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 8; ++y) {
            ASSERT_EQ(sprites.paddle[1][x * 8 + y], spritePixel(paddle1, x, y));
            ASSERT_EQ(sprites.paddle[2][x * 8 + y], spritePixel(paddle2, x, y));
        }
    // The column length grows with the ball: k + 4 rows, so ball 1 takes 25 bytes and ball 6 takes
    // 100.
    for (int k = 1; k <= 6; ++k) {
        int seed = seedOf("PALLO" + std::to_string(k) + ".BOO");
        for (int x = 0; x < k + 4; ++x)
            for (int y = 0; y < k + 4; ++y) ASSERT_EQ(sprites.ball[k][x * (k + 4) + y], spritePixel(seed, x, y)) << k;
    }
}

TEST_F(StartupAssets, BanksKeepTheirFramesApart) {
    writeAll();
    loadStartupAssets();
    // The glyphs' bytes and the byte between glyphs and clock frames.
    for (std::size_t i = 0; i <= 2448; ++i) ASSERT_EQ(glyphBank[i], 0xEE) << i;
    // The clock frames take 9 * 11 * 8 = 792 bytes, from 2449 to 3240; the byte after them must
    // still hold the fill.
    EXPECT_NE(glyphBank[2449], 0xEE);
    EXPECT_NE(glyphBank[3240], 0xEE);
    EXPECT_EQ(glyphBank[3241], 0xEE);
    // Referee frames fill 0 to 3563; the thumbnails start at 3565.
    for (std::size_t i = 0; i <= 3563; ++i) ASSERT_NE(spriteBank[i], 0xEE) << i;
    EXPECT_EQ(spriteBank[3564], 0xEE);
    EXPECT_NE(spriteBank[3565], 0xEE);
    // 90 * 69 + 89 = 6299, so this is 3564 + 25196 + 4 = 28764. Nothing after it may be written.
    std::size_t lastThumbnailByte = 3564 + 4 * (90 * 69 + 89) + 4;
    EXPECT_NE(spriteBank[lastThumbnailByte], 0xEE);
    for (std::size_t i = lastThumbnailByte + 1; i < bankSize; ++i) ASSERT_EQ(spriteBank[i], 0xEE) << i;
    // The bank layouts agree with the offsets the drawing code uses.
    EXPECT_EQ(refereeOffset(3, 2, 5), 4u * (33 * 2 + 5) + 2);
    EXPECT_EQ(thumbnailOffset(2, 1, 1), 3564u + 4 * 91 + 2);
    EXPECT_EQ(clockOffset(8, 8, 10), 3240u);
    EXPECT_EQ(glyphOffset(50, 5, 7), 2447u);
}

TEST_F(StartupAssets, MissingFileLetsTheOthersLoad) {
    writeAll("TUOMARI3.BOO");
    EXPECT_EQ(loadStartupAssets().failedFile, "TUOMARI3.BOO");
    // Frames 3 and 4 lie in neighbouring bytes, so this shows that frame 4 arrived while the
    // missing frame left its own bytes alone.
    EXPECT_EQ(spriteBank[refereeOffset(4, 3, 3)], spritePixel(seedOf("TUOMARI4.BOO"), 3, 3));
    EXPECT_EQ(spriteBank[refereeOffset(3, 3, 3)], 0xEE);
    EXPECT_EQ(sprites.ball[6][0], spritePixel(seedOf("PALLO6.BOO"), 0, 0));
}

TEST_F(Sprites, PaddleSpriteOfTheChosenPaddle) {
    folder.write("LAUTA7.BOO", booFile(77, 30, 8));
    // This fixture does not fill memory in SetUp, so the test does it for the untouched slot
    // checked below.
    std::memset(sprites.paddle, 0xEE, sizeof sprites.paddle);
    EXPECT_EQ(readPaddleSprite(2, 7).failedFile, "");
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 8; ++y) ASSERT_EQ(paddlePixel(2, x, y), spritePixel(77, x, y));
    EXPECT_EQ(paddlePixel(1, 0, 0), 0xEE);
    // LAUTA16.BOO was never written, so the call must report its name.
    EXPECT_EQ(readPaddleSprite(1, 16).failedFile, "LAUTA16.BOO");
}

TEST_F(StartupAssets, TablesHoldWholeDegreeSinesAndCosines) {
    // No files are written here and the result is ignored: the tables must be filled even when the
    // sprites cannot load.
    loadStartupAssets();
    EXPECT_EQ(sineTable[0], 0.0);
    EXPECT_EQ(sineTable[90], 1.0);
    EXPECT_EQ(sineTable[270], -1.0);
    EXPECT_EQ(cosineTable[0], 1.0);
    EXPECT_EQ(cosineTable[180], -1.0);
    // Pi is not exact in a double, so these zero crossings may come out as tiny values near 1e-16
    // and are compared with a tolerance.
    EXPECT_NEAR(sineTable[180], 0.0, 1e-15);
    EXPECT_NEAR(cosineTable[90], 0.0, 1e-15);
    EXPECT_NEAR(cosineTable[270], 0.0, 1e-15);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 360; ++i) {
        // The tolerance leaves room for a different rounding order in the conversion from degrees.
        ASSERT_NEAR(sineTable[i], std::sin(i * pi / 180), 1e-14) << i;
        ASSERT_NEAR(cosineTable[i], std::cos(i * pi / 180), 1e-14) << i;
    }
    EXPECT_NEAR(sineTable[30], 0.5, 1e-15);
}

}  // namespace

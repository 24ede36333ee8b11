// Screenshot files: the first free number, never replacing a file, and the
// picture with its palette as shown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/png.h"
#include "platform/screenshot.h"

namespace {

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "brummelikasto-shots-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated copy
        // of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder = buffer.data();
        // The cast wraps at 256, and since 7 is odd the pixels run through all 256 palette
        // indices.
        for (int i = 0; i < 64000; ++i) screen[i] = static_cast<uint8_t>(i * 7);
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i);  // high bits are not shown
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Returns only the file name, so tests can compare numbers without the random folder; a failed
    // save is reported with its error.
    std::string save() {
        std::string error;
        std::string path = saveScreenshot(folder, screen, palette, error);
        EXPECT_FALSE(path.empty()) << error;
        return std::filesystem::path(path).filename().string();
    }
    void place(const std::string& name) {
        std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("keep", f);
        std::fclose(f);
    }
    // Reads at most 16 bytes, enough to tell the "keep" marker from a picture written over it; a
    // file that can't be opened gives an empty string.
    std::string contents(const std::string& name) {
        std::FILE* f = std::fopen((folder + "/" + name).c_str(), "rb");
        if (!f) return {};
        char text[16] = {};
        std::size_t n = std::fread(text, 1, sizeof text, f);
        std::fclose(f);
        return std::string(text, n);
    }
    std::string folder;
    uint8_t screen[64000];
    uint8_t palette[768];
};

TEST_F(Screenshots, NumbersCountUpFromOne) {
    EXPECT_EQ(save(), "brummelikasto-0001.png");
    EXPECT_EQ(save(), "brummelikasto-0002.png");
    EXPECT_EQ(save(), "brummelikasto-0003.png");
}

TEST_F(Screenshots, TakenNumbersAreSkippedAndNeverReplaced) {
    place("brummelikasto-0001.png");
    place("brummelikasto-0003.png");
    // A directory takes a number just as a file does: with 1, 3 and 4 taken, the saves must land
    // on 2 and then 5.
    std::filesystem::create_directory(folder + "/brummelikasto-0004.png");
    EXPECT_EQ(save(), "brummelikasto-0002.png");
    EXPECT_EQ(save(), "brummelikasto-0005.png");
    EXPECT_EQ(contents("brummelikasto-0001.png"), "keep");
    EXPECT_EQ(contents("brummelikasto-0003.png"), "keep");
}

TEST_F(Screenshots, NumbersGoOnPastFourDigits) {
    for (int n = 1; n <= 9999; n += 1) {
        char name[32];
        // %04d sets a minimum width, not a limit, so 10000 simply grows to five digits.
        std::snprintf(name, sizeof name, "brummelikasto-%04d.png", n);
        place(name);
    }
    EXPECT_EQ(save(), "brummelikasto-10000.png");
}

TEST_F(Screenshots, TheFileHoldsTheScreenThroughItsPalette) {
    const std::string name = save();
    int width = 0, height = 0;
    std::vector<uint8_t> pixels, rgb;
    ASSERT_TRUE(readIndexedPngFile(folder + "/" + name, width, height, pixels, rgb));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(pixels, std::vector<uint8_t>(screen, screen + 64000));
    ASSERT_EQ(rgb.size(), 768u);
    // Only the low six bits of a palette byte count, scaled from 0..63 to 0..255 with rounding: 63
    // gives 255, 32 gives (8160 + 31) / 63 = 130, and byte 64 gives 0 again.
    for (int i = 0; i < 768; ++i) ASSERT_EQ(rgb[i], ((i & 63) * 255 + 31) / 63) << i;
}

TEST_F(Screenshots, AFolderThatCannotTakeTheFileGivesTheReason) {
    std::string error;
    // The subfolder is never created, so the save must return an empty path and name the first
    // file it tried in the error.
    EXPECT_TRUE(saveScreenshot(folder + "/missing", screen, palette, error).empty());
    EXPECT_NE(error.find(folder + "/missing/brummelikasto-0001.png"), std::string::npos) << error;
}

}  // namespace

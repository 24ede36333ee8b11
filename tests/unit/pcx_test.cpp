// The PCX loader: decoding, format checks, file lookup and what it reports
// for a missing picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/pcx.h"
#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// The header fields that the tests vary. The defaults describe a 320 by 200 picture that passes
// the decoder's checks, so a test sets only the field it is about.
struct PcxShape {
    uint16_t yMin = 0, yMax = 199;
    uint16_t bytesPerLine = 320;
    uint8_t version = 5, encoding = 1, marker = 12;
};

// Palette byte i of the test pictures; shifted right by 2 it becomes the entry.
uint8_t paletteByte(int i) { return static_cast<uint8_t>(255 - i % 256); }

// Builds a whole file: 128 header bytes, the data as given, the marker byte, then 768 palette
// bytes. Everything but the data takes 897 bytes. The data is not checked against the shape, which
// lets tests pair a header with too little or too much of it.
Bytes pcxFile(const Bytes& data, const PcxShape& shape = {}) {
    Bytes file(128, 0);
    file[0] = 10;
    file[1] = shape.version;
    file[2] = shape.encoding;
    file[3] = 8;
    // Header words are stored low byte first: 320 is 0x0140 and goes in as 40h, 01h.
    auto word = [&file](int at, uint16_t v) {
        file[at] = static_cast<uint8_t>(v);
        file[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    word(6, shape.yMin);
    word(8, 319);
    word(10, shape.yMax);
    word(66, shape.bytesPerLine);
    file.resize(128 + data.size() + 1 + 768);
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!data.empty()) std::memcpy(file.data() + 128, data.data(), data.size());
    file[128 + data.size()] = shape.marker;
    for (int i = 0; i < 768; ++i) file[128 + data.size() + 1 + i] = paletteByte(i);
    return file;
}

// Run-length coding line by line, runs never crossing a line's end.
Bytes encodeLines(const uint8_t* pixels, int lines, int bytesPerLine) {
    Bytes data;
    for (int line = 0; line < lines; ++line) {
        const uint8_t* row = pixels + line * bytesPerLine;
        int x = 0;
        while (x < bytesPerLine) {
            // A run stops at 63 because its length has only the low six bits of the run byte.
            int n = 1;
            while (x + n < bytesPerLine && n < 63 && row[x + n] == row[x]) ++n;
            // A byte with its top two bits set reads as a run byte, so a lone value from C0h up
            // must be written as a run of one: C5h becomes C1h C5h. Three 7s become C3h 07h, while
            // a lone 7 stays as it is.
            if (n > 1 || row[x] >= 0xC0) {
                data.push_back(static_cast<uint8_t>(0xC0 | n));
                data.push_back(row[x]);
            } else {
                data.push_back(row[x]);
            }
            x += n;
        }
    }
    return data;
}

// A picture with runs and single bytes of every value.
Bytes testPicture() {
    Bytes pixels(pageSize);
    // The left 100 pixels of a row are equal and need two runs, 63 and 37; in row 5 that is FFh
    // 05h E5h 05h. Further right, neighbours differ by 3, so those pixels are coded one at a time.
    // Rows from 192 on also put values above BFh into the long runs.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<uint8_t>(x < 100 ? y : (x * 3 + y * 5) & 0xFF);
    return pixels;
}

// The decoder's output: a page followed by a guard that must stay untouched.
struct Target {
    Bytes page = Bytes(pageSize + 64, 0xEE);
    uint8_t paletteOut[768];
    // 77h is 119, more than the 63 that a palette byte can reach after the shift by 2, so a
    // written palette entry can't be mistaken for an untouched one.
    Target() { std::memset(paletteOut, 0x77, sizeof paletteOut); }
    PcxResult decode(const Bytes& file) { return decodePcx(file.data(), file.size(), page.data(), paletteOut); }
    // Covers the page, its guard and the palette. It can only notice pixels other than EEh, so
    // files tested with it must not hold that value as a pixel.
    bool untouched() const {
        for (uint8_t b : page)
            if (b != 0xEE) return false;
        for (uint8_t b : paletteOut)
            if (b != 0x77) return false;
        return true;
    }
    // Looks only at the 64 bytes after the page, for pictures that are expected to write the page
    // itself.
    bool guardIntact() const {
        for (std::size_t i = pageSize; i < page.size(); ++i)
            if (page[i] != 0xEE) return false;
        return true;
    }
};

TEST(DecodePcx, StandardPictureFillsThePageExactly) {
    Bytes pixels = testPicture();
    Target t;
    ASSERT_EQ(t.decode(pcxFile(encodeLines(pixels.data(), 200, 320))), PcxResult::Drawn);
    EXPECT_EQ(std::memcmp(t.page.data(), pixels.data(), pageSize), 0);
    EXPECT_TRUE(t.guardIntact());
    for (int i = 0; i < 768; ++i) ASSERT_EQ(t.paletteOut[i], paletteByte(i) >> 2) << i;
    // The two ends of the range: palette byte 0 is 255, giving 63, and byte 767 is 255 - 255 = 0.
    EXPECT_EQ(t.paletteOut[0], 63);
    EXPECT_EQ(t.paletteOut[767], 0);
}

// One coded data block with the pixels it must give. The shape sets how many lines are decoded and
// how long each one is.
struct RunCase {
    const char* label;
    PcxShape shape;
    Bytes data;
    Bytes expected;  // the page's first bytes; the rest stays untouched
};

TEST(DecodePcx, RunLengthCoding) {
    auto shape = [](uint16_t lines, uint16_t bytesPerLine) {
        PcxShape s;
        s.yMin = 10;
        s.yMax = static_cast<uint16_t>(10 + lines - 1);
        s.bytesPerLine = bytesPerLine;
        return s;
    };
    // In the first case the lines are 4 bytes long and C6h 07h writes six 7s. The run is not cut
    // at the line end, so the second line begins at byte 6 and takes 1, 2, 3, 4, ten bytes in all.
    // The cases with too little data still count as Drawn: running out of bytes ends the picture
    // but is no format error.
    const RunCase cases[] = {
        {"a run crossing a line end: the next line starts after it", shape(2, 4),
         {0xC6, 7, 1, 2, 3, 4}, {7, 7, 7, 7, 7, 7, 1, 2, 3, 4}},
        {"run length 0 consumes its value byte and writes nothing", shape(1, 2),
         {0xC0, 0x55, 9, 8}, {9, 8}},
        {"FFh writes 63 bytes", shape(1, 63), {0xFF, 0x22}, Bytes(63, 0x22)},
        {"single bytes below C0h stand for themselves", shape(1, 3), {0x00, 0xBF, 0x41}, {0x00, 0xBF, 0x41}},
        {"C1h codes one byte of a high value", shape(1, 2), {0xC1, 0xC0, 0xC1, 0xFF}, {0xC0, 0xFF}},
        {"data used up ends decoding early", shape(3, 4), {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {"a run byte without its value byte writes nothing", shape(1, 8), {1, 2, 0xC5}, {1, 2}},
        {"lines past the data are not decoded", shape(1, 2), {1, 2, 3, 4}, {1, 2}},
        {"an empty data block draws nothing", shape(1, 320), {}, {}},
        {"no bytes per line: the palette is set, no pixel written", shape(2, 0), {1, 2}, {}},
    };
    for (const RunCase& c : cases) {
        Target t;
        ASSERT_EQ(t.decode(pcxFile(c.data, c.shape)), PcxResult::Drawn) << c.label;
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(t.page[i], c.expected[i]) << c.label << " at " << i;
        // Checking on to the end of the guard shows that nothing was written after the expected
        // bytes, which a comparison of the prefix would miss.
        for (std::size_t i = c.expected.size(); i < t.page.size(); ++i)
            ASSERT_EQ(t.page[i], 0xEE) << c.label << " at " << i;
        // The palette must be set in the cases that draw no pixel as well.
        EXPECT_EQ(t.paletteOut[3], paletteByte(3) >> 2) << c.label;
    }
}

TEST(DecodePcx, NeverWritesPastThePage) {
    PcxShape s;
    s.yMax = 999;  // 1000 lines of 320 bytes, far more than a page
    Bytes data;
    // This makes 5,089 runs of 63, or 320,607 bytes, about five times what the page holds. Each
    // run carries its own number, modulo 256, as its value.
    for (int i = 0; i < 1000 * 320 / 63 + 10; ++i) {
        data.push_back(0xFF);
        data.push_back(static_cast<uint8_t>(i));
    }
    Target t;
    ASSERT_EQ(t.decode(pcxFile(data, s)), PcxResult::Drawn);
    EXPECT_TRUE(t.guardIntact());
    // With a page of 64,000 bytes the last one belongs to run 63999 / 63 = 1015, whose value is
    // 1015 modulo 256 = 247. That run covers bytes 63945 to 64007, so it has to be cut at the page
    // end instead of being dropped or written whole.
    EXPECT_EQ(t.page[pageSize - 1], static_cast<uint8_t>((pageSize - 1) / 63));
}

// A file that the decoder must turn down, with the reason as its label.
struct BadCase {
    const char* label;
    Bytes file;
};

TEST(DecodePcx, FilesFailingTheChecksChangeNothing) {
    // A valid file of 907 bytes: one line of ten pixels. The bad files are this one cut short or
    // with one thing changed, so each rejection has a single cause.
    Bytes good = pcxFile(Bytes(10, 1), [] {
        PcxShape s;
        s.yMax = 0;
        s.bytesPerLine = 10;
        return s;
    }());
    // Works on a copy, so that changes from one case do not carry over into the next.
    auto with = [&good](int at, uint8_t v) {
        Bytes f = good;
        f[at] = v;
        return f;
    };
    auto shaped = [](PcxShape s) { return pcxFile(Bytes(10, 1), s); };
    PcxShape upsideDown;
    upsideDown.yMin = 5;
    upsideDown.yMax = 3;
    PcxShape badMarker;
    badMarker.marker = 10;
    // The shortest possible file is 128 + 1 + 768 = 897 bytes, hence the cut at 896. The marker is
    // looked for 769 bytes before the end. In the 907-byte file that is byte 138, but with the
    // last byte gone it is byte 137, a pixel of value 1.
    const BadCase cases[] = {
        {"empty file", {}},
        {"header only", Bytes(good.begin(), good.begin() + 128)},
        {"one byte short of header, marker and palette", Bytes(good.begin(), good.begin() + 896)},
        {"version 4", with(1, 4)},
        {"version 6", with(1, 6)},
        {"encoding 0", with(2, 0)},
        {"wrong palette marker", shaped(badMarker)},
        {"palette marker moved by the missing last byte", Bytes(good.begin(), good.end() - 1)},
        {"Ymax below Ymin", shaped(upsideDown)},
    };
    for (const BadCase& c : cases) {
        // A fresh target for each file, since untouched() relies on the fill values from the
        // constructor.
        Target t;
        EXPECT_EQ(t.decode(c.file), PcxResult::BadFormat) << c.label;
        EXPECT_TRUE(t.untouched()) << c.label;
    }
    Target t;
    // The unchanged file must pass, or the rejections above would prove nothing.
    EXPECT_EQ(t.decode(good), PcxResult::Drawn);
    // The smallest sound file: header, marker and palette, no data.
    Bytes smallest(good.begin(), good.begin() + 128);
    // The header still promises a line of ten pixels, but with no data none is written and only
    // the palette is set: 40h shifted right by 2 is 10h.
    smallest.push_back(12);
    smallest.insert(smallest.end(), 768, 0x40);
    Target s;
    EXPECT_EQ(s.decode(smallest), PcxResult::Drawn);
    EXPECT_EQ(s.paletteOut[0], 0x10);
    EXPECT_TRUE(s.guardIntact());
    EXPECT_EQ(s.page[0], 0xEE);
}

// Fixture for loading by name through the searched folders into the global stores. The palette,
// the screen and the two backdrops are filled with 1, 2, 3 and 4, so a test can tell which of them
// a load has changed.
class LoadPicture : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        std::memset(palette, 1, sizeof palette);
        std::memset(screenStore, 2, pageSize);
        std::memset(backdropTop, 3, pageSize);
        std::memset(backdropBottom, 4, pageSize);
    }
    void TearDown() override { headlessReset(); }
    TempFolder folder;
    // Built from the path of folder, so it has to be declared after it: members are constructed in
    // the order of their declaration.
    SearchedDataFolders searched{{folder.path()}};
};

TEST_F(LoadPicture, SetsPaletteAndDecodesIntoTheTarget) {
    Bytes pixels = testPicture();
    folder.write("KAUPPA.PCX", pcxFile(encodeLines(pixels.data(), 200, 320)));
    // The name is asked for in another case than the file has, so this load also goes through the
    // lookup that ignores case.
    EXPECT_EQ(readPicture("kauppa.pcx", Page::Screen), PcxResult::Drawn);
    EXPECT_EQ(std::memcmp(screenStore, pixels.data(), pageSize), 0);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], paletteByte(i) >> 2);
    EXPECT_EQ(backdropTop[0], 3);
    EXPECT_EQ(backdropBottom[0], 4);
}

TEST_F(LoadPicture, BackdropLoadsChangeThePaletteButNotTheScreen) {
    Bytes pixels = testPicture();
    folder.write("kauppa.pcx", pcxFile(encodeLines(pixels.data(), 200, 320)));
    readPicture("KAUPPA.PCX", Page::BackdropTop);
    EXPECT_EQ(palette[0], paletteByte(0) >> 2);
    // Puts the palette back between the loads. Otherwise the check after the second one would pass
    // on what the first had set.
    std::memset(palette, 1, sizeof palette);
    readPicture("KAUPPA.PCX", Page::BackdropBottom);
    EXPECT_EQ(palette[0], paletteByte(0) >> 2);
    EXPECT_EQ(std::memcmp(backdropTop, pixels.data(), pageSize), 0);
    EXPECT_EQ(std::memcmp(backdropBottom, pixels.data(), pageSize), 0);
    EXPECT_EQ(screenStore[0], 2);
    EXPECT_EQ(screenStore[pageSize - 1], 2);
}

TEST_F(LoadPicture, BadFormatLeavesScreenAndPaletteAlone) {
    PcxShape s;
    // Only the marker is wrong, so the file is found and read, and the result is BadFormat rather
    // than Missing.
    s.marker = 0;
    folder.write("logo.pcx", pcxFile(Bytes(100, 9), s));
    EXPECT_EQ(readPicture("logo.pcx", Page::Screen), PcxResult::BadFormat);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], 1);
    for (std::size_t i = 0; i < pageSize; ++i) ASSERT_EQ(screenStore[i], 2);
}

TEST_F(LoadPicture, NamesAreLookedUpWithoutRegardToCase) {
    folder.write("KAUPPA.PCX", {1});
    auto lower = findDataFile("kauppa.pcx");
    auto upper = findDataFile("KAUPPA.PCX");
    auto mixed = findDataFile("Kauppa.Pcx");
    ASSERT_TRUE(lower && upper && mixed);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(*lower, *mixed);
    // A name must match in full; the beginning of an existing name is not enough.
    EXPECT_FALSE(findDataFile("kauppa.pc"));
    EXPECT_FALSE(findDataFile(""));
    Bytes contents;
    EXPECT_TRUE(readDataFile("kauppa.pcx", contents));
    EXPECT_EQ(contents, Bytes{1});
    EXPECT_FALSE(readDataFile("ohjeet.pcx", contents));
}

TEST_F(LoadPicture, ExactSpellingWinsWithinAFolderAndTheFirstFolderWinsOverall) {
    TempFolder second;
    folder.write("Logo.pcx", {1});
    // Two names that differ only in case must be able to exist side by side, so this test needs a
    // case-sensitive file system.
    folder.write("LOGO.PCX", {2});
    second.write("logo.pcx", {3});
    // Replaces the fixture's single folder with two. Their order decides which one wins.
    setDataFolders({folder.path(), second.path()});
    Bytes contents;
    ASSERT_TRUE(readDataFile("LOGO.PCX", contents));
    EXPECT_EQ(contents, Bytes{2});
    ASSERT_TRUE(readDataFile("Logo.pcx", contents));
    EXPECT_EQ(contents, Bytes{1});
    // Not in the first folder's exact spelling, but held there all the same.
    ASSERT_TRUE(readDataFile("logo.pcx", contents));
    // Either file of the first folder will do here, as neither is spelled this way. What counts is
    // that the second folder's exact match does not win over them.
    EXPECT_NE(contents, Bytes{3});
    // The second folder is used when the first has no match in any spelling, and case is ignored
    // there too.
    second.write("credits.pcx", {4});
    ASSERT_TRUE(readDataFile("CREDITS.PCX", contents));
    EXPECT_EQ(contents, Bytes{4});
}

TEST_F(LoadPicture, DirectoriesAreNotFiles) {
    // The name matches exactly, so only the entry's being a directory can rule it out.
    fs::create_directory(folder.path() / "ohjeet.pcx");
    EXPECT_FALSE(findDataFile("ohjeet.pcx"));
}

TEST_F(LoadPicture, MissingFilesAndEmptyNamesAreReportedAndChangeNothing) {
    fs::create_directory(folder.path() / "credits.pcx");
    // An absent file, an empty name and a directory all give the same result, Missing, not
    // BadFormat.
    for (const char* name : {"ohjeet.pcx", "", "credits.pcx"}) {
        EXPECT_EQ(readPicture(name, Page::Screen), PcxResult::Missing) << '"' << name << '"';
        EXPECT_EQ(palette[0], 1) << '"' << name << '"';
        EXPECT_EQ(screenStore[0], 2) << '"' << name << '"';
    }
}

TEST_F(LoadPicture, OneLineOfPictureLandsAtTheTop) {
    // The smallest picture that draws something: one line of one byte. Screen byte 1 must keep its
    // fill value of 2.
    folder.write("logo.pcx", pcxFile({5}, [] {
        PcxShape s;
        s.yMax = 0;
        s.bytesPerLine = 1;
        return s;
    }()));
    EXPECT_EQ(readPicture("logo.pcx", Page::Screen), PcxResult::Drawn);
    EXPECT_EQ(screenStore[0], 5);
    EXPECT_EQ(screenStore[1], 2);
}

// A picture whose run-length data is longer than its 64,000 pixels:
// tests/fixtures/pictures/noise-imagemagick.pcx was written by ImageMagick
// (`convert noise.ppm -type Palette PCX:noise-imagemagick.pcx`) from the
// 256-colour picture below, in which a quarter of the pixels take two bytes.
TEST_F(LoadPicture, APictureLongerThanItsPixelsWrittenByImageMagickLoadsPixelForPixel) {
    std::ifstream in(fs::path(TEST_FIXTURE_DIR) / "pictures" / "noise-imagemagick.pcx", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 769 is the marker and the palette. A file above this size has more data bytes than the page
    // has pixels, which is the case this test is for.
    ASSERT_GT(file.size(), 128u + pageSize + 769u);
    folder.write("logo.pcx", file);
    ASSERT_EQ(readPicture("logo.pcx", Page::Screen), PcxResult::Drawn);
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Recomputes the source pixel. Its low six bits give the red and its top two the
            // green, 0, 21, 42 or 63, so all 256 values have different colours. For k = 200 the
            // colour is 8, 63, 40.
            const int k = (x * 7 + y * 13 + ((x * y) >> 3)) & 255;
            // Compares colours instead of pixel values, because another program may number its
            // palette entries in a different order.
            const uint8_t* shown = palette + 3 * screenStore[y * 320 + x];
            // Differences are counted, so a wrong decode gives one failure instead of thousands.
            wrong += shown[0] != (k & 63) || shown[1] != (k >> 6) * 21 || shown[2] != ((k * 5) & 63);
        }
    EXPECT_EQ(wrong, 0);
}

// The file is read up to the longest a picture can be and no further; a
// longer one fails the checks like any other bad picture.
TEST_F(LoadPicture, AFileLongerThanAnyPictureFailsTheChecks) {
    const Bytes pixels = testPicture();
    const Bytes data = encodeLines(pixels.data(), 200, 320);
    struct Case {
        std::size_t size;
        PcxResult result;
    };
    // The limit itself is still accepted; one byte more is not.
    const Case cases[] = {{pcxFileLimit, PcxResult::Drawn}, {pcxFileLimit + 1, PcxResult::BadFormat}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes padded = data;
        padded.resize(c.size - 128 - 769, 0);  // beyond the 200 lines: never decoded
        const Bytes file = pcxFile(padded);
        ASSERT_EQ(file.size(), c.size);
        folder.write("credits.pcx", file);
        // Clears away the picture drawn by the first case, which would otherwise make the rejected
        // file look drawn.
        std::memset(screenStore, 2, pageSize);
        EXPECT_EQ(readPicture("credits.pcx", Page::Screen), c.result);
        // The decoder applies the same limit to a buffer it is handed whole, so the rejection does
        // not depend on the file reader.
        EXPECT_EQ(decodePcx(file.data(), file.size(), backdropTop, palette), c.result);
        // Both sides are truth values: the screen must hold the picture exactly when the result is
        // Drawn.
        EXPECT_EQ(std::memcmp(screenStore, pixels.data(), pageSize) == 0, c.result == PcxResult::Drawn);
    }
    // Checked after the loop because the oversized file comes last. The message must name the file
    // and give its length as the reason.
    EXPECT_NE(dataFileProblem("credits.pcx").find("credits.pcx: picture not drawn: longer than"), std::string::npos)
        << dataFileProblem("credits.pcx");
}

TEST_F(LoadPicture, AReadStopsAtItsLimit) {
    folder.write("ohjeet.pcx", Bytes(300000, 9));
    Bytes contents;
    // Reaching the limit is not a failure: the read succeeds and returns the first 1,000 bytes.
    ASSERT_TRUE(readDataFile("ohjeet.pcx", contents, 1000));
    EXPECT_EQ(contents, Bytes(1000, 9));
    // A limit one above the file's size must neither cut the contents nor pad them to the limit.
    ASSERT_TRUE(readDataFile("ohjeet.pcx", contents, 300001));
    EXPECT_EQ(contents.size(), 300000u);
    ASSERT_TRUE(readDataFile("ohjeet.pcx", contents));
    EXPECT_EQ(contents.size(), 300000u);
}

}  // namespace

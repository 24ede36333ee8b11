// The game's own data files, as the build draws them: names, sizes and
// formats through the game's loaders, and the colour facts the screens rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/font.h"
#include "assets/pcx.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "display/stores.h"
#include "frontend/screens.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Direct reads through readExact and the game's own loaders, which the fixture points here, look
// at the same files.
const fs::path dataDir = TEST_DATA_DIR;

// Two tests depend on this list beyond its names: the first entry supplies the reference palette,
// and names containing "tausta" are taken to be pitch pictures.
const char* const pictureNames[] = {"logo.pcx",     "kauppa.pcx",   "ohjeet.pcx",   "credits.pcx", "ohjeet-en.pcx", "credits-en.pcx",
                                    "btausta1.pcx", "btausta2.pcx", "itausta1.pcx", "itausta2.pcx",
                                    "stausta1.pcx", "stausta2.pcx", "htausta1.pcx", "htausta2.pcx"};

// Width and height are exact, not limits: the size test expects a file of width times height bytes
// plus two.
struct SpriteFile {
    std::string name;
    int width, height;
    bool maskedWith255;  // drawn with 255 as the transparent colour
};

// Ball n is a square of n + 4 pixels, so PALLO1 is 5 x 5 and PALLO6 is 10 x 10. Several tests
// below repeat these sizes as literals when they load a sprite, so a changed size has to be
// changed there too.
std::vector<SpriteFile> spriteFiles() {
    std::vector<SpriteFile> files = {{"PALIKKA.BOO", 10, 13, true}};
    for (int n = 1; n <= 8; ++n) files.push_back({"KELLO" + std::to_string(n) + ".BOO", 9, 11, true});
    for (int n = 1; n <= 4; ++n) files.push_back({"RATA" + std::to_string(n) + ".BOO", 70, 90, false});
    for (int n = 1; n <= 4; ++n) files.push_back({"TUOMARI" + std::to_string(n) + ".BOO", 27, 33, true});
    for (int n = 1; n <= 16; ++n) files.push_back({"LAUTA" + std::to_string(n) + ".BOO", 30, 8, false});
    for (int n = 1; n <= 6; ++n) files.push_back({"PALLO" + std::to_string(n) + ".BOO", n + 4, n + 4, true});
    return files;
}

// A failed read is recorded but does not stop the test, so a caller that indexes the bytes must
// assert their size first.
Bytes readExact(const std::string& name) {
    Bytes bytes;
    EXPECT_TRUE(readWholeFile(dataDir / name, bytes)) << name;
    return bytes;
}

// A sprite as rows of pixels, read through the game's BOO reader.
struct Sprite {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    // Rows are stored one after another from the top. Neither coordinate is checked, and an x past
    // the width lands in a later row.
    uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// The reader hands over pixels through a callback. Counting the visits proves that it delivers
// each position exactly once; without the count, a skipped pixel would pass as colour 0 and a
// repeated one would go unnoticed. The callback writes unchecked, so the reader must stay within w
// by h.
Sprite loadSprite(const std::string& name, int w, int h) {
    Sprite s{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h, 0)};
    std::vector<int> seen(static_cast<std::size_t>(w) * h, 0);
    EXPECT_TRUE(readBooFile(name, w, h, [&](int x, int y, uint8_t v) {
        s.px[static_cast<std::size_t>(y) * w + x] = v;
        ++seen[static_cast<std::size_t>(y) * w + x];
    })) << name;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << name;
    return s;
}

struct Picture {
    std::vector<uint8_t> px = std::vector<uint8_t>(pageSize, 0);
    // Three bytes per colour, so entry i starts at i * 3.
    uint8_t palette[768]{};  // 0-63 as the game sets it
    uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * 320 + x]; }
};

// A decoding failure is reported without stopping the test, and the picture comes back with
// whatever was drawn, over a page and palette of zeros.
Picture loadPictureFile(const std::string& name) {
    Bytes file = readExact(name);
    Picture p;
    EXPECT_EQ(decodePcx(file.data(), file.size(), p.px.data(), p.palette), PcxResult::Drawn) << name;
    return p;
}

// sRGB relative luminance and contrast ratio of two palette entries of the
// 0-63 palette.
double luminance(const uint8_t* palette, int index) {
    // Channels are scaled from 0-63 to 0-1, then the sRGB curve is undone before weighting,
    // because the weights apply to linear light. The weights add up to 1, so an entry of 63, 63,
    // 63 gives 1 and black gives 0.
    double sum = 0;
    static const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; ++k) {
        double v = palette[index * 3 + k] / 63.0;
        v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        sum += weight[k] * v;
    }
    return sum;
}

// The order of a and b does not matter. Equal luminances give 1, and white against black gives
// 1.05 / 0.05 = 21, the largest value possible.
double contrast(const uint8_t* palette, int a, int b) {
    double la = luminance(palette, a), lb = luminance(palette, b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// CIE L*a*b* difference, to tell colours apart by hue as well as brightness.
double colourDifference(const uint8_t* palette, int a, int b) {
    // Takes a palette entry through linear RGB and XYZ to L*, a* and b*, where plain distance
    // roughly follows how different two colours look.
    auto lab = [&](int i, double out[3]) {
        double lin[3];
        for (int k = 0; k < 3; ++k) {
            double v = palette[i * 3 + k] / 63.0;
            lin[k] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        // The divisors are the sums of the first and third rows of factors, so white becomes 1, 1,
        // 1 and ends up at L* 100 with a* and b* at 0.
        double xyz[3] = {(0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.9505,
                         0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2],
                         (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.089};
        // Near zero the cube root is too steep, so a straight line replaces it; the two pieces
        // meet at about 0.207.
        for (double& t : xyz) t = t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116;
        out[0] = 116 * xyz[1] - 16;
        out[1] = 500 * (xyz[0] - xyz[1]);
        out[2] = 200 * (xyz[1] - xyz[2]);
    };
    double p[3], q[3];
    lab(a, p);
    lab(b, q);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

class ArtworkTest : public ::testing::Test {
private:
    // loadSprite and loadFont pass no folder to the game, so the folder search has to be set up
    // before a test body runs. As a member it is built for each test and lasts until that test is
    // over.
    SearchedDataFolders searched_{{dataDir}};
};

TEST_F(ArtworkTest, TheDataFolderHoldsEveryFileUnderItsExactName) {
    std::set<std::string> present;
    // Names are compared as the directory lists them. Merely opening the files would accept a
    // wrong letter case on a file system that ignores case. Additional files in the folder are
    // allowed.
    for (const auto& entry : fs::directory_iterator(dataDir)) present.insert(entry.path().filename().string());
    std::vector<std::string> expected(std::begin(pictureNames), std::end(pictureNames));
    for (const SpriteFile& s : spriteFiles()) expected.push_back(s.name);
    expected.push_back("FONTIT.JEE");
    for (const std::string& name : expected) EXPECT_TRUE(present.count(name)) << name;
}

TEST_F(ArtworkTest, PicturesAreStandardRunLengthPcxFiles) {
    for (const char* name : pictureNames) {
        SCOPED_TRACE(name);
        Bytes f = readExact(name);
        // The file must be longer than its 128-byte header plus the 769-byte palette block at the
        // end. This has to be an ASSERT, since the reads below use fixed offsets and offsets from
        // the end.
        ASSERT_GT(f.size(), 128u + 769u);
        // Header words are stored low byte first.
        auto word = [&](std::size_t at) { return f[at] | (f[at + 1] << 8); };
        EXPECT_EQ(f[0], 10);  // manufacturer
        EXPECT_EQ(f[1], 5);   // version
        EXPECT_EQ(f[2], 1);   // run-length encoding
        EXPECT_EQ(f[3], 8);   // bits per pixel
        EXPECT_EQ(word(4), 0);
        EXPECT_EQ(word(6), 0);
        // The window's corners are inclusive: 0 to 319 and 0 to 199 make 320 x 200.
        EXPECT_EQ(word(8), 319);
        EXPECT_EQ(word(10), 199);
        EXPECT_EQ(f[65], 1);  // planes
        EXPECT_EQ(word(66), 320);
        EXPECT_EQ(word(68), 1);  // palette info
        // The value 12 marks the palette and stands directly before its 768 bytes.
        EXPECT_EQ(f[f.size() - 769], 12);
        // 897 is the header and palette block together, so this bounds the compressed pixel data
        // to what a 16-bit count can hold.
        EXPECT_LE(f.size() - 897, 65535u);

        // Decode strictly: every line takes exactly 320 bytes, no run crosses
        // a line end, no literal byte could be taken for a run count.
        std::vector<uint8_t> strict;
        // The pixel data ends where the palette marker stands, so end is the position of the
        // marker, not of the last data byte.
        std::size_t in = 128, end = f.size() - 769;
        for (int y = 0; y < 200; ++y) {
            int line = 0;
            while (line < 320) {
                ASSERT_LT(in, end) << "data ends in line " << y;
                uint8_t b = f[in++];
                // A byte with its two top bits set is a run: the low six bits count and the next
                // byte is the colour. 0xC5 followed by 7 means five pixels of colour 7. A colour
                // of 0xC0 or more must therefore be written as a run even for a single pixel.
                if (b >= 0xC0) {
                    int n = b & 0x3F;
                    ASSERT_GE(n, 1) << "empty run in line " << y;
                    ASSERT_LE(line + n, 320) << "run crosses the end of line " << y;
                    strict.insert(strict.end(), static_cast<std::size_t>(n), f[in++]);
                    line += n;
                } else {
                    strict.push_back(b);
                    ++line;
                }
            }
        }
        // Catches padding after the last line, and also a final run whose colour byte would have
        // been taken from the palette marker.
        EXPECT_EQ(in, end) << "bytes left over after 200 lines";

        // The game's decoder must agree with the strict decoding above, in length as well as in
        // pixels.
        Picture p = loadPictureFile(name);
        EXPECT_EQ(p.px, strict);
    }
}

TEST_F(ArtworkTest, EveryPictureCarriesTheSameMasterPalette) {
    // Sprites carry no palette and the tests below judge them, and both halves of a pitch, with
    // one picture's colours. That works because the 768 palette bytes are identical across the
    // pictures.
    Bytes first = readExact(pictureNames[0]);
    // The check on these bytes at the end of the test wants the low two bits to repeat the top
    // two, so that the upper six bits determine the whole byte. 182 passes, with 2 in both places;
    // 180 fails, with 0 below and 2 above.
    Bytes master(first.end() - 768, first.end());
    for (const char* name : pictureNames) {
        Bytes f = readExact(name);
        EXPECT_TRUE(std::equal(master.begin(), master.end(), f.end() - 768)) << name;
    }
    // The game keeps 6 bits per channel: nothing of the colours is lost.
    for (uint8_t v : master) EXPECT_EQ(v & 3, (v >> 6) & 3);
}

TEST_F(ArtworkTest, FixedColoursKeepTheirMeaning) {
    const Picture shop = loadPictureFile("kauppa.pcx");
    // One picture is enough here, as the test above holds the palettes equal. The pointer looks
    // into shop, which must outlive it.
    const uint8_t* pal = shop.palette;
    EXPECT_EQ(pal[0] + pal[1] + pal[2], 0) << "0 is black";
    // Colour 15 starts at byte 15 * 3 = 45.
    EXPECT_EQ(pal[45], 63);
    EXPECT_EQ(pal[46], 63);
    EXPECT_EQ(pal[47], 63) << "15 is white";
    for (int i = 1; i < 15; ++i) EXPECT_LT(luminance(pal, i), luminance(pal, i + 1)) << "1..15 ramp at " << i;
    EXPECT_LT(luminance(pal, 4), 0.03) << "4 is a dark shadow";
    // Panels: dark message text on the fill, light item text on the fill and
    // on the menu highlight, which is darker than the fill.
    EXPECT_GE(contrast(pal, 8, 12), 3.0);
    EXPECT_GE(contrast(pal, 248, 12), 3.0);
    // The highlight consists of three colours, and the item text has to be legible on each of
    // them.
    for (int band = 212; band <= 214; ++band) {
        EXPECT_GE(contrast(pal, 248, band), 4.5) << band;
        EXPECT_LT(luminance(pal, band), luminance(pal, 12)) << band;
    }
    EXPECT_GT(luminance(pal, 14), luminance(pal, 12));
    EXPECT_GT(luminance(pal, 248), luminance(pal, 12));
    EXPECT_GE(contrast(pal, 15, 19), 4.5) << "white names on the name box";
    // 47 is a bright yellow.
    EXPECT_GE(pal[47 * 3], 56);
    EXPECT_GE(pal[47 * 3 + 1], 48);
    EXPECT_LE(pal[47 * 3 + 2], 24);
    // Measured as a colour difference rather than a contrast, so that a difference in hue counts
    // too.
    EXPECT_GE(colourDifference(pal, 31, 203), 30.0) << "the ball's speckles show";
}

// The 5th percentile of the contrast between a text colour and the shop
// picture's pixels in a region where the screens write that colour.
double regionContrast(const Picture& p, int colour, int x1, int y1, int x2, int y2) {
    // Both corners belong to the region, which must hold at least one pixel, since an empty list
    // has no element to return.
    std::vector<double> values;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) values.push_back(contrast(p.palette, colour, p.at(x, y)));
    std::sort(values.begin(), values.end());
    // After the ascending sort this element has a twentieth of the pixels before it. The title
    // region has 320 * 9 = 2880 pixels, so index 144 is returned and a few stray low-contrast
    // pixels do not fail the screen.
    return values[values.size() / 20];
}

TEST_F(ArtworkTest, ShopBackgroundLeavesTheScreensTextsLegible) {
    Picture p = loadPictureFile("kauppa.pcx");
    struct Case {
        const char* what;
        int colour, x1, y1, x2, y2;
        double least;
    };
    // Coordinates are inclusive screen pixels. The extras row gets its right edge from the text's
    // length at 6 columns a character, so a longer text widens the region; it must stay within
    // column 319, because Picture::at does not check x.
    const Case cases[] = {
        {"title and headings", 47, 0, 1, 319, 9, 3.0},
        {"headings in white", 15, 0, 1, 319, 9, 3.0},
        {"paddle and arena names", 15, 60, 15, 260, 29, 3.0},
        {"stat labels", 15, 10, 55, 160, 172, 3.0},
        {"score line and names", 15, 40, 65, 280, 104, 3.0},
        {"description lines", 15, 60, 179, 319, 198, 3.0},
        {"the main menu's line to the extras", extrasHintColour, 2, 189, 12 + 6 * int(extrasHint.size()), 198, 4.5},
        {"option values on", 47, 20, 52, 90, 110, 2.2},
        {"option values off", 8, 20, 52, 90, 110, 2.2},
    };
    for (const Case& c : cases) EXPECT_GE(regionContrast(p, c.colour, c.x1, c.y1, c.x2, c.y2), c.least) << c.what;
}

TEST_F(ArtworkTest, BallAndShadowsStandOutOnEveryPitch) {
    const char* const stems[] = {"b", "i", "s", "h"};
    for (const char* stem : stems) {
        SCOPED_TRACE(stem);
        Picture top = loadPictureFile(std::string(stem) + "tausta1.pcx");
        Picture bottom = loadPictureFile(std::string(stem) + "tausta2.pcx");
        // Colours covering at least 1% of the playing field.
        std::map<int, int> counts;
        int total = 0;
        // Pitch rows run through both pictures: row 250 is row 50 of the bottom half.
        for (int y = 22; y <= 376; ++y)
            for (int x = 19; x <= 299; ++x) {
                ++counts[y < 200 ? top.at(x, y) : bottom.at(x, y - 200)];
                ++total;
            }
        for (const auto& [colour, n] : counts) {
            // The field has 355 * 281 = 99755 pixels, so a colour is skipped when it covers 997 or
            // fewer.
            if (n * 100 < total) continue;
            // The ball may stand out by hue, so it is held to a colour difference; the shadow must
            // stand out by brightness, so it is held to a contrast.
            EXPECT_GE(colourDifference(top.palette, 31, colour), 40.0) << "ball on colour " << colour;
            EXPECT_GE(contrast(top.palette, 4, colour), 2.0) << "shadow on colour " << colour;
        }
    }
}

TEST_F(ArtworkTest, ScoreClockAndRefereeStayReadableOverEveryViewOfEveryPitch) {
    // The match window shows pitch rows v to v + 199, v from 0 to 199, and
    // writes white texts and its pictures at fixed places of the window.
    struct Place {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Place places[] = {
        {"scores and paddle pictures", 2, 180, 50, 199},
        {"clock", 275, 0, 319, 11},
        {"referee", 292, 160, 319, 193},
    };
    const char* const stems[] = {"b", "i", "s", "h"};
    for (const char* stem : stems) {
        SCOPED_TRACE(stem);
        const Picture top = loadPictureFile(std::string(stem) + "tausta1.pcx");
        const Picture bottom = loadPictureFile(std::string(stem) + "tausta2.pcx");
        double againstWhite[256];
        // Contrast with white depends on nothing but the colour index. Working out the 256 values
        // once spares the power functions in the loops below, which visit hundreds of thousands of
        // pixels for each pitch.
        for (int c = 0; c < 256; ++c) againstWhite[c] = contrast(top.palette, 15, c);
        for (const Place& place : places) {
            // Starts above 21, the highest contrast there is, so the first pixel examined replaces
            // it.
            double least = 100;
            int worstView = 0, worstX = 0, worstY = 0;
            for (int v = 0; v <= 199; ++v)
                for (int y = place.y1; y <= place.y2; ++y)
                    for (int x = place.x1; x <= place.x2; ++x) {
                        const int row = v + y;
                        // With the view at row 150, window row 180 shows pitch row 330, which is
                        // row 130 of the bottom picture. The largest sum, 199 + 199 = 398, still
                        // lies inside it.
                        const uint8_t under = row < 200 ? top.at(x, row) : bottom.at(x, row - 200);
                        if (againstWhite[under] < least) {
                            least = againstWhite[under];
                            worstView = v, worstX = x, worstY = y;
                        }
                    }
            // Here the single worst pixel decides, unlike the percentile used for the shop, and
            // the message says where and in which view it lies.
            EXPECT_GE(least, 3.0) << place.what << ": white on the pitch at (" << worstX << ", " << worstY
                                  << ") of the window with the view at row " << worstView;
        }
    }
}

TEST_F(ArtworkTest, PitchesLeaveTheShadowColourToTheShadows) {
    // Colour 4 on the match screen is always a shadow.
    for (const char* name : pictureNames) {
        // Shop, logo and text pictures are free to use colour 4, so they are passed over.
        if (std::string(name).find("tausta") == std::string::npos) continue;
        Picture p = loadPictureFile(name);
        EXPECT_EQ(std::count(p.px.begin(), p.px.end(), 4), 0) << name;
    }
}

TEST_F(ArtworkTest, SpriteFilesHaveTheirExactSizesAndLoad) {
    for (const SpriteFile& s : spriteFiles()) {
        SCOPED_TRACE(s.name);
        Bytes f = readExact(s.name);
        EXPECT_EQ(f.size(), 2u + static_cast<std::size_t>(s.width) * s.height);
        Sprite sp = loadSprite(s.name, s.width, s.height);
        long transparent = std::count(sp.px.begin(), sp.px.end(), 255);
        // A masked sprite may hold 255 but must not consist of it entirely. In an unmasked one 255
        // would be a colour like the others, and it is kept out.
        if (s.maskedWith255) EXPECT_LT(transparent, static_cast<long>(sp.px.size())) << "something is visible";
        else EXPECT_EQ(transparent, 0) << "opaque sprites avoid 255";
    }
}

TEST_F(ArtworkTest, BallsAreDiscsThatGrowWithTheLevel) {
    long lastArea = 0;
    for (int level = 1; level <= 6; ++level) {
        int n = level + 4;
        SCOPED_TRACE(level);
        Sprite b = loadSprite("PALLO" + std::to_string(level) + ".BOO", n, n);
        long area = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Only the outline is compared, not the shading. Equality under both mirrorings
                // and under swapping x and y gives the shape the full symmetry of a square.
                bool in = b.at(x, y) != 255;
                area += in;
                EXPECT_EQ(in, b.at(n - 1 - x, y) != 255) << "mirror image left-right";
                EXPECT_EQ(in, b.at(x, n - 1 - y) != 255) << "mirror image top-bottom";
                EXPECT_EQ(in, b.at(y, x) != 255) << "round, not oval";
            }
        EXPECT_EQ(b.at(0, 0), 255) << "corners are outside the disc";
        // For an even size this is the lower of the two middle rows; the top-bottom symmetry
        // checked above covers the other one.
        for (int x = 0; x < n; ++x) EXPECT_NE(b.at(x, n / 2), 255) << "the middle row spans the ball";
        // Starting from 0, this also demands that the smallest ball has a visible pixel.
        EXPECT_GT(area, lastArea);
        lastArea = area;
    }
}

TEST_F(ArtworkTest, AnimationFramesDifferFromEachOther) {
    std::vector<Sprite> clock;
    for (int n = 1; n <= 8; ++n) clock.push_back(loadSprite("KELLO" + std::to_string(n) + ".BOO", 9, 11));
    for (int n = 0; n < 8; ++n) {
        // The remainder pairs the eighth frame with the first, so the clock does not stand still
        // when its cycle starts over. Frames that are not neighbours may be equal.
        EXPECT_NE(clock[n].px, clock[(n + 1) % 8].px) << "the hand moves from frame " << n + 1;
        EXPECT_EQ(clock[n].at(0, 0), 255) << "the clock is round";
    }
    std::vector<Sprite> referee;
    for (int n = 1; n <= 4; ++n) referee.push_back(loadSprite("TUOMARI" + std::to_string(n) + ".BOO", 27, 33));
    // The referee's pictures are compared in all six pairs, not just neighbour with neighbour.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) EXPECT_NE(referee[a].px, referee[b].px) << a + 1 << " and " << b + 1;
}

TEST_F(ArtworkTest, PaddlesAreDistinctAndRaised) {
    std::vector<Sprite> paddles;
    for (int n = 1; n <= 16; ++n) paddles.push_back(loadSprite("LAUTA" + std::to_string(n) + ".BOO", 30, 8));
    const Picture shop = loadPictureFile("kauppa.pcx");
    const uint8_t* pal = shop.palette;
    for (int a = 0; a < 16; ++a) {
        SCOPED_TRACE(a + 1);
        for (int b = a + 1; b < 16; ++b) EXPECT_NE(paddles[a].px, paddles[b].px) << "same as paddle " << b + 1;
        // The bevel: lit from the top left, shaded at the bottom right.
        double top = 0, bottom = 0, left = 0, right = 0;
        // Sums can stand in for averages because opposite edges have the same number of pixels, 30
        // along the rows and 8 along the columns. Corner pixels count towards both edges they
        // touch.
        for (int x = 0; x < 30; ++x) {
            top += luminance(pal, paddles[a].at(x, 0));
            bottom += luminance(pal, paddles[a].at(x, 7));
        }
        for (int y = 0; y < 8; ++y) {
            left += luminance(pal, paddles[a].at(0, y));
            right += luminance(pal, paddles[a].at(29, y));
        }
        EXPECT_GT(top, bottom);
        EXPECT_GT(left, right);
    }
}

TEST_F(ArtworkTest, ThumbnailsMatchTheirArenas) {
    // The average colour of each thumbnail is nearest to the average colour
    // of its own arena's pitch.
    const char* const stems[] = {"b", "i", "s", "h"};
    // Must start at zero, as the loops add up shares. A pitch has two halves of 64000 pixels,
    // hence 128000, and a thumbnail has 70 * 90 = 6300, so the sums come out as means.
    double pitchMean[4][3]{}, thumbMean[4][3]{};
    for (int n = 0; n < 4; ++n) {
        for (int half = 1; half <= 2; ++half) {
            Picture p = loadPictureFile(std::string(stems[n]) + "tausta" + std::to_string(half) + ".pcx");
            for (uint8_t c : p.px)
                for (int k = 0; k < 3; ++k) pitchMean[n][k] += p.palette[c * 3 + k] / 128000.0;
        }
        Picture any = loadPictureFile("kauppa.pcx");
        Sprite t = loadSprite("RATA" + std::to_string(n + 1) + ".BOO", 70, 90);
        for (uint8_t c : t.px)
            for (int k = 0; k < 3; ++k) thumbMean[n][k] += any.palette[c * 3 + k] / 6300.0;
    }
    for (int n = 0; n < 4; ++n) {
        int nearest = 0;
        double best = 1e9;
        for (int m = 0; m < 4; ++m) {
            // The squared distance is enough, since it is only used to rank the four pitches and a
            // root would not change their order.
            double d = 0;
            for (int k = 0; k < 3; ++k) d += (thumbMean[n][k] - pitchMean[m][k]) * (thumbMean[n][k] - pitchMean[m][k]);
            if (d < best) {
                best = d;
                nearest = m;
            }
        }
        EXPECT_EQ(nearest, n) << "RATA" << n + 1;
    }
}

TEST_F(ArtworkTest, FontGlyphsFitTheirWidthsAndAreDistinct) {
    Bytes f = readExact("FONTIT.JEE");
    // 51 glyphs of 6 x 8 pixels, one byte each, make 2448 bytes. The comparison with glyphBank
    // below runs over this length, so a wrong size has to stop the test.
    ASSERT_EQ(f.size(), 2448u);
    for (uint8_t b : f) EXPECT_TRUE(b == 0 || b == 1);
    // The bank must be filled before the glyph reads below, which go to glyphBank directly.
    EXPECT_EQ(loadFont().failedFile, "");
    EXPECT_TRUE(std::equal(f.begin(), f.end(), glyphBank));

    // The suffix turns the text into one byte per character. In UTF-8 the letters Å, Ä and Ö take
    // two bytes each, which would upset both the lookups and the final count.
    const std::string_view characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZÅÄÖ1234567890,.!?=/()-:_@"_cp437;
    std::set<std::vector<uint8_t>> shapes;
    for (char ch : characters) {
        GlyphInfo info = glyphFor(static_cast<uint8_t>(ch));
        // The cast keeps codes above 127 from turning negative where char is signed. A negative
        // glyph number must stop the test before it is used to find an offset.
        ASSERT_GE(info.glyph, 0) << ch;
        SCOPED_TRACE(testing::Message() << "glyph " << int(info.glyph));
        // Copies the glyph's 48 pixels in one piece, relying on the bank keeping them together.
        // The set drops equal shapes, so two characters drawn alike leave it smaller than the
        // character list.
        std::vector<uint8_t> shape(glyphBank + glyphOffset(info.glyph, 0, 0), glyphBank + glyphOffset(info.glyph, 0, 0) + 48);
        shapes.insert(shape);
        int ink = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x)
                if (glyphBank[glyphOffset(info.glyph, x, y)] == 0) {
                    ++ink;
                    // Ink is 0 and background 1. Ink at or past the advance width would reach into
                    // the next character's cell.
                    EXPECT_LT(x, info.width) << "ink beyond the advance width";
                }
        EXPECT_GT(ink, 0);
    }
    EXPECT_EQ(shapes.size(), characters.size()) << "every character has its own shape";

    // Letters and digits stand on the bottom row; Ä and Ö carry their dots
    // in the top row, inside the 8 rows.
    for (char ch : "ABCDEFGHIJKLMNOPQRSTUVWXYZÅÄÖ1234567890"_cp437) {
        int g = glyphFor(static_cast<uint8_t>(ch)).glyph;
        bool baseline = false;
        for (int x = 0; x < 6; ++x) baseline |= glyphBank[glyphOffset(g, x, 7)] == 0;
        EXPECT_TRUE(baseline) << "glyph " << g;
    }
    // These are positions in the bank, not character codes, so moving Ä or Ö within the font file
    // means changing them here. Exactly two ink pixels are expected in the top row, one for each
    // dot.
    for (int g : {27, 28}) {
        int dots = 0;
        for (int x = 0; x < 6; ++x) dots += glyphBank[glyphOffset(g, x, 0)] == 0;
        EXPECT_EQ(dots, 2) << "glyph " << g;
    }
}

}  // namespace

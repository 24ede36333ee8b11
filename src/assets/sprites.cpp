/*
 * Each load hands readBooFile a file name, a size and a small lambda, which is called pixel by
 * pixel and alone decides where the byte lands. Block, paddle and ball pixels go to sprites, the
 * KELLO pictures to glyphBank, and the RATA and TUOMARI ones to spriteBank. Start-up fills both
 * players' paddle slots, and readPaddleSprite overwrites one of them. An empty failedFile means
 * that no failure was met.
 */
#include "assets/sprites.h"

#include <cmath>
#include <string>

#include "display/stores.h"

SpriteStore sprites;
double sineTable[360];
double cosineTable[360];

namespace {

// pi / 180 in 80-bit extended precision: the bytes AE C8 E9 94 12 35 FA 8E F9 3F.
constexpr long double degree = 0x8EFA351294E9C8AEp-69L;

std::string numberedName(const char* stem, int n) { return stem + std::to_string(n) + ".BOO"; }

void fillTables() {
    for (int i = 0; i < 360; ++i) {
        // Each angle is multiplied out afresh, not summed, so rounding errors do not build up over
        // the 360 steps.
        long double angle = static_cast<long double>(i) * degree;
        cosineTable[i] = static_cast<double>(std::cos(angle));
        sineTable[i] = static_cast<double>(std::sin(angle));
    }
}

}  // namespace

void noteShortBooFile(std::string_view name, std::size_t size, int width, int height) {
    const std::size_t need = 2 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    noteDataFileProblem(name, "too short: " + std::to_string(size) + " bytes of the " + std::to_string(need) + " a " +
                                  std::to_string(width) + " x " + std::to_string(height) + " sprite needs");
}

FileLoad readPaddleSprite(int player, int paddleNumber) {
    // Any other player writes nothing and still returns an empty FileLoad, which reads as no
    // failure.
    if (player < 1 || player > 2) return {};
    const std::string name = numberedName("LAUTA", paddleNumber);
    if (readBooFile(name, 30, 8, [player](int x, int y, uint8_t v) { paddlePixel(player, x, y) = v; })) return {};
    return {name};
}

FileLoad loadStartupAssets() {
    fillTables();

    FileLoad load;
    auto read = [&load](const std::string& name, int width, int height, auto put) {
        // The read comes first in the condition, so files after a failed one are still loaded.
        if (!readBooFile(name, width, height, put) && load.failedFile.empty()) load.failedFile = name;
    };
    read("PALIKKA.BOO", 10, 13, [](int x, int y, uint8_t v) { blockPixel(x, y) = v; });
    for (int n = 1; n <= 8; ++n)
        read(numberedName("KELLO", n), 9, 11, [n](int x, int y, uint8_t v) { glyphBank[clockOffset(n, x, y)] = v; });
    for (int n = 1; n <= 4; ++n)
        read(numberedName("RATA", n), 70, 90,
             [n](int x, int y, uint8_t v) { spriteBank[thumbnailOffset(n, x, y)] = v; });
    for (int n = 1; n <= 4; ++n)
        read(numberedName("TUOMARI", n), 27, 33,
             [n](int x, int y, uint8_t v) { spriteBank[refereeOffset(n, x, y)] = v; });
    read("LAUTA9.BOO", 30, 8, [](int x, int y, uint8_t v) { paddlePixel(1, x, y) = v; });
    read("LAUTA12.BOO", 30, 8, [](int x, int y, uint8_t v) { paddlePixel(2, x, y) = v; });
    // Level 1 is 5 x 5 and level 6 is 10 x 10, which just fills the 100 bytes of a ball slot.
    for (int level = 1; level <= 6; ++level)
        read(numberedName("PALLO", level), level + 4, level + 4,
             [level](int x, int y, uint8_t v) { ballPixel(level, x, y) = v; });
    return load;
}

// Reads the input as each kind of BOO file into its real destination.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "assets/sprites.h"
#include "display/stores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    const uint8_t* bytes = file.data();
    std::size_t n = file.size();
    // The frame number comes from the header, which the reader ignores.
    int frame = n > 0 ? bytes[0] : 0;
    std::size_t handed = 0;
    auto count = [&handed](int, int, uint8_t) { ++handed; };

    readBooBytes(bytes, n, 10, 13, [&](int x, int y, uint8_t v) {
        ++handed;
        blockPixel(x, y) = v;
    });
    int clock = 1 + frame % 8;
    readBooBytes(bytes, n, 9, 11, [&](int x, int y, uint8_t v) { glyphBank[clockOffset(clock, x, y)] = v; });
    int four = 1 + frame % 4;
    readBooBytes(bytes, n, 70, 90, [&](int x, int y, uint8_t v) { spriteBank[thumbnailOffset(four, x, y)] = v; });
    readBooBytes(bytes, n, 27, 33, [&](int x, int y, uint8_t v) { spriteBank[refereeOffset(four, x, y)] = v; });
    int player = 1 + frame % 2;
    readBooBytes(bytes, n, 30, 8, [&](int x, int y, uint8_t v) { paddlePixel(player, x, y) = v; });
    int level = 1 + frame % 6;
    readBooBytes(bytes, n, level + 4, level + 4, [&](int x, int y, uint8_t v) { ballPixel(level, x, y) = v; });

    // Exactly the pixels the bytes cover are handed over, and the result says
    // whether they cover the whole sprite.
    std::size_t expected = n > 2 ? (n - 2 < 130 ? n - 2 : 130) : 0;
    if (handed != expected) std::abort();
    handed = 0;
    bool complete = readBooBytes(bytes, n, 10, 13, count);
    if (complete != (n >= 132) || (complete && handed != 130)) std::abort();
    return 0;
}

// Small pictures from BOO files and the tables made at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data_files.h"

// Sprites held in the program's own data, column by column: (x, y) at x * height + y.
struct SpriteStore {
    uint8_t block[10 * 13];       // stat bar block
    uint8_t paddle[3][30 * 8];    // paddle[1], paddle[2]
    uint8_t ball[7][10 * 10];     // ball[1..6], (4 + level) square
};
extern SpriteStore sprites;

inline uint8_t& paddlePixel(int player, int x, int y) { return sprites.paddle[player][x * 8 + y]; }
inline uint8_t& ballPixel(int level, int x, int y) { return sprites.ball[level][x * (4 + level) + y]; }
inline uint8_t& blockPixel(int x, int y) { return sprites.block[x * 13 + y]; }

// Whole-degree sine and cosine tables, 0 to 359.
extern double sineTable[360];
extern double cosineTable[360];

// The pixels of a BOO file held in memory: 2 header bytes ignored, then
// height rows of width pixels, each handed to put(x, y, value). Hands over the
// pixels the bytes cover; false when they fall short of 2 + width * height.
template <class Put>
bool readBooBytes(const uint8_t* bytes, std::size_t size, int width, int height, Put&& put) {
    if (width <= 0 || height <= 0) return size >= 2;
    std::size_t need = 2 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t at = 2 + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            if (at >= size) return false;
            put(x, y, bytes[at]);
        }
    return size >= need;
}

// Reads a BOO file: 2 header bytes ignored, then height rows of width pixels,
// each handed to put(x, y, value). A missing or short file hands over the
// bytes it has; false then, with the reason kept for dataFileProblem.
// No sprite file is read beyond this; the pixels come first and whatever
// follows them is not looked at.
inline constexpr std::size_t booFileLimit = 64 * 1024;

// A sprite file that falls short of its pixels, as dataFileProblem tells it.
void noteShortBooFile(std::string_view name, std::size_t size, int width, int height);

template <class Put>
bool readBooFile(std::string_view name, int width, int height, Put&& put) {
    std::vector<uint8_t> bytes;
    const bool read = readDataFile(name, bytes, booFileLimit);
    if (readBooBytes(bytes.data(), bytes.size(), width, height, put)) return read;
    if (read) noteShortBooFile(name, bytes.size(), width, height);
    return false;
}

// Loads the paddle sprite of the given paddle (LAUTA<n>.BOO) for the player;
// reports that file as failed when it is missing or short.
FileLoad readPaddleSprite(int player, int paddleNumber);

// The start-up load: the tables, then the 25 sprite files in their order.
// A file that fails does not stop the others; the first one is reported.
FileLoad loadStartupAssets();

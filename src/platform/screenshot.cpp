/*
 * Encodes the 320 x 200 indexed picture as a PNG in memory, then writes it under the first free
 * numbered name, passing on the path or the error.
 */
#include "platform/screenshot.h"

#include <cstdio>
#include <vector>

#include "common/new_file.h"
#include "common/png.h"
#include "platform/backend.h"

std::string saveScreenshot(const std::string& folder, const uint8_t* screen, const uint8_t* palette6,
                           std::string& error) {
    uint8_t rgb[768];
    // The same mask and scaling as in colourOfEntry, so the file's colours match the window's.
    for (int i = 0; i < 768; ++i) rgb[i] = scaleComponent(palette6[i] & 63);
    const std::vector<uint8_t> png = encodeIndexedPng(320, 200, screen, rgb);
    std::string prefix = folder;  // empty: the current directory
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    auto nameOf = [&prefix](int n) {
        char number[16];
        // Four digits are a minimum: 7 gives 0007, while 12345 keeps all five.
        std::snprintf(number, sizeof number, "%04d", n);
        return prefix + "brummelikasto-" + number + ".png";
    };
    return writeFirstFreeFile(nameOf, 1, 100000, png.data(), png.size(), error);
}

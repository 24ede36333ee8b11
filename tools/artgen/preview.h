// Everything the generator draws, by file name, and the contact sheets.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "art.h"

namespace art {

struct Artwork {
    std::vector<std::pair<std::string, Canvas>> pictures;  // PCX files, 320 x 200
    std::vector<std::pair<std::string, Canvas>> sprites;   // BOO files
    std::array<Canvas, 5> pitches;                        // 1..4, whole 320 x 400 pitches
    Sprites pieces;  // the paddles and balls, for the pictures and mock-ups
};

Artwork drawArtwork();

// PNG contact sheets for review: each picture, the whole pitches, all
// sprites and the font enlarged, and mock-ups of the screens with texts.
void writePreviews(const Artwork& a, const std::filesystem::path& dir);

}  // namespace art

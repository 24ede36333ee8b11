// Writers of the game's data file formats.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas.h"

namespace art {

// A 320 x 200 picture as a version 5, run-length coded, 8-bit PCX file with
// the 256-colour palette at its end.
std::vector<uint8_t> encodePcx(const Canvas& picture, const uint8_t* rgb);

// A BOO sprite: two header bytes (width, height), then the rows top to bottom.
std::vector<uint8_t> encodeBoo(const Canvas& sprite);

// Writes bytes to dir/name; throws on failure.
void writeFile(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace art

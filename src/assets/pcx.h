// Full-screen pictures: 320 x 200, 256-colour PCX files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/stores.h"

// What became of a picture: decoded, or failing the format checks, or (for
// a picture loaded from its file) no such file or a file that cannot be read.
enum class PcxResult : uint8_t { Drawn, BadFormat, Missing, ReadFailed };

// The longest picture file taken: twice the most a 320 x 200 picture's
// run-length data can take (every pixel a run of one), and more.
inline constexpr std::size_t pcxFileLimit = 256 * 1024;

// Checks and decodes a whole PCX file held in memory: on success writes the
// palette (768 bytes, 0-63) and the pixels into page (64000 bytes). A file
// that fails the format checks leaves both untouched.
PcxResult decodePcx(const uint8_t* file, std::size_t size, uint8_t* page, uint8_t* paletteOut);

// Loads the named picture into the screen or a backdrop page and sets the
// whole palette from it. An empty name is a missing file. A picture that
// fails the format checks (a file longer than pcxFileLimit among them)
// leaves the page and the palette alone; dataFileProblem(name) tells why.
PcxResult readPicture(std::string_view name, Page target);


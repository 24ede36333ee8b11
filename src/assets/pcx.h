// Full-screen pictures: 320 x 200, 256-colour PCX files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/stores.h"

enum class PcxResult : uint8_t { Drawn, BadFormat };

// Checks and decodes a whole PCX file held in memory: on success writes the
// palette (768 bytes, 0-63) and the pixels into page (64000 bytes). A file
// that fails the format checks leaves both untouched.
PcxResult decodePcx(const uint8_t* file, std::size_t size, uint8_t* page, uint8_t* paletteOut);

// Loads the named picture into the screen or a backdrop page and sets the
// whole palette from it. A missing file (or a file error left pending by the
// font or sprite loaders) stops the program with "Tiedostoa ei löydy.".
void loadPicture(std::string_view name, Page target);

// The stop on a missing file: restores the terminal, writes the message and
// the file's name, ends with a non-zero exit code.
[[noreturn]] void stopOnMissingFile(std::string_view name);

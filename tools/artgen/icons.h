// The page's icons (icon-192.png, icon-512.png), drawn from the artwork.
#pragma once

#include <filesystem>

#include "preview.h"

namespace art {

// Writes both icons into dir; throws on failure.
void writeIcons(const Artwork& a, const std::filesystem::path& dir);

}  // namespace art

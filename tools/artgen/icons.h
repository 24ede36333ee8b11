// The page's icons (icon-192.png, icon-512.png), drawn from the artwork, and
// the logo as the page first shows it (logo.uri: a PNG file as a data
// address).
#pragma once

#include <filesystem>

#include "preview.h"

namespace art {

// Writes the icons and the logo into dir; throws on failure.
void writeIcons(const Artwork& a, const std::filesystem::path& dir);

}  // namespace art

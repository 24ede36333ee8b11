// The game's icons, drawn from the artwork: the page's (icon-192.png,
// icon-512.png) and the desktop's in the sizes of its icon theme, and the
// logo as the page first shows it (logo.uri: a PNG file as a data address).
#pragma once

#include <filesystem>
#include <string>

#include "preview.h"

namespace art {

// Writes the icons and the logo into dir; throws on failure.
void writeIcons(const Artwork& a, const std::filesystem::path& dir);

// The sizes drawn for the desktop's icon theme (hicolor).
inline constexpr int themeIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// Writes dir/NxN/apps/name.png for each of those sizes; throws on failure.
void writeThemeIcons(const Artwork& a, const std::filesystem::path& dir, const std::string& name);

}  // namespace art

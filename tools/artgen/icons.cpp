// The page's icons for a phone's home screen: the middle of the logo (the
// ball over the centre circle, a paddle's end beside it) in a bevelled frame
// like the game's panels, enlarged without smoothing.
#include "icons.h"

#include <stdexcept>

#include "common/png.h"
#include "palette.h"

namespace art {

namespace {

constexpr int cropSize = 64;
constexpr int cropLeft = 118, cropTop = 97;

Canvas iconPixels(const Canvas& logo) {
    Canvas icon = logo.crop(cropLeft, cropTop, cropSize, cropSize);
    // The frame: outer light and dark rings, then the inner ones.
    for (int k = 0; k < cropSize; ++k) {
        icon.set(k, 0, PanelLightOuter);
        icon.set(0, k, PanelLightOuter);
        icon.set(k, cropSize - 1, Black);
        icon.set(cropSize - 1, k, Black);
        if (k >= 1 && k < cropSize - 1) {
            icon.set(k, 1, PanelLightInner);
            icon.set(1, k, PanelLightInner);
            icon.set(k, cropSize - 2, PanelDarkInner);
            icon.set(cropSize - 2, k, PanelDarkInner);
        }
    }
    return icon;
}

}  // namespace

void writeIcons(const Artwork& a, const std::filesystem::path& dir) {
    const Canvas* logo = nullptr;
    for (const auto& [name, picture] : a.pictures)
        if (name == "logo.pcx") logo = &picture;
    if (!logo) throw std::runtime_error("no logo to draw the icons from");
    const Canvas small = iconPixels(*logo);
    for (int size : {192, 512}) {
        const int scale = size / cropSize;
        const int margin = (size - scale * cropSize) / 2;
        Canvas icon(size, size, Black);
        for (int y = 0; y < scale * cropSize; ++y)
            for (int x = 0; x < scale * cropSize; ++x) icon.set(margin + x, margin + y, small.get(x / scale, y / scale));
        const std::filesystem::path path = dir / ("icon-" + std::to_string(size) + ".png");
        if (!writeIndexedPng(path.string(), size, size, icon.pixels.data(), masterPalette().data()))
            throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace art

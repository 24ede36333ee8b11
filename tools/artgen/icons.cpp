// The page's icons for a phone's home screen: the middle of the logo (the
// ball over the centre circle, a paddle's end beside it) in a bevelled frame
// like the game's panels, enlarged without smoothing; and the logo itself,
// which the page shows before the game has started.
#include "icons.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/png.h"
#include "palette.h"

namespace art {

namespace {

constexpr int cropSize = 64;
constexpr int cropLeft = 118, cropTop = 97;

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
        out += digits[n >> 18];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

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
    // The logo as the game shows it: each colour through the game's 6-bit
    // palette and back to 8 bits (63 -> 255), so that the page's picture and
    // the game's first one are the same pixels.
    std::array<uint8_t, 768> shown{};
    for (int i = 0; i < 768; ++i) shown[i] = uint8_t(((masterPalette()[i] >> 2) * 255 + 31) / 63);
    // As a data address, which the page carries in itself: the logo needs no
    // request of its own.
    const std::vector<uint8_t> png = encodeIndexedPng(logo->width, logo->height, logo->pixels.data(), shown.data());
    const std::filesystem::path uriPath = dir / "logo.uri";
    std::ofstream uri(uriPath, std::ios::binary);
    uri << "data:image/png;base64," << base64(png);
    if (!uri.flush()) throw std::runtime_error("cannot write " + uriPath.string());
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

// The game's icons: the middle of the logo (the ball over the centre circle,
// a paddle's end beside it) in a bevelled frame like the game's panels,
// enlarged without smoothing. The page has two for a phone's home screen, the
// desktop a set in the sizes of its icon theme; the small ones show a closer
// crop around the ball, every other pixel of it below 32. And the logo
// itself, which the page shows before the game has started.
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
// The ball's middle in the logo, where the small icons are cut around.
constexpr int ballX = 151, ballY = 129;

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

Canvas framed(const Canvas& logo, int left, int top, int size) {
    Canvas icon = logo.crop(left, top, size, size);
    // The frame: outer light and dark rings, then the inner ones.
    for (int k = 0; k < size; ++k) {
        icon.set(k, 0, PanelLightOuter);
        icon.set(0, k, PanelLightOuter);
        icon.set(k, size - 1, Black);
        icon.set(size - 1, k, Black);
        if (k >= 1 && k < size - 1) {
            icon.set(k, 1, PanelLightInner);
            icon.set(1, k, PanelLightInner);
            icon.set(k, size - 2, PanelDarkInner);
            icon.set(size - 2, k, PanelDarkInner);
        }
    }
    return icon;
}

const Canvas& logoOf(const Artwork& a) {
    for (const auto& [name, picture] : a.pictures)
        if (name == "logo.pcx") return picture;
    throw std::runtime_error("no logo to draw the icons from");
}

// The icon of size x size pixels: the framed 64-pixel crop enlarged by a
// whole factor (centred on black), or for the small sizes a framed crop
// around the ball at one or at two logo pixels per icon pixel.
Canvas iconOfSize(const Canvas& logo, int size) {
    if (size >= cropSize) {
        const Canvas small = framed(logo, cropLeft, cropTop, cropSize);
        const int scale = size / cropSize;
        const int margin = (size - scale * cropSize) / 2;
        Canvas icon(size, size, Black);
        for (int y = 0; y < scale * cropSize; ++y)
            for (int x = 0; x < scale * cropSize; ++x) icon.set(margin + x, margin + y, small.get(x / scale, y / scale));
        return icon;
    }
    const int step = size < 32 ? 2 : 1;
    const int cut = size * step;
    const Canvas near = framed(logo, ballX - cut / 2, ballY - cut / 2, cut);
    Canvas icon(size, size, Black);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) icon.set(x, y, near.get(x * step + step / 2, y * step + step / 2));
    // The halving skips the inner rings: the frame is drawn again at size.
    return step == 1 ? icon : framed(icon, 0, 0, size);
}

void writeIcon(const Canvas& icon, const std::filesystem::path& path) {
    if (!writeIndexedPng(path.string(), icon.width, icon.height, icon.pixels.data(), masterPalette().data()))
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void writeIcons(const Artwork& a, const std::filesystem::path& dir) {
    const Canvas& logo = logoOf(a);
    // The logo as the game shows it: each colour through the game's 6-bit
    // palette and back to 8 bits (63 -> 255), so that the page's picture and
    // the game's first one are the same pixels.
    std::array<uint8_t, 768> shown{};
    for (int i = 0; i < 768; ++i) shown[i] = uint8_t(((masterPalette()[i] >> 2) * 255 + 31) / 63);
    // As a data address, which the page carries in itself: the logo needs no
    // request of its own.
    const std::vector<uint8_t> png = encodeIndexedPng(logo.width, logo.height, logo.pixels.data(), shown.data());
    const std::filesystem::path uriPath = dir / "logo.uri";
    std::ofstream uri(uriPath, std::ios::binary);
    uri << "data:image/png;base64," << base64(png);
    if (!uri.flush()) throw std::runtime_error("cannot write " + uriPath.string());
    for (int size : {192, 512}) writeIcon(iconOfSize(logo, size), dir / ("icon-" + std::to_string(size) + ".png"));
}

void writeThemeIcons(const Artwork& a, const std::filesystem::path& dir, const std::string& name) {
    const Canvas& logo = logoOf(a);
    for (int size : themeIconSizes) {
        const std::string side = std::to_string(size);
        const std::filesystem::path folder = dir / (side + "x" + side) / "apps";
        std::filesystem::create_directories(folder);
        writeIcon(iconOfSize(logo, size), folder / (name + ".png"));
    }
}

}  // namespace art

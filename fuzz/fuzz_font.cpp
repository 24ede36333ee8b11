// Loads the input as a font, then draws and measures it as a text on every
// page at positions taken from its first bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/font.h"
#include "display/stores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loadFontBytes(data, size);
    if (size < 5) return 0;
    auto x = static_cast<int16_t>(data[0] | (data[1] << 8));
    auto y = static_cast<int16_t>(data[2] | (data[3] << 8));
    // Keep the positions near the page most of the time, so clipping is tried
    // on every edge; the full 16-bit range the rest of the time.
    if ((data[4] & 0x80) == 0) {
        x = static_cast<int16_t>(x % 400 - 40);
        y = static_cast<int16_t>(y % 260 - 30);
    }
    uint8_t colour = data[4];
    std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5 < 300 ? size - 5 : 300);
    for (Page page : {Page::Screen, Page::Work, Page::BackdropTop, Page::BackdropBottom})
        drawText(x, y, text, colour, page);
    int16_t width = textWidth(text);
    if (width < 0 || width > 60 * 7) std::abort();
    return 0;
}

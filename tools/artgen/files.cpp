#include "files.h"

#include <fstream>
#include <stdexcept>

namespace art {

namespace {

void put16(std::vector<uint8_t>& out, std::size_t at, int v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

std::vector<uint8_t> encodePcx(const Canvas& picture, const uint8_t* rgb) {
    if (picture.width != 320 || picture.height != 200) throw std::logic_error("PCX pictures are 320 x 200");
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    put16(out, 4, 0);
    put16(out, 6, 0);
    put16(out, 8, 319);
    put16(out, 10, 199);
    put16(out, 12, 72);  // horizontal resolution
    put16(out, 14, 72);  // vertical resolution
    out[65] = 1;         // one plane
    put16(out, 66, 320); // bytes per line
    put16(out, 68, 1);   // colour palette
    put16(out, 70, 320); // screen size
    put16(out, 72, 200);

    // Runs stay within their line; a single byte of C0h or more goes out as
    // a run of one so it cannot be taken for a run count.
    for (int y = 0; y < 200; ++y) {
        int x = 0;
        while (x < 320) {
            uint8_t v = picture.get(x, y);
            int n = 1;
            while (x + n < 320 && n < 63 && picture.get(x + n, y) == v) ++n;
            if (n == 1 && v < 0xC0) {
                out.push_back(v);
            } else {
                out.push_back(static_cast<uint8_t>(0xC0 | n));
                out.push_back(v);
            }
            x += n;
        }
    }
    out.push_back(12);
    out.insert(out.end(), rgb, rgb + 768);
    return out;
}

std::vector<uint8_t> encodeBoo(const Canvas& sprite) {
    std::vector<uint8_t> out(2 + sprite.pixels.size());
    out[0] = static_cast<uint8_t>(sprite.width);
    out[1] = static_cast<uint8_t>(sprite.height);
    for (std::size_t i = 0; i < sprite.pixels.size(); ++i) out[2 + i] = sprite.pixels[i];
    return out;
}

void writeFile(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + (dir / name).string());
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + (dir / name).string());
}

}  // namespace art

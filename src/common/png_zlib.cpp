// Deflate and the CRC-32 through zlib.
#include <zlib.h>

#include <algorithm>

#include "common/png.h"
#include "common/png_deflate.h"

uint32_t crc32(const uint8_t* data, std::size_t n, uint32_t crc) {
    uLong c = crc;
    // zlib takes lengths of at most 4 GB at a time.
    while (n > 0) {
        uInt step = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        c = ::crc32(c, data, step);
        data += step;
        n -= step;
    }
    return static_cast<uint32_t>(c);
}

// zlib's default level: a shot of the screen packs in a tenth of the time of
// its best (4 ms against 40, more than a frame's time in the window), about
// 4 % larger. The artwork's icons pack with it too, a few bytes larger.
std::vector<uint8_t> deflateData(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> z(size);
    if (compress2(z.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    z.resize(size);
    return z;
}

bool inflateData(const std::vector<uint8_t>& z, std::vector<uint8_t>& out) {
    uLongf size = static_cast<uLongf>(out.size());
    return uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())) == Z_OK && size == out.size();
}

#include "common/png.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

uint32_t crc32(const uint8_t* data, std::size_t n, uint32_t crc) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::vector<uint8_t> encodeIndexedPng(int width, int height, const uint8_t* pixels, const uint8_t* rgb) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "PLTE", std::vector<uint8_t>(rgb, rgb + 768));

    // Raw scanlines, each with filter byte 0.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (width + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + static_cast<std::size_t>(y) * width,
                   pixels + static_cast<std::size_t>(y + 1) * width);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels, const uint8_t* rgb) {
    std::vector<uint8_t> data = encodeIndexedPng(width, height, pixels, rgb);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool readIndexedPng(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& pixels,
                    std::vector<uint8_t>& rgb) {
    if (file.size() < 8 || file[1] != 'P' || file[2] != 'N' || file[3] != 'G') return false;
    std::vector<uint8_t> z;
    std::size_t pos = 8;
    width = height = 0;
    rgb.clear();
    while (pos + 12 <= file.size()) {
        uint32_t len = get32(&file[pos]);
        if (pos + 12 + len > file.size()) return false;
        std::string type(file.begin() + pos + 4, file.begin() + pos + 8);
        const uint8_t* body = &file[pos + 8];
        if (type == "IHDR" && len >= 13) {
            width = static_cast<int>(get32(body));
            height = static_cast<int>(get32(body + 4));
            if (body[8] != 8 || body[9] != 3) return false;
        } else if (type == "PLTE") {
            rgb.assign(body, body + len);
        } else if (type == "IDAT") {
            z.insert(z.end(), body, body + len);
        }
        pos += 12 + len;
    }
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || z.size() < 2) return false;
    std::vector<uint8_t> raw;
    std::size_t p = 2;
    for (;;) {
        if (p + 5 > z.size()) return false;
        uint8_t hdr = z[p];
        if ((hdr & 6) != 0) return false;  // only stored blocks
        std::size_t n = z[p + 1] | (z[p + 2] << 8);
        p += 5;
        if (p + n > z.size()) return false;
        raw.insert(raw.end(), z.begin() + p, z.begin() + p + n);
        p += n;
        if (hdr & 1) break;
    }
    std::size_t stride = static_cast<std::size_t>(width) + 1;
    if (raw.size() < stride * height) return false;
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        if (raw[y * stride] != 0) return false;
        std::copy_n(raw.begin() + y * stride + 1, width, pixels.begin() + static_cast<std::size_t>(y) * width);
    }
    return true;
}

bool readIndexedPngFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& pixels,
                        std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readIndexedPng(data, width, height, pixels, rgb);
}

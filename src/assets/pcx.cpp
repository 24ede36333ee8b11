#include "assets/pcx.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "display/palette.h"

namespace {

constexpr std::size_t headerSize = 128;
constexpr std::size_t paletteSize = 768;
// Header, palette marker and palette: the smallest file with an empty data block.
constexpr std::size_t framingSize = headerSize + 1 + paletteSize;
constexpr uint8_t paletteMarker = 12;

struct PcxLayout {
    const uint8_t* data;
    std::size_t dataSize;
    const uint8_t* paletteBytes;
    long lineCount;
    std::size_t bytesPerLine;
};

uint16_t word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The checks a picture must pass before anything is drawn.
std::optional<PcxLayout> checkPcx(const uint8_t* file, std::size_t size) {
    if (file == nullptr || size < framingSize) return std::nullopt;
    if (file[1] != 5 || file[2] != 1) return std::nullopt;
    if (file[size - paletteSize - 1] != paletteMarker) return std::nullopt;
    long lineCount = static_cast<long>(word(file + 10)) - static_cast<long>(word(file + 6)) + 1;
    std::size_t bytesPerLine = word(file + 66);
    if (lineCount <= 0) return std::nullopt;
    return PcxLayout{file + headerSize, size - framingSize, file + size - paletteSize, lineCount, bytesPerLine};
}

// Run-length decoding with one running output offset for all lines. A run
// may cross a line's end; the next line starts right after it. Decoding ends
// when the data block is used up; nothing lands beyond the page.
void decodePixels(const PcxLayout& layout, uint8_t* page) {
    const uint8_t* in = layout.data;
    const uint8_t* end = layout.data + layout.dataSize;
    std::size_t out = 0;
    for (long line = 0; line < layout.lineCount; ++line) {
        std::size_t count = 0;
        while (count < layout.bytesPerLine) {
            if (in == end || out >= pageSize) return;
            uint8_t b = *in++;
            if (b >= 0xC0) {
                if (in == end) return;
                uint8_t value = *in++;
                std::size_t n = b & 0x3F;
                std::size_t room = pageSize - out;
                std::size_t fill = n < room ? n : room;
                if (fill == 1)
                    page[out] = value;
                else
                    std::memset(page + out, value, fill);
                out += n;
                count += n;
            } else {
                // A stretch of single bytes up to the line's end is copied at once.
                const uint8_t* start = in - 1;
                std::size_t limit = layout.bytesPerLine - count;
                std::size_t room = pageSize - out;
                if (room < limit) limit = room;
                if (static_cast<std::size_t>(end - start) < limit) limit = static_cast<std::size_t>(end - start);
                std::size_t n = 1;
                while (n < limit && start[n] < 0xC0) ++n;
                std::memcpy(page + out, start, n);
                in = start + n;
                out += n;
                count += n;
            }
        }
    }
}

void shiftPalette(const PcxLayout& layout, uint8_t* entries) {
    for (std::size_t i = 0; i < paletteSize; ++i) entries[i] = layout.paletteBytes[i] >> 2;
}

bool canOpen(const std::filesystem::path& path) {
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    return probe != nullptr && std::fclose(probe) == 0;
}

}  // namespace

PcxResult decodePcx(const uint8_t* file, std::size_t size, uint8_t* page, uint8_t* paletteOut) {
    std::optional<PcxLayout> layout = checkPcx(file, size);
    if (!layout) return PcxResult::BadFormat;
    shiftPalette(*layout, paletteOut);
    decodePixels(*layout, page);
    return PcxResult::Drawn;
}

PcxResult readPicture(std::string_view name, Page target) {
    // A file that is there but cannot be opened counts as missing.
    std::optional<std::filesystem::path> path = findDataFile(name);
    if (!path || !canOpen(*path)) return PcxResult::Missing;

    std::vector<uint8_t> file;
    if (!readWholeFile(*path, file)) return PcxResult::ReadFailed;

    std::optional<PcxLayout> layout = checkPcx(file.data(), file.size());
    if (!layout) return PcxResult::BadFormat;
    uint8_t entries[paletteSize];
    shiftPalette(*layout, entries);
    setWholePalette(entries);
    decodePixels(*layout, pageData(target));
    return PcxResult::Drawn;
}

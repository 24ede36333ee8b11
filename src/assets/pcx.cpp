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

constexpr std::size_t pcxHeaderSize = 128;
constexpr std::size_t paletteSize = 768;
// Header, palette marker and palette: the smallest file with an empty data block.
constexpr std::size_t framingSize = pcxHeaderSize + 1 + paletteSize;
constexpr uint8_t paletteMarker = 12;

struct PcxLayout {
    const uint8_t* data;
    std::size_t dataSize;
    const uint8_t* paletteBytes;
    long lineCount;
    std::size_t bytesPerLine;
};

uint16_t word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The checks a picture must pass before anything is drawn; a failed check
// leaves its reason in *reason when one is asked for.
std::optional<PcxLayout> checkPcx(const uint8_t* file, std::size_t size, const char** reason = nullptr) {
    auto refuse = [reason](const char* why) {
        if (reason != nullptr) *reason = why;
        return std::nullopt;
    };
    if (file == nullptr || size < framingSize) return refuse("too short for a PCX picture");
    if (size > pcxFileLimit) return refuse("longer than any 320 x 200 PCX picture can be");
    if (file[1] != 5 || file[2] != 1) return refuse("not a run-length PCX picture of version 5");
    if (file[size - paletteSize - 1] != paletteMarker) return refuse("no 256-colour palette at its end");
    long lineCount = static_cast<long>(word(file + 10)) - static_cast<long>(word(file + 6)) + 1;
    std::size_t bytesPerLine = word(file + 66);
    if (lineCount <= 0) return refuse("no lines of pixels");
    return PcxLayout{file + pcxHeaderSize, size - framingSize, file + size - paletteSize, lineCount, bytesPerLine};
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
    // One byte beyond the limit tells a longer file, which the checks refuse.
    std::vector<uint8_t> file;
    if (!readDataFile(name, file, pcxFileLimit + 1)) {
        // A file that is there but cannot be opened counts as missing.
        std::optional<std::filesystem::path> path = findDataFile(name);
        return !path || !canOpen(*path) ? PcxResult::Missing : PcxResult::ReadFailed;
    }

    const char* reason = "";
    std::optional<PcxLayout> layout = checkPcx(file.data(), file.size(), &reason);
    if (!layout) {
        noteDataFileProblem(name, std::string("picture not drawn: ") + reason);
        return PcxResult::BadFormat;
    }
    uint8_t entries[paletteSize];
    shiftPalette(*layout, entries);
    setWholePalette(entries);
    decodePixels(*layout, pageData(target));
    return PcxResult::Drawn;
}

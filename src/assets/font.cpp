#include "assets/font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "assets/data_files.h"
#include "common/cp437.h"
#include "common/language.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t fontSize = 51 * 48;
constexpr std::size_t maxCharacters = 60;
constexpr int8_t spaceGlyph = -1;
constexpr int8_t noGlyph = -2;

constexpr uint8_t letterWidths[26] = {6, 5, 5, 5, 4, 4, 5, 4, 2, 4, 5, 5, 6, 5, 5, 5, 5, 5, 4, 5, 5, 5, 6, 6, 5, 5};
constexpr uint8_t digitWidths[9] = {3, 5, 4, 5, 4, 5, 5, 5, 5};  // 1 to 9
constexpr char punctuation[] = ",.!?=/()-:_@";
constexpr uint8_t punctuationWidths[12] = {3, 2, 2, 4, 4, 4, 3, 3, 4, 2, 4, 6};

std::string_view firstCharacters(std::string_view text) { return text.substr(0, std::min(text.size(), maxCharacters)); }

// The page a text may be drawn on; the bottom backdrop page gets nothing.
uint8_t* targetFor(Page page) { return page == Page::BackdropBottom ? nullptr : pageData(page); }

void drawGlyph(uint8_t* page, int x, int y, int glyph, uint8_t colour) {
    const uint8_t* cells = glyphBank + glyphOffset(glyph, 0, 0);
    for (int r = 0; r < 8; ++r) {
        const int py = y + r;
        // Whatever lies off the page is clipped.
        if (py < 0 || py >= pageHeight) continue;
        uint8_t* row = page + static_cast<std::size_t>(py) * pageWidth;
        for (int c = 0; c < 6; ++c) {
            const int px = x + c;
            if (cells[6 * r + c] == 0 && px >= 0 && px < pageWidth) row[px] = colour;
        }
    }
}

int16_t measure(std::string_view text) {
    int sum = 0;
    // A character the font lacks measures as the last character before it,
    // a space included; at the start of a text it measures 0.
    int lastWidth = -1;
    for (char ch : firstCharacters(text)) {
        GlyphInfo info = glyphFor(static_cast<uint8_t>(ch));
        int width = info.glyph == noGlyph ? lastWidth : info.width;
        if (width < 0) continue;
        lastWidth = width;
        sum += width + 1;
    }
    return static_cast<int16_t>(sum);
}

// "- text PAGE X Y WIDTH TEXT" in the event log, once for each text at each
// place on each page: a match draws its clock and scores every frame.
void noteDrawnText(int16_t x, int16_t y, std::string_view text, Page page) {
    static std::unordered_set<std::string> noted;
    const char* pageName = page == Page::Screen ? "screen" : page == Page::Work ? "work" : "top";
    std::string line = "- text " + std::string(pageName) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                       std::to_string(measure(text)) + " " + cp437::toUtf8(text);
    if (noted.insert(line).second) platformLogEvent(line);
}

}  // namespace

bool loadFontBytes(const uint8_t* bytes, std::size_t size) {
    std::size_t have = size < fontSize ? size : fontSize;
    if (have > 0) std::memcpy(glyphBank, bytes, have);
    return size >= fontSize;
}

FileLoad loadFont() {
    // The glyphs come first; no font file is read beyond 64 KiB.
    std::vector<uint8_t> bytes;
    const bool read = readDataFile("FONTIT.JEE", bytes, 64 * 1024);
    if (loadFontBytes(bytes.data(), bytes.size())) return read ? FileLoad{} : FileLoad{"FONTIT.JEE"};
    if (read)
        noteDataFileProblem("FONTIT.JEE", "too short: " + std::to_string(bytes.size()) + " bytes of the " +
                                              std::to_string(fontSize) + " the font needs");
    return {"FONTIT.JEE"};
}

GlyphInfo glyphFor(uint8_t ch) {
    if (ch == ' ') return {spaceGlyph, 4};
    if (ch >= 'A' && ch <= 'Z') return {static_cast<int8_t>(ch - 'A'), letterWidths[ch - 'A']};
    if (ch == 0x8F) return {26, 6};  // Å
    if (ch == 0x8E) return {27, 6};  // Ä
    if (ch == 0x99) return {28, 5};  // Ö
    if (ch >= '1' && ch <= '9') return {static_cast<int8_t>(29 + ch - '1'), digitWidths[ch - '1']};
    if (ch == '0') return {38, 5};
    for (int i = 0; i < 12; ++i)
        if (static_cast<uint8_t>(punctuation[i]) == ch) return {static_cast<int8_t>(39 + i), punctuationWidths[i]};
    return {noGlyph, 0};
}

void drawText(int16_t x, int16_t y, std::string_view text, uint8_t colour, Page page) {
    uint8_t* target = targetFor(page);
    if (target == nullptr) return;
    std::string scratch;
    text = inLanguage(text, scratch);
    if (platformLoggingTexts()) noteDrawnText(x, y, text, page);
    int pen = 0;
    // A character the font lacks is drawn as the last glyph drawn before it;
    // at the start of a text it draws nothing and takes no room.
    GlyphInfo last{noGlyph, 0};
    for (char ch : firstCharacters(text)) {
        GlyphInfo info = glyphFor(static_cast<uint8_t>(ch));
        if (info.glyph == spaceGlyph) {
            pen += 4;
            continue;
        }
        if (info.glyph == noGlyph) {
            info = last;
            if (info.glyph == noGlyph) continue;
        }
        last = info;
        drawGlyph(target, x + pen, y, info.glyph, colour);
        pen += info.width + 1;
    }
}

int16_t textWidth(std::string_view text) {
    std::string scratch;
    return measure(inLanguage(text, scratch));
}

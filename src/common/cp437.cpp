/*
 * Converts whole strings between code page 437 and UTF-8, with the table and the one-character
 * functions of the header.
 */
#include "common/cp437.h"

namespace cp437 {

std::string toUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        // Byte 8Eh is entry 0Eh of the table, U+00C4, which leaves as C3h 84h.
        char32_t c = b < 0x80 ? b : upperHalf[b - 0x80];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string fromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // decodeUtf8 itself moves i past the sequence.
    for (std::size_t i = 0; i < text.size();) out += static_cast<char>(fromCodePoint(decodeUtf8(text.data(), text.size(), i)));
    return out;
}

}  // namespace cp437

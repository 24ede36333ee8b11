// Texts are byte strings in code page 437. Source literals stay readable UTF-8
// and are converted at compile time: "KYLLÄ"_cp437 gives the bytes K Y L L 8Eh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// Unicode code points of CP437 bytes 80h to FFh.
inline constexpr char32_t upperHalf[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// One CP437 byte for a code point; '?' for anything the code page lacks.
constexpr unsigned char fromCodePoint(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    for (int i = 0; i < 128; ++i)
        if (upperHalf[i] == c) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence starting at s[i]; advances i.
constexpr char32_t decodeUtf8(const char* s, std::size_t n, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra && i < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

// Compile-time conversion of a literal's characters, given as a pack.
template <std::size_t N>
struct Text {
    char bytes[N]{};
    std::size_t size = 0;
};

template <char... Cs>
consteval Text<sizeof...(Cs) + 1> convert() {
    constexpr char utf8[] = {Cs..., 0};
    Text<sizeof...(Cs) + 1> out{};
    std::size_t n = sizeof...(Cs);
    for (std::size_t i = 0; i < n;) out.bytes[out.size++] = static_cast<char>(fromCodePoint(decodeUtf8(utf8, n, i)));
    return out;
}

template <char... Cs>
inline constexpr auto stored = convert<Cs...>();

// For texts that reach the terminal: CP437 bytes back to UTF-8.
std::string toUtf8(std::string_view cp437Text);
// And UTF-8 (file paths, say) to CP437, '?' for what the code page lacks.
std::string fromUtf8(std::string_view utf8Text);

}  // namespace cp437

// "SÄÄNNÖT"_cp437 is a std::string_view of CP437 bytes with static storage.
// (The character-pack form of literal operator templates is a GNU extension
// that g++ and clang both support.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
template <typename Char, Char... Cs>
constexpr std::string_view operator""_cp437() {
    return std::string_view(cp437::stored<Cs...>.bytes, cp437::stored<Cs...>.size);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

/*
 * Turns a Finnish text into the chosen language's: first a lookup of the whole text, then the
 * patterns with a '*', then the text without its padding, and at last the Finnish unchanged. The
 * English table is indexed once, on first use, by views and pointers into it, so the table must
 * outlive the index. The two-argument inLanguage reads the global language at each call, so a
 * change takes effect at the next lookup.
 */
#include "common/language.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

Language language = Language::Finnish;

std::span<const Translation> englishTexts();

// chosen keeps its value when the name is neither of the two.
bool languageNamed(std::string_view name, Language& chosen) {
    if (name == "fi") {
        chosen = Language::Finnish;
        return true;
    }
    if (name == "en") {
        chosen = Language::English;
        return true;
    }
    return false;
}

const char* languageName(Language chosen) { return chosen == Language::English ? "en" : "fi"; }

std::span<const Translation> translationsOf(Language chosen) {
    if (chosen == Language::English) return englishTexts();
    return {};
}

namespace {

// A language's table, indexed: whole texts by their Finnish, and the
// patterns with a '*' apart, longest fixed part first.
struct Index {
    std::unordered_map<std::string_view, std::string_view> whole;
    std::vector<const Translation*> patterns;
};

const Index& indexOf(Language chosen) {
    static Index english = [] {
        Index index;
        for (const Translation& t : englishTexts()) {
            if (t.finnish.find('*') == std::string_view::npos)
                index.whole.emplace(t.finnish, t.translation);
            else
                index.patterns.push_back(&t);
        }
        // Longer patterns are tried first, so that a specific one wins over a general one that
        // fits the same text; equal lengths keep the table's order.
        std::stable_sort(index.patterns.begin(), index.patterns.end(),
                         [](const Translation* a, const Translation* b) { return a->finnish.size() > b->finnish.size(); });
        return index;
    }();
    static const Index none;
    return chosen == Language::English ? english : none;
}

// A text made from the pattern's Finnish ("LAUTA */16" for "LAUTA 7/16"):
// what each '*' stood for, in order, put into the translation's stars.
bool fillPattern(const Translation& t, std::string_view text, std::string& out) {
    std::vector<std::string_view> made;
    std::string_view rest = text, pattern = t.finnish;
    // indexOf passes on only patterns with a '*', so star is a real position here.
    std::size_t star = pattern.find('*');
    if (!rest.starts_with(pattern.substr(0, star))) return false;
    rest.remove_prefix(star);
    pattern.remove_prefix(star + 1);
    for (;;) {
        star = pattern.find('*');
        const std::string_view piece = pattern.substr(0, star);
        if (star == std::string_view::npos) {
            // The last piece ends the text; what stood for the star is before it.
            if (rest.size() < piece.size() + 1 || !rest.ends_with(piece)) return false;
            // For "LAUTA 7/16" the prefix "LAUTA " is gone, rest is "7/16" and piece "/16", which
            // leaves "7" for the star.
            made.push_back(rest.substr(0, rest.size() - piece.size()));
            break;
        }
        // Searching from 1 gives the star at least one character, and the first match gives it the
        // shortest text that fits.
        const std::size_t at = rest.find(piece, 1);
        if (at == std::string_view::npos) return false;
        made.push_back(rest.substr(0, at));
        rest.remove_prefix(at + piece.size());
        pattern.remove_prefix(star + 1);
    }
    // made holds views into text, so text must not lie in out.
    out.clear();
    std::size_t k = 0;
    for (char c : t.translation) {
        if (c == '*' && k < made.size())
            out.append(made[k++]);
        else
            out.push_back(c);
    }
    return true;
}

}  // namespace

std::string_view inLanguage(Language chosen, std::string_view finnish, std::string& scratch) {
    if (chosen == Language::Finnish || finnish.empty()) return finnish;
    const Index& index = indexOf(chosen);
    if (auto found = index.whole.find(finnish); found != index.whole.end()) return found->second;
    for (const Translation* t : index.patterns)
        if (fillPattern(*t, finnish, scratch)) return scratch;
    // A text padded with spaces (to widen its box) keeps its padding.
    const std::size_t first = finnish.find_first_not_of(' '), last = finnish.find_last_not_of(' ');
    if (first != std::string_view::npos && (first > 0 || last + 1 < finnish.size())) {
        // shown may point into inner, so the inner lookup cannot share scratch, which is
        // overwritten before shown is appended. The trimmed text has no padding left, so the
        // recursion goes one level deep.
        std::string inner;
        const std::string_view shown = inLanguage(chosen, finnish.substr(first, last + 1 - first), inner);
        scratch.assign(first, ' ');
        scratch.append(shown);
        scratch.append(finnish.size() - last - 1, ' ');
        return scratch;
    }
    return finnish;
}

std::string_view inLanguage(std::string_view finnish, std::string& scratch) {
    return inLanguage(language, finnish, scratch);
}

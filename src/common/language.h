// The language the game's texts are shown in. Every text is written in the
// code in Finnish, the game's own language and the default; another
// language is a table of translations keyed by the Finnish original, looked
// up where a text is drawn or measured, so a screen's code never changes
// with the language and a third language is one more table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class Language : uint8_t { Finnish, English };
extern Language language;

// "fi" or "en"; false for anything else.
bool languageNamed(std::string_view name, Language& chosen);
const char* languageName(Language chosen);

// One text of a language's table, both sides in CP437. A '*' in both
// stands for what the text is made with (a name, a number, a code), kept
// as it is. room: the width in pixels the screen gives the text where its
// translation may be wider than the original; 0 for the original's width.
struct Translation {
    std::string_view finnish;
    std::string_view translation;
    int16_t room = 0;
};
std::span<const Translation> translationsOf(Language chosen);

// The text as the player reads it: the Finnish text itself, or its
// translation in the chosen language when the table has one. scratch holds
// a text made from a pattern with a '*'; the result may point into it.
std::string_view inLanguage(std::string_view finnish, std::string& scratch);
// The same for a given language, for tests.
std::string_view inLanguage(Language chosen, std::string_view finnish, std::string& scratch);

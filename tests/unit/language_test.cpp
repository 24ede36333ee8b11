// The texts' translations: every Finnish text of the game has one, each
// fits the room its screen gives it in the game's own font, and texts made
// with a name or a number read in the chosen language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <sstream>

#include "assets/font.h"
#include "common/cp437.h"
#include "common/language.h"

namespace {

struct LanguageGuard {
    Language was = language;
    ~LanguageGuard() { language = was; }
};

int stars(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '*')); }

TEST(Translations, EachFitsItsRoomInTheGamesFont) {
    for (const Translation& t : translationsOf(Language::English)) {
        const std::string shown = cp437::toUtf8(t.translation);
        SCOPED_TRACE(cp437::toUtf8(t.finnish) + " -> " + shown);
        EXPECT_EQ(stars(t.finnish), stars(t.translation)) << "what the text is made with must be kept";
        for (char c : t.translation)
            if (c != '*') {
                EXPECT_NE(glyphFor(static_cast<uint8_t>(c)).glyph, -2) << "the font has no '" << c << "'";
            }
        // Measured in Finnish, each text as itself.
        LanguageGuard guard;
        language = Language::Finnish;
        const int room = std::max<int>(textWidth(t.finnish), t.room);
        EXPECT_LE(textWidth(t.translation), room);
    }
}

// Every text the game writes in Finnish ("..."_cp437 in the sources, upper
// case) has its translation: a whole text of the table, or a piece of one
// that is made with a name or a number.
TEST(Translations, EveryFinnishTextOfTheSourcesHasOne) {
    std::vector<std::string> pieces;
    for (const Translation& t : translationsOf(Language::English)) {
        std::string fi(t.finnish);
        std::stringstream parts(fi);
        for (std::string part; std::getline(parts, part, '*');) pieces.push_back(part);
    }
    // Names of data files, the title word and the console's lines are no
    // screen texts to translate.
    const auto shown = [](const std::string& t) {
        for (const char* ending : {".pcx", ".PCX", ".BOO", ".JEE"})
            if (t.ends_with(ending)) return false;
        const bool lower = std::any_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        const bool upper = std::any_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        return upper && !lower && t != "BRUMMELIKASTO";
    };
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SOURCE_DIR "/src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        if (entry.path().filename() == "texts_en.cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        // Each literal "..."_cp437: back from its closing quote to the opening one.
        for (std::size_t end = text.find("\"_cp437"); end != std::string::npos; end = text.find("\"_cp437", end + 1)) {
            std::size_t begin = end;
            while (begin > 0) {
                --begin;
                if (text[begin] == '"' && (begin == 0 || text[begin - 1] != '\\')) break;
            }
            const std::string utf8 = text.substr(begin + 1, end - begin - 1);
            if (!shown(utf8)) continue;
            const std::string cp = cp437::fromUtf8(utf8);
            bool found = false;
            for (const std::string& piece : pieces) found = found || piece.find(cp) != std::string::npos;
            EXPECT_TRUE(found) << entry.path().filename().string() << ": \"" << utf8 << "\" has no English";
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(Translations, TextsMadeWithANameOrANumberKeepIt) {
    struct Case {
        Language in;
        const char* finnish;
        const char* shown;
    } cases[] = {
        {Language::English, "LAUTA 7/16", "PADDLE 7/16"},
        {Language::English, "KENTTÄ 3/4", "ARENA 3/4"},
        {Language::English, "MATTI VALITSI", "MATTI CHOSE"},
        {Language::English, "PING 40 MS  KELATTU 3 / S  (ENINTÄÄN 5)", "PING 40 MS  ROLLED BACK 3 / S  (MOST 5)"},
        {Language::English, "KONE: VAIKEA", "CPU: HARD"},
        {Language::English, "   HUONEEN KOODI:   ", "   ROOM CODE:   "},
        {Language::English, "MATTI", "MATTI"},  // a name is no text of the game
        {Language::English, "", ""},
        {Language::Finnish, "LAUTA 7/16", "LAUTA 7/16"},
        {Language::Finnish, "KONE: VAIKEA", "KONE: VAIKEA"},
    };
    for (const Case& c : cases) {
        std::string scratch;
        EXPECT_EQ(cp437::toUtf8(inLanguage(c.in, cp437::fromUtf8(c.finnish), scratch)), c.shown) << c.finnish;
    }
}

TEST(Translations, LanguagesByTheirSettingsNames) {
    Language chosen = Language::Finnish;
    EXPECT_TRUE(languageNamed("en", chosen));
    EXPECT_EQ(chosen, Language::English);
    EXPECT_STREQ(languageName(chosen), "en");
    EXPECT_TRUE(languageNamed("fi", chosen));
    EXPECT_EQ(chosen, Language::Finnish);
    for (const char* bad : {"", "EN", "english", "sv"}) EXPECT_FALSE(languageNamed(bad, chosen)) << bad;
}

}  // namespace

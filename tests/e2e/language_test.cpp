// The game in English, as a player who reads no Finnish sees it: every
// screen walked headless with --log-texts, and every text drawn checked to
// be English (no Finnish text and none of Å, Ä, Ö left) and to fit its place
// (on the screen, and inside the panel it stands in).
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "common/cp437.h"
#include "common/key_codes.h"
#include "common/language.h"
#include "e2e_support.h"

namespace {

using e2e::Script;

struct Drawn {
    std::string page;
    int x = 0, y = 0, width = 0;
    std::string text;  // UTF-8
};
struct Panel {
    int x1, y1, x2, y2;
};

// What the player can read in English: the table's translations, the texts
// made from its patterns, key names, numbers, and the names given.
struct English {
    std::set<std::string> texts;
    std::vector<std::regex> patterns;
    std::set<std::string> finnish;  // the originals that read otherwise in English

    English() {
        for (const Translation& t : translationsOf(Language::English)) {
            const std::string fi = cp437::toUtf8(t.finnish), en = cp437::toUtf8(t.translation);
            if (fi != en) finnish.insert(fi);
            if (en.find('*') == std::string::npos) {
                texts.insert(en);
                continue;
            }
            std::string re;
            for (char c : en) {
                if (c == '*')
                    re += ".+";
                else if (std::string("().+?/[]{}|^$\\").find(c) != std::string::npos)
                    re += std::string("\\") + c;
                else
                    re += c;
            }
            patterns.emplace_back(re);
        }
        for (const KeyCode& k : keyCodes) texts.insert(std::string(k.name));
        texts.insert("BRUMMELIKASTO");
    }

    bool reads(const std::string& text) const {
        if (texts.count(text)) return true;
        if (std::regex_match(text, std::regex("[0-9 :/().,_-]*"))) return true;
        // Name entry: the name being typed, with its cursor.
        if (std::regex_match(text, std::regex("[A-Z0-9]*_"))) return !finnish.count(text.substr(0, text.size() - 1));
        for (const std::regex& p : patterns)
            if (std::regex_match(text, p)) return true;
        return false;
    }
};

const English& english() {
    static const English e;
    return e;
}

// The texts and panels of a run's event log. A screen begins with its
// picture; a text on it that starts inside a panel of that screen (drawn
// before or after it) must end inside the smallest such panel.
void expectAllEnglishAndInPlace(const std::string& log, const std::set<std::string>& names, int& texts) {
    std::istringstream in(log);
    std::string line;
    std::vector<std::pair<Drawn, std::string>> screenTexts;
    std::vector<Panel> panels;
    auto checkScreen = [&] {
        for (const auto& [d, from] : screenTexts) {
            const Panel* inside = nullptr;
            for (const Panel& p : panels)
                if (d.x >= p.x1 && d.x <= p.x2 && d.y >= p.y1 && d.y <= p.y2 &&
                    (!inside || (p.x2 - p.x1) * (p.y2 - p.y1) < (inside->x2 - inside->x1) * (inside->y2 - inside->y1)))
                    inside = &p;
            if (inside) {
                EXPECT_LE(d.x + d.width - 1, inside->x2 + 1) << from << ": past its panel's edge " << inside->x2;
            }
        }
        screenTexts.clear();
        panels.clear();
    };
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, dash, kind;
        words >> time >> dash >> kind;
        if (kind == "picture") checkScreen();
        if (kind == "panel") {
            Panel p{};
            words >> p.x1 >> p.y1 >> p.x2 >> p.y2;
            panels.push_back(p);
            continue;
        }
        if (kind != "text") continue;
        Drawn d;
        words >> d.page >> d.x >> d.y >> d.width;
        std::getline(words, d.text);
        if (!d.text.empty() && d.text[0] == ' ') d.text.erase(0, 1);
        ++texts;
        SCOPED_TRACE(line);
        EXPECT_EQ(d.text.find_first_of("\xC3"), std::string::npos) << "a Finnish letter";
        EXPECT_FALSE(english().finnish.count(d.text)) << "a Finnish text";
        EXPECT_TRUE(english().reads(d.text) || names.count(d.text)) << "not a text of the English table";
        EXPECT_GE(d.x, 0);
        EXPECT_LE(d.x + d.width, 321) << "past the screen's edge";
        if (d.page == "screen") screenTexts.push_back({d, line});
    }
    checkScreen();
}

// Presses each at its own time, a little apart.
struct Walk {
    Script s;
    uint64_t t = 500;
    Walk& tap(std::string_view key, uint64_t after = 250) {
        s.press(t, key, 50);
        t += after;
        return *this;
    }
    Walk& wait(uint64_t ms) {
        t += ms;
        return *this;
    }
    // The menu's item n from the top, whatever was lit before.
    Walk& choose(int n, uint64_t after = 1500) {
        for (int k = 0; k < 9; ++k) tap("UP", 200);
        for (int k = 1; k < n; ++k) tap("DOWN", 200);
        return tap("ENTER", after);
    }
    Walk& shot(std::string_view name) {
        s.shot(t, name);
        return *this;
    }
    // Past the logo and the two greeting boxes.
    static Walk toMainMenu() {
        Walk w;
        w.tap("ENTER", 600).tap("SPACE", 600).tap("SPACE", 900);
        return w;
    }
};

struct Case {
    const char* what;
    std::vector<std::string> args;
    Walk walk;
    std::vector<std::string> seen;  // texts the walk must have shown
};

e2e::GameRun runInEnglish(Walk& walk, std::vector<std::string> args) {
    walk.s.quit(walk.t + 500);
    e2e::RunOptions options;
    options.extraArgs = {"--language", "en", "--log-texts", "--event-log", "events.txt"};
    const bool ownSettings = std::find(args.begin(), args.end(), "--config") != args.end();
    for (std::string& a : args) options.extraArgs.push_back(a);
    if (!ownSettings) options.extraArgs.push_back("--defaults");
    return e2e::runScript(walk.s, options);
}

TEST(English, EveryScreenReadsInEnglishAndFits) {
    std::vector<Case> cases;
    {
        // The options, the decorations and name entry.
        Walk w = Walk::toMainMenu();
        w.choose(2).choose(3).choose(4).choose(4, 1200).tap("ENTER", 900).tap("ENTER", 900).choose(5);
        cases.push_back({"options", {}, w, {"HOPEFULLY YOU HAVE A BIG MACHINE", "TWO PLAYER GAME!", "START GAME",
                                             "SHADOWS", "SPRITES...", "REFEREE", "PLAYER1", "PLAYER2_"}});
    }
    {
        // The extras, the keys of a player with a key awaited, and the
        // online screen: the address entry and the wait for a guest.
        Walk w = Walk::toMainMenu();
        w.tap("F1", 1500).choose(3).tap("ENTER", 400).tap("ESC", 400).choose(8).choose(8).choose(2, 1000);
        w.tap("ESC", 1500).choose(1, 1500).tap("ESC", 1500).choose(3).choose(9);
        cases.push_back({"extras, keys and online", {}, w,
                         {"MORE", "LANGUAGE", "ENGLISH", "KEYS: PLAYER 1", "PRESS A KEY", "KEYS HELD", "HOST A GAME",
                          "ADDRESS (NAME OR IP:PORT):", "ENTER: JOIN   ESC: CANCEL", "WAITING FOR THE OTHER PLAYER...",
                          "ESC: CANCEL"}});
    }
    {
        // A whole match between two computers: shops, arena, the match with
        // its goals and the pause menu, and the final score.
        Walk w = Walk::toMainMenu();
        w.tap("ENTER", 6000).tap("RIGHT", 800).tap("ENTER", 5000).tap("ESC", 1000).tap("ENTER", 1000);
        w.wait(310000);
        cases.push_back({"match",
                         {"--player1", "kone:vaikea", "--player2", "kone:helppo"},
                         w,
                         {"PADDLE 1/16", "CARRY SPEED", "ARENA 2/4", "ICE RINK", "SHOT ACCURACY", "GOAL!!",
                          "BACK TO THE GAME", "LEAVE THE GAME", "CPU"}});
    }
    {
        // A settings file with lines the game skips: the box after the greeting.
        const std::string folder = e2e::makeTempDir("brummelikasto-english");
        const std::string file = folder + "/settings.toml";
        e2e::writeTextFile(file, "[options]\nshadows = nope\n[window\nscale = 2\n[sound]\nvolume = 9\n");
        Walk w;
        w.tap("ENTER", 600).tap("SPACE", 600).tap("SPACE", 900).tap("ENTER", 900);
        cases.push_back({"the settings file's problems", {"--config", file}, w,
                         {"THE SETTINGS FILE WAS NOT READ IN FULL:", "THEIR DEFAULTS ARE USED."}});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::GameRun run = runInEnglish(c.walk, c.args);
        ASSERT_TRUE(run.exitedNormally) << run.describe();
        ASSERT_EQ(run.exitCode, 0) << run.describe();
        const std::string log = e2e::readTextFile(run.path("events.txt"));
        int texts = 0;
        expectAllEnglishAndInPlace(log, {"CPU"}, texts);
        for (const std::string& text : c.seen) EXPECT_NE(log.find(" " + text + "\n"), std::string::npos) << text;
    }
}

// The extras screen's language row changes every text at once, and the
// choice is kept in the settings file for the next run.
TEST(English, TheLanguageRowSwitchesAtOnceAndIsKept) {
    Walk w = Walk::toMainMenu();
    w.shot("finnish.png").tap("F1", 1500).choose(7, 800).shot("extras.png").choose(9).shot("menu.png");
    w.s.quit(w.t + 300);
    e2e::RunOptions options;
    options.extraArgs = {"--config", "settings.toml"};
    e2e::GameRun run = e2e::runScript(w.s, options);
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    e2e::Shot finnish = run.shot("finnish.png"), menu = run.shot("menu.png"), extras = run.shot("extras.png");
    ASSERT_TRUE(finnish.ok && menu.ok && extras.ok);
    EXPECT_TRUE(e2e::textAt(finnish, 105, 72, cp437::fromUtf8("ALOITA PELI"), 248));
    EXPECT_TRUE(e2e::textAt(menu, 105, 72, "START GAME", 248));
    EXPECT_TRUE(e2e::textAt(extras, 25, 132, "LANGUAGE", 248));
    EXPECT_NE(e2e::readTextFile(run.path("settings.toml")).find("language = \"en\""), std::string::npos);
}

// The rules and the credits are pictures of their own in English.
TEST(English, TheRulesAndCreditsPicturesAreTheirEnglishOnes) {
    Walk w = Walk::toMainMenu();
    w.choose(3).shot("rules.png").tap("ENTER", 1500).choose(4).shot("credits.png").tap("ENTER", 1500);
    e2e::GameRun run = runInEnglish(w, {});
    ASSERT_TRUE(run.exitedNormally) << run.describe();
    EXPECT_EQ(e2e::countDifferent(run.shot("rules.png"), e2e::pictureAsShown("ohjeet-en.pcx"), e2e::Rect{0, 0, 319, 199}), 0);
    EXPECT_EQ(e2e::countDifferent(run.shot("credits.png"), e2e::pictureAsShown("credits-en.pcx"), e2e::Rect{0, 0, 319, 199}), 0);
}

}  // namespace

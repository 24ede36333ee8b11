#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
// toml++ 3.3 asserts of some broken files what only a sound one gives (a
// name after a header's bracket, a value after an array's), and with NDEBUG
// has the compiler assume it. Its parser reports those files' errors itself
// when it assumes nothing, so here it assumes nothing in any build: a file
// from outside (one dropped onto the page too) is never taken on trust.
#include <toml++/impl/preprocessor.h>
#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include "common/cp437.h"
#include "common/key_codes.h"

namespace {

// A name as the game keeps it (CP437), from the file's UTF-8: up to limit
// of the letters, digits and spaces the name entry and the font know.
bool nameFromFile(std::string_view utf8, std::size_t limit, std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = cp437::decodeUtf8(utf8.data(), utf8.size(), i);
        const bool plain = (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U' ';
        if (!plain && c != U'Å' && c != U'Ä' && c != U'Ö') return false;
        out += static_cast<char>(cp437::fromCodePoint(c));
    }
    if (out.size() > limit) return false;
    name = out;
    return true;
}

// The file is text: UTF-8 without control characters but tabs and line ends.
bool isText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if ((b < 0x20 && b != '\n' && b != '\r' && b != '\t') || b == 0x7F) return false;
            ++i;
            continue;
        }
        const std::size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
        if (extra == 0 || i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// --- The table ---

constexpr SettingField at(uint8_t& v) { return {.byte = &v}; }
constexpr SettingField at(bool& v) { return {.flag = &v}; }
constexpr SettingField at(int& v) { return {.number = &v}; }
constexpr SettingField at(Controller& v) { return {.player = &v}; }
constexpr SettingField at(std::string& v) { return {.text = &v}; }
constexpr SettingField at(Language& v) { return {.language = &v}; }

// The defaults are the game's own at start-up.
constexpr Options startOptions{};
constexpr PlayerKeys keys1 = originalKeys(1), keys2 = originalKeys(2);
constexpr int person = static_cast<int>(Controller::Person);

using K = SettingKind;
// clang-format off
constexpr Setting table[] = {
    {"options", "shadows", K::Flag, 0, 1, startOptions.showShadows, nullptr, [](Settings& s) { return at(s.options.showShadows); }},
    {"options", "goal_kick", K::Flag, 0, 1, startOptions.goalKick, nullptr, [](Settings& s) { return at(s.options.goalKick); }},
    {"options", "clock", K::Flag, 0, 1, startOptions.showClock, nullptr, [](Settings& s) { return at(s.options.showClock); }},
    {"options", "referee", K::Flag, 0, 1, startOptions.showReferee, nullptr, [](Settings& s) { return at(s.options.showReferee); }},
    {"options", "paddles", K::Flag, 0, 1, startOptions.showPaddles, nullptr, [](Settings& s) { return at(s.options.showPaddles); }},
    {"players", "name1", K::Name, 0, 8, 0, "PELAAJA1", [](Settings& s) { return at(s.name[1]); }},
    {"players", "name2", K::Name, 0, 8, 0, "PELAAJA2", [](Settings& s) { return at(s.name[2]); }},
    {"players", "player1", K::Player, 0, 0, person, nullptr, [](Settings& s) { return at(s.controller[1]); }},
    {"players", "player2", K::Player, 0, 0, person, nullptr, [](Settings& s) { return at(s.controller[2]); }},
    {"window", "scale", K::Number, 0, 16, 0, nullptr, [](Settings& s) { return at(s.scale); }},
    {"window", "fullscreen", K::Flag, 0, 1, 0, nullptr, [](Settings& s) { return at(s.fullscreen); }},
    {"window", "fps", K::Number, 0, 1000, 60, nullptr, [](Settings& s) { return at(s.fps); }},
    {"keys.player1", "up", K::Key, 0, 0, keys1.up, nullptr, [](Settings& s) { return at(s.keys[1].up); }},
    {"keys.player1", "down", K::Key, 0, 0, keys1.down, nullptr, [](Settings& s) { return at(s.keys[1].down); }},
    {"keys.player1", "left", K::Key, 0, 0, keys1.left, nullptr, [](Settings& s) { return at(s.keys[1].left); }},
    {"keys.player1", "right", K::Key, 0, 0, keys1.right, nullptr, [](Settings& s) { return at(s.keys[1].right); }},
    {"keys.player1", "catch", K::Key, 0, 0, keys1.grab, nullptr, [](Settings& s) { return at(s.keys[1].grab); }},
    {"keys.player1", "pause", K::Key, 0, 0, keys1.pause, nullptr, [](Settings& s) { return at(s.keys[1].pause); }},
    {"keys.player2", "up", K::Key, 0, 0, keys2.up, nullptr, [](Settings& s) { return at(s.keys[2].up); }},
    {"keys.player2", "down", K::Key, 0, 0, keys2.down, nullptr, [](Settings& s) { return at(s.keys[2].down); }},
    {"keys.player2", "left", K::Key, 0, 0, keys2.left, nullptr, [](Settings& s) { return at(s.keys[2].left); }},
    {"keys.player2", "right", K::Key, 0, 0, keys2.right, nullptr, [](Settings& s) { return at(s.keys[2].right); }},
    {"keys.player2", "catch", K::Key, 0, 0, keys2.grab, nullptr, [](Settings& s) { return at(s.keys[2].grab); }},
    {"keys.player2", "pause", K::Key, 0, 0, keys2.pause, nullptr, [](Settings& s) { return at(s.keys[2].pause); }},
    {"gamepads", "first_plays", K::Number, 1, 2, 1, nullptr, [](Settings& s) { return at(s.firstPadPlayer); }},
    {"extras", "arrows", K::Flag, 0, 1, 0, nullptr, [](Settings& s) { return at(s.arrows); }},
    {"extras", "arrows_against_computer", K::Flag, 0, 1, 1, nullptr, [](Settings& s) { return at(s.arrowsAgainstComputer); }},
    {"extras", "language", K::Language, 0, 0, 0, nullptr, [](Settings& s) { return at(s.language); }},
    {"sound", "volume", K::Number, 0, 4, 4, nullptr, [](Settings& s) { return at(s.soundVolume); }},
    {"online", "input_delay", K::Number, 0, 4, 2, nullptr, [](Settings& s) { return at(s.inputDelay); }},
    {"online", "port", K::Number, 1, 65535, 27183, nullptr, [](Settings& s) { return at(s.port); }},
    {"online", "address", K::Text, 0, 64, 0, "", [](Settings& s) { return at(s.joinAddress); }},
    {"online", "signalling", K::Text, 0, 200, 0, "", [](Settings& s) { return at(s.signalling); }},
    {"online", "ice_servers", K::Text, 0, 1000, 0, "", [](Settings& s) { return at(s.iceServers); }},
};
// clang-format on

// The comment on each part of the file.
struct PartNote {
    const char* part;
    const char* note;
};
const PartNote partNotes[] = {
    {"options", "ASETUKSET: VARJOT, MAALIPOTKU, KELLO, TUOMARI, MAILAT"},
    {"window", "scale 1 to 16 (0: the largest that fits), fps 0 to 1000 (0: unpaced)"},
    {"keys.player1", "keys by their place on the keyboard"},
    {"keys.player2", "keys by their place on the keyboard"},
    {"gamepads", "the player (1 or 2) the first gamepad plays; the second plays the other"},
    {"extras", "NUOLET: arrows to paddles outside the picture (against the computer the person's arrow\n"
               "# whatever NUOLET says, arrows_against_computer); KIELI: the texts in fi or en"},
    {"sound", "0 (off) to 4"},
    {"online", "VERKKOPELI: input delay 0 to 4 frames; the port hosted on; the address\n"
               "# joined last; in the browser the signalling service (empty: beside the page)\n"
               "# and STUN/TURN servers, such as \"stun:HOST:3478 turn:USER:PASSWORD@HOST:3478\""},
};

std::string partNote(std::string_view part) {
    if (part == "players") return "names of up to 8 letters; " + controllerNameList();
    for (const PartNote& n : partNotes)
        if (part == n.part) return n.note;
    return "";
}

const Setting* findSetting(std::string_view part, std::string_view name) {
    for (const Setting& s : table)
        if (part == s.part && name == s.name) return &s;
    return nullptr;
}

// A part of the file that holds settings, or parts of its own ("keys").
bool isPart(std::string_view part) {
    for (const Setting& s : table) {
        const std::string_view p = s.part;
        if (p == part || (p.size() > part.size() && p.starts_with(part) && p[part.size()] == '.')) return true;
    }
    return false;
}

// What the setting's value must be, after its name.
std::string mustBe(const Setting& s) {
    switch (s.kind) {
        case K::Flag: return "must be true or false";
        case K::Number: return "must be a whole number from " + std::to_string(s.low) + " to " + std::to_string(s.high);
        case K::Text: return "must be a text in quotes of at most " + std::to_string(s.high) + " plain letters";
        case K::Name:
            return "must be a name in quotes of up to " + std::to_string(s.high) + " letters A to Z, Å, Ä, Ö, digits or spaces";
        case K::Player: return "must be " + controllerNameList();
        case K::Key: return "must name a key, such as \"UP\", \"A\" or \"DIGIT1\"";
        case K::Language: return "must be \"fi\" or \"en\"";
    }
    return "";
}

// A text of printable ASCII of at most limit bytes (addresses and servers).
// Quotes and backslashes are left out, so the text is written back as it is.
bool plainText(const std::string& text, std::size_t limit) {
    if (text.size() > limit) return false;
    for (char c : text)
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
    return true;
}

// A setting's name on a line above every header.
std::string outsideParts(std::string_view name) {
    for (const Setting& e : table)
        if (name == e.name) return std::string(name) + " belongs under [" + e.part + "]";
    return std::string(name) + " is no setting";
}

// --- Reading ---

struct SettingsReader {
    std::vector<SettingsProblem>& problems;
    void problem(const toml::node& node, const std::string& reason) {
        const int line = static_cast<int>(node.source().begin.line);
        problems.push_back({line, line, reason});
    }
};

// The value of the node into the setting's field, when it is one the
// setting can have.
bool readValue(const toml::node& node, const Setting& e, Settings& s) {
    switch (e.kind) {
        case K::Flag:
            if (const auto* v = node.as_boolean()) {
                setSettingNumber(e, s, v->get() ? 1 : 0);
                return true;
            }
            return false;
        case K::Number:
            if (const auto* v = node.as_integer(); v && v->get() >= e.low && v->get() <= e.high) {
                setSettingNumber(e, s, static_cast<int>(v->get()));
                return true;
            }
            return false;
        default:
            break;
    }
    const auto v = node.value_exact<std::string>();
    if (!v) return false;
    switch (e.kind) {
        case K::Text:
            if (!plainText(*v, static_cast<std::size_t>(e.high))) return false;
            *e.field(s).text = *v;
            return true;
        case K::Name:
            return nameFromFile(*v, static_cast<std::size_t>(e.high), *e.field(s).text);
        case K::Player: {
            Controller c = Controller::Person;
            if (!controllerNamed(*v, c)) return false;
            *e.field(s).player = c;
            return true;
        }
        case K::Language:
            return languageNamed(*v, *e.field(s).language);
        case K::Key: {
            const uint8_t code = keyFromFileName(*v);
            if (code == 0) return false;
            setSettingNumber(e, s, code);
            return true;
        }
        default:
            return false;
    }
}

// The settings of one part of the file (the whole file: part ""), and the
// parts within it.
void readPart(SettingsReader& r, const toml::table& t, const std::string& part, Settings& s) {
    for (const auto& [key, node] : t) {
        const std::string name(key.str());
        const std::string path = part.empty() ? name : part + "." + name;
        if (const Setting* e = findSetting(part, name)) {
            if (!readValue(node, *e, s)) r.problem(node, name + " " + mustBe(*e));
        } else if (const toml::table* inner = node.as_table(); inner && isPart(path)) {
            readPart(r, *inner, path, s);
        } else if (node.is_table()) {
            r.problem(node, "[" + path + "] is no part of the settings");
        } else if (part.empty()) {
            r.problem(node, outsideParts(name));
        } else {
            r.problem(node, "[" + part + "] has no setting " + name);
        }
    }
}

// --- Lines the TOML reader stopped at ---

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

bool isBareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The name of a header "[name]" (a comment may follow), or "" when the line
// is none.
std::string_view headerName(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 3 || line.front() != '[' || line[1] == '[') return "";
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return "";
    const std::string_view rest = trimmed(line.substr(close + 1));
    if (!rest.empty() && rest.front() != '#') return "";
    const std::string_view name = trimmed(line.substr(1, close - 1));
    for (char c : name)
        if (!isBareKeyChar(c) && c != '.') return "";
    return name;
}

// The name before the '=' of a line "name = value", or "".
std::string_view keyName(std::string_view line) {
    line = trimmed(line);
    std::size_t n = 0;
    while (n < line.size() && isBareKeyChar(line[n])) ++n;
    if (n == 0) return "";
    if (trimmed(line.substr(n)).starts_with('=')) return line.substr(0, n);
    return "";
}

// A line quoted in a message: the start of it, on one line.
std::string quoted(std::string_view line) {
    line = trimmed(line);
    if (line.size() <= 40) return "\"" + std::string(line) + "\"";
    std::size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not within a letter
    return "\"" + std::string(line.substr(0, cut)) + "...\"";
}

// The file's text as lines that can be blanked one by one, keeping the
// count of lines.
struct Lines {
    std::vector<std::string> text;  // as read, for messages
    std::vector<std::string> working;  // as given to the TOML reader
    std::string joined() const {
        std::string out;
        for (const std::string& l : working) out += l + "\n";
        return out;
    }
};

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The reader stopped at a blank line or at the end: a text left open above
// it (a """ without its end) ran there. The line it opened on, or the last
// line with something on it; 0 when there is none.
int lineLeftOpen(const Lines& lines, int stoppedAt) {
    std::size_t end = std::min(lines.working.size(), static_cast<std::size_t>(stoppedAt < 1 ? 0 : stoppedAt));
    int last = 0;
    for (std::size_t i = end; i-- > 0;) {
        const std::string& l = lines.working[i];
        if (l.find("\"\"\"") != std::string::npos || l.find("'''") != std::string::npos) return static_cast<int>(i + 1);
        if (last == 0 && !trimmed(l).empty()) last = static_cast<int>(i + 1);
    }
    return last;
}

// The line (from 1) the TOML reader could not read: what is wrong with it,
// in the words of the table, and the lines it takes with it (a header the
// lines after it up to the next header). Blanks them.
SettingsProblem brokenLine(Lines& lines, int line) {
    const auto index = static_cast<std::size_t>(line - 1);
    const std::string_view text = lines.text[index];
    SettingsProblem p{line, line, ""};
    if (trimmed(text).starts_with('[')) {
        std::size_t last = index;
        std::size_t end = index + 1;  // the next header's line, or the end
        while (end < lines.working.size() && !trimmed(lines.working[end]).starts_with('[')) {
            const std::string_view l = trimmed(lines.working[end]);
            if (!l.empty() && !l.starts_with('#')) last = end;
            ++end;
        }
        for (std::size_t i = index; i < end; ++i) lines.working[i].clear();
        p.lastLine = static_cast<int>(last + 1);
        const std::string_view name = headerName(text);
        p.reason = name.empty() ? "a broken header " + quoted(text) + ": the settings under it are skipped"
                                : "[" + std::string(name) + "] comes a second time: the settings under it are skipped";
        return p;
    }
    lines.working[index].clear();
    // The part the line stands in: the last header above it.
    std::string_view part;
    std::size_t header = index;
    while (header > 0 && part.empty()) part = headerName(lines.working[--header]);
    const std::string_view name = keyName(text);
    if (name.empty()) {
        p.reason = quoted(text) + " is no setting (NAME = VALUE)";
        return p;
    }
    const Setting* e = findSetting(part, name);
    // A part the file should not have is told once, at its header.
    if (!e && !part.empty() && !isPart(part)) return p;
    if (!e) {
        p.reason = part.empty() ? outsideParts(name) : "[" + std::string(part) + "] has no setting " + std::string(name);
        return p;
    }
    for (std::size_t i = header + 1; i < index; ++i)
        if (keyName(lines.working[i]) == name) {
            p.reason = std::string(name) + " comes a second time (line " + std::to_string(i + 1) + " holds)";
            return p;
        }
    p.reason = std::string(name) + " " + mustBe(*e);
    return p;
}

// The text with every letter beyond ASCII written as a TOML escape,
// \uXXXX: inside a string it reads as the letter, anywhere else it is a
// plain syntax error. (toml++ 3.3 goes astray on some such letters outside
// strings, so the reader never sees one.)
std::string escapedLetters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        const char32_t c = cp437::decodeUtf8(text.data(), text.size(), i);
        char escape[16];
        if (c <= 0xFFFF)
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
        else
            std::snprintf(escape, sizeof escape, "\\U%08X", static_cast<unsigned>(c));
        out += escape;
    }
    return out;
}

// A reason on one line: the reader may quote the line end it stopped at.
std::string oneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20) out += ' ';
        else out += c;
    }
    return out;
}

// A key's name in quotes for the file.
std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::span<const Setting> settingsTable() { return table; }

int settingNumber(const Setting& setting, const Settings& settings) {
    const SettingField f = setting.field(const_cast<Settings&>(settings));
    if (f.byte) return *f.byte;
    if (f.flag) return *f.flag ? 1 : 0;
    if (f.number) return *f.number;
    if (f.player) return static_cast<int>(*f.player);
    if (f.language) return static_cast<int>(*f.language);
    return 0;
}

void setSettingNumber(const Setting& setting, Settings& settings, int value) {
    const SettingField f = setting.field(settings);
    if (f.byte) *f.byte = static_cast<uint8_t>(value);
    if (f.flag) *f.flag = value != 0;
    if (f.number) *f.number = value;
    if (f.player) *f.player = static_cast<Controller>(value);
    if (f.language) *f.language = static_cast<Language>(value);
}

const std::string& settingText(const Setting& setting, const Settings& settings) {
    static const std::string none;
    const SettingField f = setting.field(const_cast<Settings&>(settings));
    return f.text ? *f.text : none;
}

Settings defaultSettings() {
    Settings s;
    for (const Setting& e : table) {
        if (e.defaultText)
            *e.field(s).text = e.defaultText;
        else
            setSettingNumber(e, s, e.defaultValue);
    }
    return s;
}

std::string settingsProblemText(const std::string& fileName, const SettingsProblem& p) {
    if (p.line == 0) return fileName + ": " + p.reason;
    if (p.lastLine > p.line)
        return fileName + ": lines " + std::to_string(p.line) + " to " + std::to_string(p.lastLine) + ": " + p.reason;
    return fileName + ": line " + std::to_string(p.line) + ": " + p.reason;
}

bool parseSettings(std::string_view text, Settings& out, std::vector<SettingsProblem>& problems) {
    if (text.size() > settingsFileLimit) {
        problems.push_back({0, 0, "not a settings file (larger than " + std::to_string(settingsFileLimit / 1024) +
                                      " KB); the defaults are used"});
        return false;
    }
    if (!isText(text)) {
        problems.push_back({0, 0, "not a settings file (not text); the defaults are used"});
        return false;
    }
    // A line the TOML reader cannot read is told and blanked (a broken
    // header with the lines under it), and the rest read again: each such
    // line costs only its own setting.
    std::vector<SettingsProblem> found;
    Lines lines{splitLines(text), splitLines(escapedLetters(text))};
    for (std::size_t attempt = 0; attempt <= lines.working.size(); ++attempt) {
        toml::parse_result result = toml::parse(lines.joined());
        if (result) {
            SettingsReader reader{found};
            readPart(reader, result.table(), "", out);
            break;
        }
        int line = static_cast<int>(result.error().source().begin.line);
        if (line < 1 || static_cast<std::size_t>(line) > lines.working.size() ||
            trimmed(lines.working[static_cast<std::size_t>(line - 1)]).empty())
            line = lineLeftOpen(lines, line);
        if (line == 0) {
            // Nothing left to blank: the rest of the file is not read.
            found.push_back({0, 0, "cannot be read (" + oneLine(result.error().description()) + ")"});
            break;
        }
        SettingsProblem p = brokenLine(lines, line);
        if (!p.reason.empty()) found.push_back(std::move(p));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const SettingsProblem& a, const SettingsProblem& b) { return a.line < b.line; });
    problems.insert(problems.end(), found.begin(), found.end());
    return true;
}

std::string formatSettings(const Settings& s) {
    std::string t;
    t += "# Brummelikasto's settings: the game writes this file when a setting\n"
         "# changes. A line it cannot read is told on the console and costs only\n"
         "# its own setting.\n";
    std::string_view part;
    for (const Setting& e : table) {
        if (part != e.part) {
            part = e.part;
            t += "\n[" + std::string(part) + "]  # " + partNote(part) + "\n";
        }
        t += std::string(e.name) + " = ";
        switch (e.kind) {
            case K::Flag: t += settingNumber(e, s) ? "true" : "false"; break;
            case K::Number: t += std::to_string(settingNumber(e, s)); break;
            case K::Text: t += inQuotes(settingText(e, s)); break;
            case K::Name: t += inQuotes(cp437::toUtf8(settingText(e, s))); break;
            case K::Player: t += inQuotes(controllerName(static_cast<Controller>(settingNumber(e, s)))); break;
            case K::Key: t += inQuotes(keyFileName(static_cast<uint8_t>(settingNumber(e, s)))); break;
            case K::Language: t += inQuotes(languageName(static_cast<Language>(settingNumber(e, s)))); break;
        }
        t += "\n";
    }
    return t;
}

bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": cannot write the settings: " + std::generic_category().message(errno);
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    const int saved = errno;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": cannot write the settings: " + std::generic_category().message(ok ? errno : saved);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::string defaultSettingsPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    if (base.empty()) return "";
    return base + "/brummelikasto/settings.toml";
}

std::string keyFileName(uint8_t code) {
    for (const KeyCode& k : keyCodes)
        if (k.code == code && !k.name.empty()) return std::string(k.name);
    return "";
}

uint8_t keyFromFileName(std::string_view name) {
    if (name.empty()) return 0;
    for (const KeyCode& k : keyCodes)
        if (k.name == name) return k.code;
    return 0;
}

#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "common/cp437.h"
#include "common/key_codes.h"

namespace {

// --- Names of values in the file ---

struct OptionName {
    const char* name;
    uint8_t Options::*flag;
};
constexpr OptionName optionNames[] = {
    {"shadows", &Options::showShadows}, {"goal_kick", &Options::goalKick}, {"clock", &Options::showClock},
    {"referee", &Options::showReferee}, {"paddles", &Options::showPaddles},
};

struct KeyName {
    const char* name;
    uint8_t PlayerKeys::*key;
};
constexpr KeyName keyNames[] = {
    {"up", &PlayerKeys::up},     {"down", &PlayerKeys::down}, {"left", &PlayerKeys::left},
    {"right", &PlayerKeys::right}, {"catch", &PlayerKeys::grab}, {"pause", &PlayerKeys::pause},
};

// A name as the game keeps it (CP437), from the file's UTF-8: up to eight
// of the letters, digits and spaces the name entry and the font know.
bool nameFromFile(std::string_view utf8, std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = cp437::decodeUtf8(utf8.data(), utf8.size(), i);
        const bool plain = (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U' ';
        if (!plain && c != U'Å' && c != U'Ä' && c != U'Ö') return false;
        out += static_cast<char>(cp437::fromCodePoint(c));
    }
    if (out.size() > 8) return false;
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

struct Reader {
    const std::string& file;
    std::vector<std::string>& problems;
    void problem(const toml::node& node, const std::string& reason) {
        problems.push_back(file + ":" + std::to_string(node.source().begin.line) + ": " + reason);
    }
};

void readBool(Reader& r, const toml::node& node, const std::string& key, bool& out) {
    if (const auto* v = node.as_boolean()) {
        out = v->get();
        return;
    }
    r.problem(node, key + " must be true or false");
}

void readInt(Reader& r, const toml::node& node, const std::string& key, int low, int high, int& out) {
    if (const auto* v = node.as_integer(); v && v->get() >= low && v->get() <= high) {
        out = static_cast<int>(v->get());
        return;
    }
    r.problem(node, key + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
}

// A text of printable ASCII of at most limit bytes (addresses and servers).
void readText(Reader& r, const toml::node& node, const std::string& key, std::size_t limit, std::string& out) {
    if (const auto v = node.value_exact<std::string>(); v && v->size() <= limit) {
        bool plain = true;
        // Quotes and backslashes are left out, so the text is written back as it is.
        for (char c : *v) plain = plain && c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        if (plain) {
            out = *v;
            return;
        }
    }
    r.problem(node, key + " must be a text of at most " + std::to_string(limit) + " plain letters");
}

void readOnline(Reader& r, const toml::table& t, Settings& s) {
    for (const auto& [key, node] : t) {
        const std::string k(key.str());
        if (k == "input_delay")
            readInt(r, node, "online.input_delay", 0, 4, s.inputDelay);
        else if (k == "port")
            readInt(r, node, "online.port", 1, 65535, s.port);
        else if (k == "address")
            readText(r, node, "online.address", 64, s.joinAddress);
        else if (k == "signalling")
            readText(r, node, "online.signalling", 200, s.signalling);
        else if (k == "ice_servers")
            readText(r, node, "online.ice_servers", 1000, s.iceServers);
        else
            r.problem(node, "unknown setting online." + k);
    }
}

void readOptions(Reader& r, const toml::table& t, Options& options) {
    for (const auto& [key, node] : t) {
        const std::string k(key.str());
        const OptionName* found = nullptr;
        for (const OptionName& o : optionNames)
            if (k == o.name) found = &o;
        if (!found) {
            r.problem(node, "unknown setting options." + k);
            continue;
        }
        bool on = options.*(found->flag) != 0;
        readBool(r, node, "options." + k, on);
        options.*(found->flag) = on ? 1 : 0;
    }
}

void readPlayers(Reader& r, const toml::table& t, Settings& s) {
    for (const auto& [key, node] : t) {
        const std::string k(key.str());
        if (k == "name1" || k == "name2") {
            const auto v = node.value_exact<std::string>();
            if (!v || !nameFromFile(*v, s.name[k == "name1" ? 1 : 2]))
                r.problem(node, "players." + k + " must be a name of up to 8 letters A to Z, Å, Ä, Ö");
        } else if (k == "player1" || k == "player2") {
            const auto v = node.value_exact<std::string>();
            if (!v || !controllerNamed(*v, s.controller[k == "player1" ? 1 : 2])) r.problem(node, "players." + k + " must be ihminen, kone:helppo, kone:normaali, kone:vaikea or kone:sopiva");
        } else {
            r.problem(node, "unknown setting players." + k);
        }
    }
}

void readWindow(Reader& r, const toml::table& t, Settings& s) {
    for (const auto& [key, node] : t) {
        const std::string k(key.str());
        if (k == "scale")
            readInt(r, node, "window.scale", 0, 16, s.scale);
        else if (k == "fullscreen")
            readBool(r, node, "window.fullscreen", s.fullscreen);
        else if (k == "fps")
            readInt(r, node, "window.fps", 0, 1000, s.fps);
        else
            r.problem(node, "unknown setting window." + k);
    }
}

void readKeys(Reader& r, const toml::table& t, int player, PlayerKeys& keys) {
    const std::string table = "keys.player" + std::to_string(player);
    for (const auto& [key, node] : t) {
        const std::string k(key.str());
        const KeyName* found = nullptr;
        for (const KeyName& n : keyNames)
            if (k == n.name) found = &n;
        if (!found) {
            r.problem(node, "unknown setting " + table + "." + k);
            continue;
        }
        const auto v = node.value_exact<std::string>();
        const uint8_t code = v ? keyFromFileName(*v) : 0;
        if (code == 0) {
            r.problem(node, table + "." + k + " must name a key, such as \"UP\", \"A\" or \"DIGIT1\"");
            continue;
        }
        keys.*(found->key) = code;
    }
}

void readSettings(Reader& r, const toml::table& root, Settings& s) {
    for (const auto& [key, node] : root) {
        const std::string k(key.str());
        const toml::table* t = node.as_table();
        if (k == "keys" && t) {
            for (const auto& [sub, subNode] : *t) {
                const std::string name(sub.str());
                const toml::table* keys = subNode.as_table();
                if (keys && (name == "player1" || name == "player2"))
                    readKeys(r, *keys, name == "player1" ? 1 : 2, s.keys[name == "player1" ? 1 : 2]);
                else
                    r.problem(subNode, "unknown setting keys." + name);
            }
        } else if (k == "options" && t) {
            readOptions(r, *t, s.options);
        } else if (k == "players" && t) {
            readPlayers(r, *t, s);
        } else if (k == "window" && t) {
            readWindow(r, *t, s);
        } else if (k == "gamepads" && t) {
            for (const auto& [sub, subNode] : *t) {
                int first = s.firstPadPlayer;
                if (sub.str() == "first_plays")
                    readInt(r, subNode, "gamepads.first_plays", 1, 2, first);
                else
                    r.problem(subNode, "unknown setting gamepads." + std::string(sub.str()));
                s.firstPadPlayer = static_cast<uint8_t>(first);
            }
        } else if (k == "extras" && t) {
            for (const auto& [sub, subNode] : *t) {
                if (sub.str() == "arrows")
                    readBool(r, subNode, "extras.arrows", s.arrows);
                else
                    r.problem(subNode, "unknown setting extras." + std::string(sub.str()));
            }
        } else if (k == "online" && t) {
            readOnline(r, *t, s);
        } else if (k == "sound" && t) {
            for (const auto& [sub, subNode] : *t) {
                if (sub.str() == "volume")
                    readInt(r, subNode, "sound.volume", 0, 4, s.soundVolume);
                else
                    r.problem(subNode, "unknown setting sound." + std::string(sub.str()));
            }
        } else {
            r.problem(node, "unknown setting " + k);
        }
    }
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

const char* onOff(uint8_t flag) { return flag ? "true" : "false"; }

}  // namespace

Settings defaultSettings() {
    Settings s;
    s.keys[0] = PlayerKeys{0, 0, 0, 0, 0, 0};
    s.keys[1] = originalKeys(1);
    s.keys[2] = originalKeys(2);
    return s;
}

bool parseSettings(std::string_view text, const std::string& fileName, Settings& out,
                   std::vector<std::string>& problems) {
    if (text.size() > settingsFileLimit) {
        problems.push_back(fileName + ": not a settings file (larger than " + std::to_string(settingsFileLimit / 1024) +
                           " KB); the defaults are used");
        return false;
    }
    if (!isText(text)) {
        problems.push_back(fileName + ": not a settings file (not text); the defaults are used");
        return false;
    }
    // A line the TOML reader cannot read is told and blanked, and the rest
    // read again: each such line costs only its own setting.
    std::string working = escapedLetters(text);
    for (int attempt = 0; attempt < 200; ++attempt) {
        toml::parse_result result = toml::parse(working, std::string_view(fileName));
        if (result) {
            Reader reader{fileName, problems};
            readSettings(reader, result.table(), out);
            return true;
        }
        const toml::parse_error& error = result.error();
        const auto line = error.source().begin.line;
        problems.push_back(fileName + ":" + std::to_string(line) + ": " + oneLine(error.description()));
        // Blank that line (keeping the line count) and try again.
        std::size_t start = 0;
        for (uint32_t l = 1; l < line && start != std::string::npos; ++l) {
            start = working.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos || start >= working.size()) break;
        const std::size_t end = working.find('\n', start);
        const std::size_t stop = end == std::string::npos ? working.size() : end;
        if (stop == start) break;  // nothing left to blank on that line
        working.replace(start, stop - start, "");
    }
    return true;
}

std::string formatSettings(const Settings& s) {
    std::string t;
    t += "# Brummelikasto's settings: the game writes this file when a setting\n"
         "# changes. A line it cannot read is told on the console and costs only\n"
         "# its own setting.\n\n";
    t += "[options]  # ASETUKSET: VARJOT, MAALIPOTKU, KELLO, TUOMARI, MAILAT\n";
    for (const OptionName& o : optionNames) t += std::string(o.name) + " = " + onOff(s.options.*(o.flag)) + "\n";
    t += "\n[players]  # names of up to 8 letters; ihminen, kone:helppo, kone:normaali, kone:vaikea or kone:sopiva\n";
    t += "name1 = " + inQuotes(cp437::toUtf8(s.name[1])) + "\n";
    t += "name2 = " + inQuotes(cp437::toUtf8(s.name[2])) + "\n";
    for (int p = 1; p <= 2; ++p)
        t += "player" + std::to_string(p) + " = " + inQuotes(controllerName(s.controller[p])) + "\n";
    t += "\n[window]  # scale 1 to 16 (0: the largest that fits), fps 0 to 1000 (0: unpaced)\n";
    t += "scale = " + std::to_string(s.scale) + "\n";
    t += std::string("fullscreen = ") + (s.fullscreen ? "true" : "false") + "\n";
    t += "fps = " + std::to_string(s.fps) + "\n";
    for (int p = 1; p <= 2; ++p) {
        t += "\n[keys.player" + std::to_string(p) + "]  # keys by their place on the keyboard\n";
        for (const KeyName& k : keyNames) t += std::string(k.name) + " = " + inQuotes(keyFileName(s.keys[p].*(k.key))) + "\n";
    }
    t += "\n[gamepads]  # the player (1 or 2) the first gamepad plays; the second plays the other\n";
    t += "first_plays = " + std::to_string(s.firstPadPlayer) + "\n";
    t += "\n[extras]  # NUOLET: arrows to paddles outside the picture\n";
    t += std::string("arrows = ") + (s.arrows ? "true" : "false") + "\n";
    t += "\n[sound]  # 0 (off) to 4\n";
    t += "volume = " + std::to_string(s.soundVolume) + "\n";
    t += "\n[online]  # VERKKOPELI: input delay 0 to 4 frames; the port hosted on; the address\n"
         "# joined last; in the browser the signalling service (empty: beside the page)\n"
         "# and STUN/TURN servers, such as \"stun:HOST:3478 turn:USER:PASSWORD@HOST:3478\"\n";
    t += "input_delay = " + std::to_string(s.inputDelay) + "\n";
    t += "port = " + std::to_string(s.port) + "\n";
    t += "address = " + inQuotes(s.joinAddress) + "\n";
    t += "signalling = " + inQuotes(s.signalling) + "\n";
    t += "ice_servers = " + inQuotes(s.iceServers) + "\n";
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

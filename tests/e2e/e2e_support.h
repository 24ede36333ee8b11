// Helpers for the end-to-end tests: run the game binary headless from a key
// script in a fresh temporary folder, collect its exit code and output, and
// read the screenshots it took.
//
//   e2e::Script s;
//   s.press(1000, "ENTER").shot(2000, "menu.png").quit(2100);
//   e2e::GameRun run = e2e::runScript(s);
//   ASSERT_TRUE(run.exitedNormally) << run.err;
//   e2e::Shot menu = run.shot("menu.png");
//   EXPECT_EQ(menu.at(99, 70), 14);  // the menu panel's light inner ring
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/pcx.h"
#include "common/png.h"

#ifndef GAME_BINARY
#error "GAME_BINARY must name the game's executable"
#endif
#ifndef TEST_DATA_DIR
#error "TEST_DATA_DIR must name the game's data folder"
#endif

namespace e2e {

inline const char* gameBinary() { return GAME_BINARY; }
inline const char* dataDir() { return TEST_DATA_DIR; }

// ---------------------------------------------------------------------------
// Key scripts

// A key script in the --script format, built up command by command in any
// order: the commands are sorted by time when the script is written out
// (commands of the same time keep the order in which they were added).
struct Script {
    struct Command {
        uint64_t ms;
        std::string words;
    };
    std::vector<Command> commands;

    Script& line(uint64_t ms, std::string_view command) {
        commands.push_back({ms, std::string(command)});
        return *this;
    }
    Script& down(uint64_t ms, std::string_view key) { return line(ms, "down " + std::string(key)); }
    Script& up(uint64_t ms, std::string_view key) { return line(ms, "up " + std::string(key)); }
    // One press: down at ms, up holdMs later (menus take a press of 50 to
    // 120 ms as exactly one step).
    Script& press(uint64_t ms, std::string_view key, uint64_t holdMs = 80) {
        return down(ms, key).up(ms + holdMs, key);
    }
    Script& shot(uint64_t ms, std::string_view file) { return line(ms, "shot " + std::string(file)); }
    Script& quit(uint64_t ms) { return line(ms, "quit"); }

    std::string text() const {
        std::vector<Command> sorted = commands;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Command& a, const Command& b) { return a.ms < b.ms; });
        std::string out;
        for (const Command& c : sorted) out += std::to_string(c.ms) + " " + c.words + "\n";
        return out;
    }
};

// ---------------------------------------------------------------------------
// Temporary folders and files

// A fresh, empty folder under the system's temporary folder. One that cannot
// be made ends the test with the reason: the test would otherwise write its
// files somewhere else.
inline std::string makeTempDir(std::string_view stem = "brummelikasto-e2e") {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
    return pattern;
}

inline bool writeTextFile(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// The whole file, or "" when it cannot be read; in one read, which the
// tests' unoptimised builds need for files of megabytes.
inline std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream whole;
    if (in) whole << in.rdbuf();
    return std::move(whole).str();
}

inline std::string lowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Copies the game's data folder into dest (created), leaving out the files
// whose names match one of `without` regardless of case. Returns how many
// files were left out.
inline int copyDataDir(const std::string& dest, const std::vector<std::string>& without = {}) {
    std::filesystem::create_directories(dest);
    int skipped = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
        if (!entry.is_regular_file()) continue;
        std::string name = entry.path().filename().string();
        bool skip = false;
        for (const std::string& w : without)
            if (lowerCase(w) == lowerCase(name)) skip = true;
        if (skip) {
            ++skipped;
            continue;
        }
        std::filesystem::copy_file(entry.path(), std::filesystem::path(dest) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return skipped;
}

// ---------------------------------------------------------------------------
// Screenshots

// One shot of the screen: 320 x 200 palette indices and the palette as
// 256 entries of red, green, blue (0 to 255).
struct Shot {
    bool ok = false;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64000, 0);
    std::vector<uint8_t> rgb = std::vector<uint8_t>(768, 0);

    uint8_t at(int x, int y) const {
        if (x < 0 || x >= 320 || y < 0 || y >= 200) return 0;
        return pixels[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)];
    }
    // The shown colour of a pixel as 0xRRGGBB.
    uint32_t rgbAt(int x, int y) const {
        const uint8_t* c = &rgb[static_cast<std::size_t>(at(x, y)) * 3];
        return (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
    }
    // True when every palette entry is black.
    bool paletteBlack() const {
        for (uint8_t v : rgb)
            if (v != 0) return false;
        return true;
    }
};

inline Shot loadShot(const std::string& path) {
    Shot shot;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels, rgb;
    if (!readIndexedPngFile(path, width, height, pixels, rgb)) return shot;
    if (width != 320 || height != 200 || pixels.size() != 64000) return shot;
    shot.pixels = std::move(pixels);
    rgb.resize(768, 0);
    shot.rgb = std::move(rgb);
    shot.ok = true;
    return shot;
}

// The path of a data file, its name matched without regard to case; empty
// when the data folder has no such file.
inline std::string dataFilePath(std::string_view name) {
    for (const auto& entry : std::filesystem::directory_iterator(dataDir()))
        if (lowerCase(entry.path().filename().string()) == lowerCase(std::string(name)))
            return entry.path().string();
    return {};
}

// The bytes of a data file (empty when missing). Files are read once and
// kept, so reading them pixel by pixel costs nothing.
inline const std::vector<uint8_t>& readDataBytes(std::string_view name) {
    static std::map<std::string, std::vector<uint8_t>> cache;
    const std::string key = lowerCase(std::string(name));
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    std::vector<uint8_t>& bytes = cache[key];
    std::string path = dataFilePath(name);
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

// A picture of the data folder as the screen shows it once loaded: decoded
// with the game's own PCX decoder, the palette shifted to 0-63 and scaled
// back to 0-255 (rounded) as the shots are written.
inline Shot pictureAsShown(std::string_view name) {
    Shot shot;
    const std::vector<uint8_t>& file = readDataBytes(name);
    if (file.empty()) return shot;
    uint8_t palette6[768] = {};
    if (decodePcx(file.data(), file.size(), shot.pixels.data(), palette6) != PcxResult::Drawn) return shot;
    for (int i = 0; i < 768; ++i) shot.rgb[i] = static_cast<uint8_t>(((palette6[i] & 63) * 255 + 31) / 63);
    shot.ok = true;
    return shot;
}

// An inclusive rectangle of pixels.
struct Rect {
    int left, top, right, bottom;
};

// Calls f(x, y, colour) for every pixel of r inside the screen.
template <class F>
void forEachPixel(const Shot& shot, Rect r, F&& f) {
    for (int y = r.top < 0 ? 0 : r.top; y <= r.bottom && y < 200; ++y)
        for (int x = r.left < 0 ? 0 : r.left; x <= r.right && x < 320; ++x) f(x, y, shot.at(x, y));
}

inline int countColour(const Shot& shot, Rect r, uint8_t colour) {
    int n = 0;
    forEachPixel(shot, r, [&](int, int, uint8_t c) { n += c == colour; });
    return n;
}

// Pixels of r whose colour lies in low..high.
inline int countColourRange(const Shot& shot, Rect r, uint8_t low, uint8_t high) {
    int n = 0;
    forEachPixel(shot, r, [&](int, int, uint8_t c) { n += c >= low && c <= high; });
    return n;
}

inline int area(Rect r) { return (r.right - r.left + 1) * (r.bottom - r.top + 1); }

inline bool allColour(const Shot& shot, Rect r, uint8_t colour) { return countColour(shot, r, colour) == area(r); }

// Pixels of r that differ between two shots.
inline int countDifferent(const Shot& a, const Shot& b, Rect r) {
    int n = 0;
    forEachPixel(a, r, [&](int x, int y, uint8_t c) { n += c != b.at(x, y); });
    return n;
}

// Where the pixels of one colour lie within a rectangle: the bounding box of
// the text ink drawn in that colour.
struct Ink {
    int count = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
    bool found() const { return count > 0; }
    int width() const { return count ? right - left + 1 : 0; }
    int height() const { return count ? bottom - top + 1 : 0; }
};

// Widens the ink's box to take in (x, y) and counts the pixel.
inline void addInk(Ink& ink, int x, int y) {
    if (ink.count == 0) {
        ink.left = ink.right = x;
        ink.top = ink.bottom = y;
    } else {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
    }
    ++ink.count;
}

inline Ink findInk(const Shot& shot, Rect r, uint8_t colour) {
    Ink ink;
    forEachPixel(shot, r, [&](int x, int y, uint8_t c) {
        if (c != colour) return;
        addInk(ink, x, y);
    });
    return ink;
}

// The ink of a text drawn in colour with its colour-0 shadow one pixel right
// and one down: pixels of colour whose lower-right neighbour is 0 or colour.
// Filters out stray pixels of the same colour in the background picture.
inline Ink findShadowedInk(const Shot& shot, Rect r, uint8_t colour) {
    Ink ink;
    forEachPixel(shot, r, [&](int x, int y, uint8_t c) {
        if (c != colour) return;
        uint8_t below = shot.at(x + 1, y + 1);
        if (below != 0 && below != colour) return;
        addInk(ink, x, y);
    });
    return ink;
}

// The pixels of r, row by row, as text (for messages of failed checks).
inline std::string dumpRect(const Shot& shot, Rect r) {
    std::ostringstream out;
    for (int y = r.top; y <= r.bottom; ++y) {
        out << y << ':';
        for (int x = r.left; x <= r.right; ++x) out << ' ' << int(shot.at(x, y));
        out << '\n';
    }
    return out.str();
}

// ---------------------------------------------------------------------------
// Bevelled panels: fill columns x1..x2, rows y1..y2; an inner ring of light 14
// and dark 8 one pixel outside, an outer ring of light 248 and dark 0 two
// pixels outside. Top row and left column light, right column and bottom row
// dark; the top-left corner light, top-right and bottom-left dark.

struct PanelPixel {
    int x, y;
    uint8_t colour;
};

// The colours of both rings, drawn step by step the way the game draws them.
inline std::vector<PanelPixel> panelRingPixels(int x1, int y1, int x2, int y2) {
    const int w = x2 - x1 + 5, h = y2 - y1 + 5;  // columns x1 - 2 .. x2 + 2, rows y1 - 2 .. y2 + 2
    std::vector<int> canvas(static_cast<std::size_t>(w) * h, -1);
    auto put = [&](int x, int y, uint8_t c) {
        int cx = x - (x1 - 2), cy = y - (y1 - 2);
        if (cx >= 0 && cx < w && cy >= 0 && cy < h) canvas[static_cast<std::size_t>(cy) * w + cx] = c;
    };
    for (int x = x1 - 1; x <= x2; ++x) put(x, y1 - 1, 14), put(x, y2 + 1, 8);
    for (int x = x1 - 2; x <= x2 + 1; ++x) put(x, y1 - 2, 248), put(x, y2 + 2, 0);
    put(x2 + 1, y1 - 1, 8);
    for (int y = y1 - 2; y <= y2 + 1; ++y) put(x1 - 2, y, 248), put(x2 + 2, y + 1, 0);
    put(x2 + 2, y1 - 2, 0);
    for (int y = y1; y <= y2; ++y) put(x1 - 1, y, 14), put(x2 + 1, y + 1, 8);
    put(x2 + 1, y1, 8);
    std::vector<PanelPixel> ring;
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx) {
            int c = canvas[static_cast<std::size_t>(cy) * w + cx];
            if (c >= 0) ring.push_back({cx + x1 - 2, cy + y1 - 2, static_cast<uint8_t>(c)});
        }
    return ring;
}

// Ring pixels of the panel that do not have their colour.
inline int panelRingMismatches(const Shot& shot, int x1, int y1, int x2, int y2) {
    int bad = 0;
    for (const PanelPixel& p : panelRingPixels(x1, y1, x2, y2)) bad += shot.at(p.x, p.y) != p.colour;
    return bad;
}

// ---------------------------------------------------------------------------
// Text as the player sees it: the font file of the data folder, read here on
// its own (51 glyphs of 6 x 8 bytes, 0 = ink), so that a test can say which
// pixels a text at a place must have inked.

struct FontFile {
    bool ok = false;
    std::vector<uint8_t> glyphs;  // 51 * 48 bytes
};

inline const FontFile& fontFile() {
    static const FontFile font = [] {
        FontFile f;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir()))
            if (lowerCase(entry.path().filename().string()) == "fontit.jee") {
                std::ifstream in(entry.path(), std::ios::binary);
                f.glyphs.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        f.ok = f.glyphs.size() >= 51 * 48;
        return f;
    }();
    return font;
}

// Glyph and width of a CP437 character; glyph -1 for a space, -2 for none.
inline std::pair<int, int> glyphOf(uint8_t ch) {
    static const int letterWidths[26] = {6, 5, 5, 5, 4, 4, 5, 4, 2, 4, 5, 5, 6,
                                         5, 5, 5, 5, 5, 4, 5, 5, 5, 6, 6, 5, 5};
    static const int digitWidths[9] = {3, 5, 4, 5, 4, 5, 5, 5, 5};
    static const char punctuation[] = ",.!?=/()-:_@";
    static const int punctuationWidths[12] = {3, 2, 2, 4, 4, 4, 3, 3, 4, 2, 4, 6};
    if (ch == ' ') return {-1, 4};
    if (ch >= 'A' && ch <= 'Z') return {ch - 'A', letterWidths[ch - 'A']};
    if (ch == 0x8F) return {26, 6};
    if (ch == 0x8E) return {27, 6};
    if (ch == 0x99) return {28, 5};
    if (ch >= '1' && ch <= '9') return {29 + ch - '1', digitWidths[ch - '1']};
    if (ch == '0') return {38, 5};
    for (int i = 0; i < 12; ++i)
        if (punctuation[i] == static_cast<char>(ch)) return {39 + i, punctuationWidths[i]};
    return {-2, 0};
}

// The ink pixels of a text drawn with its first glyph cell at (x, y).
inline std::vector<std::pair<int, int>> textInk(int x, int y, std::string_view text) {
    std::vector<std::pair<int, int>> ink;
    const FontFile& font = fontFile();
    if (!font.ok) return ink;
    int pen = 0;
    for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
        auto [glyph, width] = glyphOf(static_cast<uint8_t>(text[i]));
        if (glyph == -1) {
            pen += 4;
            continue;
        }
        if (glyph < 0) continue;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 6; ++c)
                if (font.glyphs[static_cast<std::size_t>(glyph) * 48 + 6 * r + c] == 0)
                    ink.push_back({x + pen + c, y + r});
        pen += width + 1;
    }
    return ink;
}

// Width as the game measures texts: each character its width + 1, a space 5.
inline int measuredWidth(std::string_view text) {
    int w = 0;
    for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
        auto [glyph, width] = glyphOf(static_cast<uint8_t>(text[i]));
        w += glyph == -1 ? 5 : width + 1;
    }
    return w;
}

// How many of the text's ink pixels (inside the screen) are not of colour.
inline int textMismatches(const Shot& shot, int x, int y, std::string_view text, uint8_t colour) {
    int bad = 0;
    for (auto [px, py] : textInk(x, y, text))
        if (px >= 0 && px < 320 && py >= 0 && py < 200 && shot.at(px, py) != colour) ++bad;
    return bad;
}

// The text stands at (x, y) in colour: every ink pixel has it (the text must
// have at least one ink pixel on the screen).
inline bool textAt(const Shot& shot, int x, int y, std::string_view text, uint8_t colour) {
    int inside = 0;
    for (auto [px, py] : textInk(x, y, text)) inside += px >= 0 && px < 320 && py >= 0 && py < 200;
    return inside > 0 && textMismatches(shot, x, y, text, colour) == 0;
}

// The text in colour at (x, y) with a copy in shadowColour drawn first at
// (x + dx, y + dy): copy pixels not covered by the text must have that colour.
inline bool textWithShadowAt(const Shot& shot, int x, int y, std::string_view text, uint8_t colour,
                             uint8_t shadowColour = 0, int dx = 1, int dy = 1) {
    if (!textAt(shot, x, y, text, colour)) return false;
    auto ink = textInk(x, y, text);
    for (auto [px, py] : textInk(x + dx, y + dy, text)) {
        bool covered = false;
        for (auto [qx, qy] : ink)
            if (qx == px && qy == py) covered = true;
        if (!covered && px >= 0 && px < 320 && py >= 0 && py < 200 && shot.at(px, py) != shadowColour) return false;
    }
    return true;
}

// The usual look: colour with a colour-0 shadow one pixel right and one down.
inline bool shadowedTextAt(const Shot& shot, int x, int y, std::string_view text, uint8_t colour) {
    return textWithShadowAt(shot, x, y, text, colour, 0, 1, 1);
}

// The number 0 to maxValue whose decimal text stands at (x, y) in colour
// with its colour-0 shadow one pixel right and one down, or -1 when none
// does. Larger numbers are tried first, so a shown "12" is not read as "1".
inline int readNumberAt(const Shot& shot, int x, int y, uint8_t colour, int maxValue = 255) {
    for (int v = maxValue; v >= 0; --v)
        if (shadowedTextAt(shot, x, y, std::to_string(v), colour)) return v;
    return -1;
}

// ---------------------------------------------------------------------------
// Running the game

struct RunOptions {
    std::string data = TEST_DATA_DIR;  // --data; empty = none given
    std::string clock;                 // --clock HH:MM:SS; empty = the default
    std::vector<std::string> extraArgs;
    int timeoutSeconds = 120;          // the run is killed after this
    bool script = true;                // false: no --script at all
    // Called with the game's process every 2 ms while it runs: a test sends
    // it signals or changes its limits there.
    std::function<void(pid_t)> duringRun;
};

// One finished run of the game. Owns its temporary folder, which holds the
// script, the captured output and the shots; the folder is removed with the
// record unless BRUMMELIKASTO_E2E_KEEP is set in the environment.
struct GameRun {
    std::string dir;
    bool started = false;         // the program could be started at all
    bool exitedNormally = false;  // it ended by itself (not killed by a signal)
    bool timedOut = false;        // it had to be killed after the time-out
    int exitCode = -1;            // its exit code when it ended by itself
    int signal = 0;               // the signal that ended it otherwise
    std::string out, err;         // its standard output and error output
    double seconds = 0;           // wall-clock time of the run

    GameRun() = default;
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;
    GameRun(GameRun&& other) noexcept { *this = std::move(other); }
    GameRun& operator=(GameRun&& other) noexcept {
        if (this != &other) {
            removeDir();
            dir = std::move(other.dir);
            other.dir.clear();
            started = other.started;
            exitedNormally = other.exitedNormally;
            timedOut = other.timedOut;
            exitCode = other.exitCode;
            signal = other.signal;
            out = std::move(other.out);
            err = std::move(other.err);
            seconds = other.seconds;
        }
        return *this;
    }
    ~GameRun() { removeDir(); }

    std::string path(std::string_view name) const { return dir + "/" + std::string(name); }
    bool exists(std::string_view name) const { return std::filesystem::exists(path(name)); }
    Shot shot(std::string_view name) const { return loadShot(path(name)); }
    // A summary for the messages of failed checks.
    std::string describe() const {
        std::ostringstream s;
        s << "exit " << exitCode << (timedOut ? " (timed out)" : "") << (signal ? " signal " : "")
          << (signal ? std::to_string(signal) : "") << "\nstdout:\n" << out << "\nstderr:\n" << err;
        return s.str();
    }

  private:
    void removeDir() {
        if (dir.empty() || std::getenv("BRUMMELIKASTO_E2E_KEEP")) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        dir.clear();
    }
};

// Runs the game with argv (argv[0] is the binary) in the folder cwd, its
// standard output and error going to files there. No shell is involved.
inline void runProcess(GameRun& run, const std::vector<std::string>& argv, const RunOptions& options) {
    const int timeoutSeconds = options.timeoutSeconds;
    const std::string outPath = run.dir + "/stdout.txt";
    const std::string errPath = run.dir + "/stderr.txt";
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec.
        if (chdir(run.dir.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        execv(args[0], args.data());
        _exit(127);
    }
    run.started = true;
    int status = 0;
    const auto deadline = start + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (options.duringRun) options.duringRun(pid);
        if (done < 0) {
            run.started = false;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        struct timespec pause = {0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status)) {
        run.exitedNormally = !run.timedOut;
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.out = readTextFile(outPath);
    run.err = readTextFile(errPath);
    if (run.exitCode == 127 && run.err.empty()) run.err = std::string("could not start ") + args[0];
}

// Runs the game headless with the script in a fresh temporary folder:
// brummelikasto --headless --data DATA --script script.txt [--clock C] [extra].
// The shots the script names are written into that folder.
inline GameRun runScript(std::string_view scriptText, const RunOptions& options = {}) {
    GameRun run;
    run.dir = makeTempDir();
    std::vector<std::string> argv = {gameBinary(), "--headless"};
    if (!options.data.empty()) {
        argv.push_back("--data");
        argv.push_back(options.data);
    }
    if (options.script) {
        const std::string scriptPath = run.path("script.txt");
        writeTextFile(scriptPath, scriptText);
        argv.push_back("--script");
        argv.push_back(scriptPath);
    }
    if (!options.clock.empty()) {
        argv.push_back("--clock");
        argv.push_back(options.clock);
    }
    for (const std::string& a : options.extraArgs) argv.push_back(a);
    runProcess(run, argv, options);
    return run;
}

inline GameRun runScript(const Script& script, const RunOptions& options = {}) {
    return runScript(std::string_view(script.text()), options);
}

// True when text holds a terminal escape sequence (ESC followed by '[' or
// another introducer): the terminal would have been changed.
inline bool hasEscapeSequence(std::string_view text) { return text.find('\x1b') != std::string_view::npos; }

// One attack with the catch key held: from the corner behind the player's
// own kick-off line, one column of the pitch is swept forwards; a ball caught
// on the way is carried to the wall, back to the middle of the goal mouth and
// forwards over the goal line. Each pass takes a further column, so every
// place the ball can come to rest is reached within a few passes.
struct AttackKeys {
    const char* back;
    const char* forward;
    const char* left;
    const char* right;
};

inline void attack(Script& s, uint64_t from, uint64_t until, AttackKeys k) {
    const uint64_t columnShifts[] = {0, 80, 140, 190, 240, 290, 340, 400, 460, 540, 640, 1500};
    uint64_t t = from;
    for (int pass = 0; t + 9000 < until; ++pass) {
        const uint64_t shift = columnShifts[pass % 12];
        s.down(t, k.back).down(t, k.left).up(t + 1500, k.back).up(t + 1500, k.left);
        t += 1500;
        if (shift) s.press(t, k.right, shift);
        t += shift + 600;
        s.press(t, k.forward, 650);
        t += 650 + 500;
        s.press(t, k.left, 1300);
        t += 1300;
        // From the wall at carrying speed: the ball ends up in the goal mouth.
        s.press(t, k.right, 340);
        t += 340 + 600;
        s.press(t, k.forward, 1500);
        t += 1500;
    }
}

// The defender sweeps along its own end wall to and fro, knocking a ball
// that came to rest there back into play.
inline void sweepEndWall(Script& s, uint64_t from, uint64_t until, const char* wall, const char* left, const char* right) {
    s.down(from, wall);
    for (uint64_t t = from; t + 3000 < until; t += 3000) s.press(t, left, 1500).press(t + 1500, right, 1500);
    s.up(until, wall);
}

// ---------------------------------------------------------------------------
// Shared steps and readers

// Virtual times of a start with single presses: Enter on the logo at 500
// (also closes the first box, drawn while Enter is down), Space on the second
// box at 1000, the main menu drawn at 1500 and reading keys from 1600.
constexpr uint64_t logoPressAt = 500;
constexpr uint64_t secondBoxPressAt = 1000;
constexpr uint64_t menuReadyAt = 1700;

// From the logo to the main menu with single presses.
inline Script toMainMenu() {
    Script s;
    s.press(logoPressAt, "ENTER").press(secondBoxPressAt, "SPACE");
    return s;
}

// A run with these arguments, given the time of a whole match.
inline RunOptions withArgs(std::vector<std::string> args) {
    RunOptions options;
    options.extraArgs = std::move(args);
    options.timeoutSeconds = 300;
    return options;
}

// Every palette component of a is at most that of b, and some are lower.
inline bool darkerPalette(const Shot& a, const Shot& b) {
    bool lower = false;
    for (int i = 0; i < 768; ++i) {
        if (a.rgb[i] > b.rgb[i]) return false;
        lower = lower || a.rgb[i] < b.rgb[i];
    }
    return lower;
}

// The replay files (.bkr) in a folder, sorted by name.
inline std::vector<std::string> replayFiles(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".bkr") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The lines of a text file.
inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readTextFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace e2e

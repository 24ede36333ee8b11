// Helper of the real-window test.
//
//   show_picture [--scale N] (PICTURE.pcx | --pattern)
//       Opens the game's window, shows the picture through its palette and
//       waits for a key press; prints READY once the picture is up.
//   show_picture --check SCREEN.ppm --window X Y W H
//                --expect (PICTURE.pcx | SHOT.png | --pattern)
//                [--region X1 Y1 X2 Y2] [--bars]
//       Compares a screenshot of the display (binary PPM) with the expected
//       picture: every sample point in a flat patch of the picture (within
//       the region) must show its colour in the 4:3 picture area of the
//       window at X, Y of size W x H; with --bars the letterbox bars must be
//       black. Exit code 0 when all agree.
//   show_picture --idle-reference SECONDS
//       Prints the CPU use of a bare loop of 1 ms sleeps, in hundredths of a
//       per cent of one core.
#include <cctype>
#include <chrono>
#include <ctime>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/pcx.h"
#include "common/png.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "assets/loading.h"
#include "platform/platform.h"
#include "platform/sdl_hooks.h"

namespace {

struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
    std::vector<uint8_t> rgb = std::vector<uint8_t>(768);  // 0-255
};

uint8_t to8(uint8_t v) { return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63); }

// Sixteen columns, two rows, each block its own colour; the palette uses odd
// six-bit values so the scaling to eight bits shows.
void makePattern(uint8_t* pixels, uint8_t* palette6) {
    std::memset(palette6, 0, 768);
    for (int k = 0; k < 32; ++k) {
        uint8_t* e = palette6 + 3 * (k + 1);
        e[0] = static_cast<uint8_t>((k * 2 + 1) & 63);
        e[1] = static_cast<uint8_t>(63 - k * 2);
        e[2] = static_cast<uint8_t>((k * 13 + 5) & 63);
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<uint8_t>(1 + x / 20 + 16 * (y / 100));
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool loadExpected(const std::string& what, Picture& p) {
    if (what == "--pattern") {
        uint8_t palette6[768];
        makePattern(p.pixels.data(), palette6);
        for (int i = 0; i < 768; ++i) p.rgb[i] = to8(palette6[i]);
        return true;
    }
    std::string lower = what;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".png") {
        int w = 0, h = 0;
        std::vector<uint8_t> pixels, rgb;
        if (!readIndexedPngFile(what, w, h, pixels, rgb) || w != 320 || h != 200) return false;
        p.pixels = pixels;
        rgb.resize(768, 0);
        p.rgb = rgb;
        return true;
    }
    std::vector<uint8_t> file;
    uint8_t palette6[768];
    if (!readFile(what, file) || decodePcx(file.data(), file.size(), p.pixels.data(), palette6) != PcxResult::Drawn)
        return false;
    for (int i = 0; i < 768; ++i) p.rgb[i] = to8(palette6[i]);
    return true;
}

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

bool readPpm(const std::string& path, Ppm& ppm) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes) || bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    std::size_t pos = 2;
    int fields[3] = {};
    for (int& f : fields) {
        for (;;) {
            while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
                continue;
            }
            break;
        }
        if (pos >= bytes.size() || !std::isdigit(bytes[pos])) return false;
        while (pos < bytes.size() && std::isdigit(bytes[pos])) f = f * 10 + (bytes[pos++] - '0');
    }
    ++pos;  // the one whitespace byte before the data
    if (fields[2] != 255 && fields[2] != 65535) return false;
    ppm.width = fields[0];
    ppm.height = fields[1];
    std::size_t count = static_cast<std::size_t>(ppm.width) * ppm.height * 3;
    std::size_t bytesPer = fields[2] == 255 ? 1 : 2;
    if (bytesPer == 0 || bytes.size() < pos + count * bytesPer) return false;
    ppm.rgb.resize(count);
    for (std::size_t i = 0; i < count; ++i) ppm.rgb[i] = bytes[pos + i * bytesPer];  // high byte first
    return true;
}

int check(int argc, char** argv) {
    std::string screenPath, expectWhat;
    int wx = 0, wy = 0, ww = 0, wh = 0;
    int rx1 = 0, ry1 = 0, rx2 = 319, ry2 = 199;
    bool bars = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--check" && i + 1 < argc) screenPath = argv[++i];
        else if (a == "--expect" && i + 1 < argc) expectWhat = argv[++i];
        else if (a == "--window" && i + 4 < argc) {
            wx = std::atoi(argv[++i]);
            wy = std::atoi(argv[++i]);
            ww = std::atoi(argv[++i]);
            wh = std::atoi(argv[++i]);
        } else if (a == "--region" && i + 4 < argc) {
            rx1 = std::atoi(argv[++i]);
            ry1 = std::atoi(argv[++i]);
            rx2 = std::atoi(argv[++i]);
            ry2 = std::atoi(argv[++i]);
        } else if (a == "--bars") bars = true;
        else {
            std::fprintf(stderr, "show_picture: bad argument %s\n", a.c_str());
            return 2;
        }
    }
    Picture expected;
    Ppm screen;
    if (!loadExpected(expectWhat, expected)) {
        std::fprintf(stderr, "show_picture: cannot read the expected picture %s\n", expectWhat.c_str());
        return 2;
    }
    if (!readPpm(screenPath, screen)) {
        std::fprintf(stderr, "show_picture: cannot read the screenshot %s\n", screenPath.c_str());
        return 2;
    }
    if (ww <= 0 || wh <= 0 || wx < 0 || wy < 0 || wx + ww > screen.width || wy + wh > screen.height) {
        std::fprintf(stderr, "show_picture: window %d %d %d %d is not on the %d x %d screenshot\n", wx, wy, ww, wh,
                     screen.width, screen.height);
        return 1;
    }
    // The 4:3 picture area, centred, as the window backend places it.
    int dx = 0, dy = 0, dw = ww, dh = wh;
    if (ww * 3 > wh * 4) {
        dw = wh * 4 / 3;
        dx = (ww - dw) / 2;
    } else {
        dh = ww * 3 / 4;
        dy = (wh - dh) / 2;
    }
    int samples = 0, wrong = 0;
    for (int y = 2; y < 198; y += 4)
        for (int x = 2; x < 318; x += 4) {
            if (x < rx1 || x > rx2 || y < ry1 || y > ry2) continue;
            uint8_t index = expected.pixels[y * 320 + x];
            bool flat = true;
            for (int v = -2; v <= 2 && flat; ++v)
                for (int u = -2; u <= 2 && flat; ++u) flat = expected.pixels[(y + v) * 320 + x + u] == index;
            if (!flat) continue;
            int sx = wx + dx + static_cast<int>((x + 0.5) * dw / 320);
            int sy = wy + dy + static_cast<int>((y + 0.5) * dh / 200);
            const uint8_t* got = screen.at(sx, sy);
            const uint8_t* want = &expected.rgb[index * 3];
            ++samples;
            bool ok = true;
            for (int c = 0; c < 3; ++c) ok = ok && std::abs(int(got[c]) - int(want[c])) <= 3;
            if (!ok && ++wrong <= 10)
                std::printf("pixel (%d, %d) colour %d at (%d, %d): want %02x%02x%02x, got %02x%02x%02x\n", x, y,
                            index, sx, sy, want[0], want[1], want[2], got[0], got[1], got[2]);
        }
    int barPixels = 0, barWrong = 0;
    if (bars) {
        for (int y = wy; y < wy + wh; y += 7)
            for (int x = wx; x < wx + ww; x += 7) {
                bool inPicture = x >= wx + dx && x < wx + dx + dw && y >= wy + dy && y < wy + dy + dh;
                if (inPicture) continue;
                ++barPixels;
                const uint8_t* got = screen.at(x, y);
                if (got[0] > 3 || got[1] > 3 || got[2] > 3) ++barWrong;
            }
    }
    std::printf("%d sample points, %d wrong; %d letterbox points, %d not black\n", samples, wrong, barPixels,
                barWrong);
    if (samples < 10) {
        std::printf("too few flat sample points\n");
        return 1;
    }
    if (bars && barPixels == 0) {
        std::printf("no letterbox bars where some were expected\n");
        return 1;
    }
    return wrong == 0 && barWrong == 0 ? 0 : 1;
}

int show(int argc, char** argv) {
    PlatformConfig config;
    config.scale = 2;
    std::string what;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc) config.scale = std::atoi(argv[++i]);
        else what = a;
    }
    if (what.empty()) {
        std::fprintf(stderr, "usage: show_picture [--scale N] (PICTURE.pcx | --pattern)\n");
        return 2;
    }
    std::string error;
    if (!platformStart(config, error)) {
        std::fprintf(stderr, "show_picture: %s\n", error.c_str());
        return 1;
    }
    installKeyboard();
    setGraphicsMode();
    if (what == "--pattern") {
        uint8_t palette6[768];
        makePattern(screenStore, palette6);
        setWholePalette(palette6);
    } else {
        std::filesystem::path path(what);
        setDataFolders({path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path()});
        loadPictureOrStop(path.filename().string(), Page::Screen);
    }
    platformWait(300);  // shown by now
    std::printf("READY\n");
    std::fflush(stdout);
    waitForFreshKeyPress();
    std::printf("KEY %d\n", lastKeyboardByte.load());
    std::printf("PRESENTS %llu\n", static_cast<unsigned long long>(sdlPresentCount()));
    std::fflush(stdout);
    setTextMode();
    removeKeyboard();
    platformExit(0);
}

}  // namespace

// The CPU a bare loop of 1 ms sleeps takes on this machine, in hundredths
// of a per cent of one core: what a waiting screen cannot go below.
int idleReference(int seconds) {
    std::clock_t start = std::clock();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double used = double(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("%d\n", static_cast<int>(used * 10000 / seconds));
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--idle-reference") == 0) return idleReference(std::atoi(argv[2]));
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0) return check(argc, argv);
    return show(argc, argv);
}

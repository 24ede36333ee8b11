// artgen: draws every picture, sprite and the font of the game.
//   artgen --out DIR [--preview PREVIEWDIR]
//   artgen --verify DIR   (draws everything again and compares with DIR)
//   artgen --icons DIR    (the page's icons for a home screen)
//   artgen --theme-icons DIR  (the desktop's icons: DIR/NxN/apps/brummelikasto.png)
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "art.h"
#include "files.h"
#include "font.h"
#include "icons.h"
#include "palette.h"
#include "preview.h"

namespace {

void usage() { std::fprintf(stderr, "usage: artgen --out DIR [--preview PREVIEWDIR] | --verify DIR | --icons DIR | --theme-icons DIR\n"); }

// Every file the generator makes, by name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> allFiles(const art::Artwork& a) {
    using namespace art;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const uint8_t* rgb = masterPalette().data();
    for (const auto& [name, picture] : a.pictures) files.push_back({name, encodePcx(picture, rgb)});
    for (const auto& [name, sprite] : a.sprites) files.push_back({name, encodeBoo(sprite)});
    files.push_back({"FONTIT.JEE", fontFile()});
    return files;
}

// Compares a fresh drawing with the files in dir; the count of differences.
int verify(const std::filesystem::path& dir) {
    int differences = 0;
    for (const auto& [name, bytes] : allFiles(art::drawArtwork())) {
        std::ifstream f(dir / name, std::ios::binary);
        std::vector<uint8_t> have((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (have != bytes) {
            std::fprintf(stderr, "artgen: %s differs from a fresh drawing\n", name.c_str());
            ++differences;
        }
    }
    return differences;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out, preview, check, icons, themeIcons;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
        else if (!std::strcmp(argv[i], "--verify") && i + 1 < argc) check = argv[++i];
        else if (!std::strcmp(argv[i], "--preview") && i + 1 < argc) preview = argv[++i];
        else if (!std::strcmp(argv[i], "--icons") && i + 1 < argc) icons = argv[++i];
        else if (!std::strcmp(argv[i], "--theme-icons") && i + 1 < argc) themeIcons = argv[++i];
        else {
            usage();
            return 2;
        }
    }
    if (!check.empty()) return verify(check) == 0 ? 0 : 1;
    if (!icons.empty() || !themeIcons.empty()) {
        try {
            if (!icons.empty()) {
                std::filesystem::create_directories(icons);
                art::writeIcons(art::drawArtwork(), icons);
            }
            if (!themeIcons.empty()) art::writeThemeIcons(art::drawArtwork(), themeIcons, "brummelikasto");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "artgen: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (out.empty()) {
        usage();
        return 2;
    }
    try {
        using namespace art;
        std::filesystem::create_directories(out);
        Artwork a = drawArtwork();
        for (const auto& [name, bytes] : allFiles(a)) writeFile(out, name, bytes);
        if (!preview.empty()) {
            std::filesystem::create_directories(preview);
            writePreviews(a, preview);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

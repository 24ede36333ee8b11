// Loading one full-screen picture from a file the system has cached: the
// lookup, the read and the decoding into a backdrop page.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/pcx.h"
#include "display/stores.h"

namespace {

namespace fs = std::filesystem;

// A 320 x 200 picture of runs and single bytes, for when no data folder is built.
std::vector<uint8_t> standInPicture() {
    std::vector<uint8_t> file(128, 0);
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[8] = 319 & 0xFF;
    file[9] = 319 >> 8;
    file[10] = 199;
    file[66] = 320 & 0xFF;
    file[67] = 320 >> 8;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320;) {
            if (x % 64 < 32) {
                file.push_back(0xC0 | 16);
                file.push_back(static_cast<uint8_t>(y));
                x += 16;
            } else {
                file.push_back(static_cast<uint8_t>((x + y) % 0xC0));
                x += 1;
            }
        }
    file.push_back(12);
    for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i));
    return file;
}

// The folder that holds kauppa.pcx: the build's data folder, or a temporary
// one with a stand-in picture.
fs::path pictureFolder() {
    fs::path data = BENCH_DATA_DIR;
    setDataFolders({data});
    if (findDataFile("kauppa.pcx")) return data;
    std::string pattern = (fs::temp_directory_path() / "brummelikasto-bench-XXXXXX").string();
    fs::path folder = mkdtemp(pattern.data());
    std::vector<uint8_t> file = standInPicture();
    std::ofstream(folder / "kauppa.pcx", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return folder;
}

void loadPictureFromCachedFile(benchmark::State& state) {
    setDataFolders({pictureFolder()});
    // The first load warms the file cache.
    if (readPicture("kauppa.pcx", Page::BackdropTop) != PcxResult::Drawn) {
        state.SkipWithError("the stand-in picture did not load");
        return;
    }
    for (auto _ : state) {
        readPicture("kauppa.pcx", Page::BackdropTop);
        benchmark::DoNotOptimize(backdropTop[pageSize - 1]);
    }
}
BENCHMARK(loadPictureFromCachedFile)->Unit(benchmark::kMicrosecond);

void decodePictureInMemory(benchmark::State& state) {
    setDataFolders({pictureFolder()});
    std::vector<uint8_t> file;
    readDataFile("kauppa.pcx", file);
    uint8_t entries[768];
    for (auto _ : state) {
        decodePcx(file.data(), file.size(), backdropTop, entries);
        benchmark::DoNotOptimize(backdropTop[pageSize - 1]);
    }
}
BENCHMARK(decodePictureInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

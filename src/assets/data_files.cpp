#include "assets/data_files.h"

#include <cstdio>
#include <system_error>

#ifndef BRUMMELIKASTO_DATA_DIR
#define BRUMMELIKASTO_DATA_DIR "data"
#endif

namespace {

std::vector<std::filesystem::path>& folderList() {
    static std::vector<std::filesystem::path> folders = {std::filesystem::path("."),
                                                         std::filesystem::path(BRUMMELIKASTO_DATA_DIR)};
    return folders;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The file in folder whose name matches without regard to case; the exact
// spelling wins when several match.
std::optional<std::filesystem::path> findInFolder(const std::filesystem::path& folder, const std::filesystem::path& relative) {
    std::filesystem::path exact = folder / relative;
    if (isRegularFile(exact)) return exact;

    std::filesystem::path parent = folder / relative.parent_path();
    std::string wanted = relative.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator it(parent, error);
    if (error) return std::nullopt;
    std::optional<std::filesystem::path> found;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::string candidate = it->path().filename().string();
        if (!sameIgnoringCase(candidate, wanted) || !isRegularFile(it->path())) continue;
        // Directory order is arbitrary: take the smallest name so the choice
        // does not depend on it.
        if (!found || candidate < found->filename().string()) found = it->path();
    }
    return found;
}

}  // namespace

void setDataFolders(std::vector<std::filesystem::path> folders) { folderList() = std::move(folders); }

const std::vector<std::filesystem::path>& dataFolders() { return folderList(); }

std::optional<std::filesystem::path> findDataFile(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::filesystem::path relative{std::string(name)};
    if (relative.filename().empty()) return std::nullopt;
    if (relative.is_absolute()) {
        if (isRegularFile(relative)) return relative;
        return findInFolder(relative.root_path(), relative.relative_path());
    }
    for (const std::filesystem::path& folder : folderList())
        if (auto found = findInFolder(folder, relative)) return found;
    return std::nullopt;
}

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& contents) {
    contents.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        contents.resize(static_cast<std::size_t>(size));
        std::size_t got = size > 0 ? std::fread(contents.data(), 1, contents.size(), file) : 0;
        ok = got == contents.size() && std::ferror(file) == 0;
        // A short read keeps the bytes it got.
        if (!ok) contents.resize(got);
    }
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

bool readDataFile(std::string_view name, std::vector<uint8_t>& contents) {
    contents.clear();
    std::optional<std::filesystem::path> path = findDataFile(name);
    if (!path) return false;
    return readWholeFile(*path, contents);
}

/*
 * Finds files by name in an ordered list of folders, reads them up to a limit and remembers why a
 * read failed. readDataFile runs findDataFile, then readWholeFile, and records the outcome under
 * the name; noteDataFileProblem lets a caller add a reason of its own, and dataFileProblem gives
 * the stored line back. The folder list, the found paths and the reasons live in function statics,
 * so they last between calls and are shared by all callers.
 */
#include "assets/data_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

#include "common/cp437.h"

#ifndef BRUMMELIKASTO_DATA_DIR
#define BRUMMELIKASTO_DATA_DIR "data"
#endif

namespace {

std::vector<std::filesystem::path>& folderList() {
    static std::vector<std::filesystem::path> folders = {std::filesystem::path("."),
                                                         std::filesystem::path(BRUMMELIKASTO_DATA_DIR)};
    return folders;
}

// Letters outside A to Z are compared as they stand, whatever the locale.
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

    // Case is ignored in the last part of the name alone; a subfolder in relative must be spelt as
    // the file system accepts it.
    std::filesystem::path parent = folder / relative.parent_path();
    std::string wanted = relative.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator it(parent, error);
    // A folder that is missing or cannot be listed counts as holding nothing, so the search moves
    // on to the next.
    if (error) return std::nullopt;
    // Names compare by byte, so capitals win: FONTIT.JEE comes before Fontit.jee.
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

// Replaces the whole list, defaults included; with an empty one relative names find nothing, while
// absolute ones still work.
void setDataFolders(std::vector<std::filesystem::path> folders) { folderList() = std::move(folders); }

bool dataFolderUsable(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(folder, ec);
    if (status.type() == std::filesystem::file_type::directory) return true;
    // Tested before ec, because status may set ec for a missing path too.
    if (status.type() == std::filesystem::file_type::not_found)
        error = folder.string() + ": the data folder is missing";
    else if (ec)
        error = folder.string() + ": cannot use the data folder: " + ec.message();
    else
        error = folder.string() + ": not a folder";
    return false;
}

const std::vector<std::filesystem::path>& dataFolders() { return folderList(); }

std::optional<std::filesystem::path> findDataFile(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::filesystem::path relative{std::string(name)};
    if (relative.filename().empty()) return std::nullopt;
    if (relative.is_absolute()) {
        if (isRegularFile(relative)) return relative;
        // Splitting at the root lets the match without regard to case work for an absolute name,
        // which does not use the folder list.
        return findInFolder(relative.root_path(), relative.relative_path());
    }
    // Folder order outweighs spelling: a match in other case in an earlier folder beats the exact
    // name in a later one.
    for (const std::filesystem::path& folder : folderList())
        if (auto found = findInFolder(folder, relative)) return found;
    return std::nullopt;
}

bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& contents, std::size_t limit) {
    contents.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // Read in pieces up to the limit: the size the file claims is not trusted.
    constexpr std::size_t piece = 64 * 1024;
    bool ok = true;
    while (contents.size() < limit) {
        // A 100000-byte file under the default limit comes as 65536 and then 34464 bytes; the
        // second resize drops the unfilled tail, so the size matches what was read.
        const std::size_t have = contents.size();
        const std::size_t want = std::min(piece, limit - have);
        contents.resize(have + want);
        const std::size_t got = std::fread(contents.data() + have, 1, want, file);
        contents.resize(have + got);
        if (got < want) {
            // A short read keeps the bytes it got.
            ok = std::ferror(file) == 0;
            break;
        }
    }
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

namespace {

// Why the last failed load of each named file failed, and where each name
// was last found.
std::map<std::string, std::string, std::less<>>& problems() {
    static std::map<std::string, std::string, std::less<>> lines;
    return lines;
}
std::map<std::string, std::filesystem::path, std::less<>>& foundAt() {
    static std::map<std::string, std::filesystem::path, std::less<>> paths;
    return paths;
}

std::string fullPath(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute.lexically_normal()).string();
}

// Names are kept as given, so two spellings of one file have separate entries.
void setProblem(std::string_view name, const std::string& line) {
    problems().insert_or_assign(std::string(name), cp437::fromUtf8(line));
}

void noteNotFound(std::string_view name) {
    std::string line;
    const std::vector<std::filesystem::path>& folders = folderList();
    std::filesystem::path relative{std::string(name)};
    if (name.empty() || relative.is_absolute() || folders.empty()) {
        line = "data file \"" + std::string(name) + "\" not found";
    } else {
        // Run from /game with the folders . and data, A.PCX gives /game/A.PCX: not found (folders
        // searched: /game/, /game/data).
        line = fullPath(folders.front() / relative) + ": not found (folders searched:";
        for (std::size_t i = 0; i < folders.size(); ++i) line += (i == 0 ? " " : ", ") + fullPath(folders[i]);
        line += ")";
    }
    setProblem(name, line);
}

}  // namespace

bool readDataFile(std::string_view name, std::vector<uint8_t>& contents, std::size_t limit) {
    contents.clear();
    std::optional<std::filesystem::path> path = findDataFile(name);
    if (!path) {
        noteNotFound(name);
        return false;
    }
    // Recorded before the read, so that a failed read or a later noteDataFileProblem leaves the
    // path known.
    foundAt().insert_or_assign(std::string(name), *path);
    // Cleared first so that an old errno is not taken for this read's; it is copied right after
    // the failure, before other calls can change it.
    errno = 0;
    if (!readWholeFile(*path, contents, limit)) {
        const int error = errno;
        setProblem(name, fullPath(*path) + ": " + (error != 0 ? std::strerror(error) : "read failed"));
        return false;
    }
    // A good read clears the old reason, so a format's complaint has to be noted after it.
    problems().erase(std::string(name));
    return true;
}

void noteDataFileProblem(std::string_view name, std::string_view reason) {
    auto found = foundAt().find(name);
    const std::string where = found != foundAt().end() ? fullPath(found->second) : std::string(name);
    setProblem(name, where + ": " + std::string(reason));
}

std::string dataFileProblem(std::string_view name) {
    auto found = problems().find(name);
    return found != problems().end() ? found->second : std::string();
}

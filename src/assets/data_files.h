// Finding the game's data files. Names are matched without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folders searched, in order. The default is the current directory, then
// the data folder the build produces.
void setDataFolders(std::vector<std::filesystem::path> folders);
const std::vector<std::filesystem::path>& dataFolders();
// A folder given to be searched exists and is a folder; false with a
// one-line reason (a folder that is missing, or a file that is no folder).
bool dataFolderUsable(const std::filesystem::path& folder, std::string& error);

// The path of the named file in the first folder that holds it.
std::optional<std::filesystem::path> findDataFile(std::string_view name);

// The most any read of a data file takes unless told otherwise.
inline constexpr std::size_t dataFileLimit = 1 << 20;

// Reads the named file, its first `limit` bytes when it is longer; false
// when it is missing or unreadable (the reason is kept for dataFileProblem).
bool readDataFile(std::string_view name, std::vector<uint8_t>& contents, std::size_t limit = dataFileLimit);

// Reads the file at path, its first `limit` bytes when it is longer; false
// when it cannot be opened or read.
bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& contents,
                   std::size_t limit = dataFileLimit);

// Keeps a format's own reason against the named file (as found by its last
// read), such as that it is too short.
void noteDataFileProblem(std::string_view name, std::string_view reason);

// Why the named file last failed: one English line (CP437) with its full
// path and the reason; for a missing file the folders searched. Empty when
// its last read succeeded and no reason was kept since.
std::string dataFileProblem(std::string_view name);

// What a load of one or more data files reports: the first file that was
// missing, unreadable or too short; empty when every file loaded.
struct FileLoad {
    std::string failedFile;
};

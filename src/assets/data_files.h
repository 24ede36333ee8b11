// Finding the game's data files. Names are matched without regard to case.
#pragma once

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

// The path of the named file in the first folder that holds it.
std::optional<std::filesystem::path> findDataFile(std::string_view name);

// Reads the whole named file; false when it is missing or unreadable.
bool readDataFile(std::string_view name, std::vector<uint8_t>& contents);

// Reads the whole file at path; false when it cannot be opened or read.
bool readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& contents);

// What a load of one or more data files reports: the first file that was
// missing, unreadable or too short; empty when every file loaded.
struct FileLoad {
    std::string failedFile;
};

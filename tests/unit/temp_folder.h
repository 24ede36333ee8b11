// A fresh temporary folder for data files written by a test, removed again
// when the test ends, and the data folders a test searches.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/data_files.h"

class TempFolder {
public:
    // A folder that cannot be made ends the test with the reason: the test
    // would otherwise write its files somewhere else.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brummelikasto-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code e;
        std::filesystem::remove_all(path_, e);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
};

// The folders data files are looked up in while it lives; the folders
// searched before come back when it goes.
class SearchedDataFolders {
public:
    explicit SearchedDataFolders(std::vector<std::filesystem::path> folders) : saved_(dataFolders()) {
        setDataFolders(std::move(folders));
    }
    ~SearchedDataFolders() { setDataFolders(saved_); }
    SearchedDataFolders(const SearchedDataFolders&) = delete;
    SearchedDataFolders& operator=(const SearchedDataFolders&) = delete;

private:
    std::vector<std::filesystem::path> saved_;
};

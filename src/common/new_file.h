// Writing files that must not replace anything: screenshots and replays go
// to the first free name of a numbered series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class NewFileResult : uint8_t { Written, Exists, Failed };

// Creates path exclusively for writing (a file that appears meanwhile is not
// overwritten either); fd is the open file. On Failed, error holds the reason.
NewFileResult openNewFile(const std::string& path, int& fd, std::string& error);
// Writes every byte to the open file; false with the errno of the failure.
bool writeAllBytes(int fd, const uint8_t* data, std::size_t size, int& failure);

// Creates nameOf(n) for the first n from first up whose file does not exist
// yet, trying at most `tries` numbers, and leaves it open for writing: the
// open file, or -1 with the reason in error. path is the file's name.
int createFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries, std::string& path,
                        std::string& error);
// Writes the bytes to the file createFirstFreeFile makes. Returns the path
// written, or an empty string with the reason in error; a failed write
// removes the part written.
std::string writeFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries,
                               const uint8_t* data, std::size_t size, std::string& error);

// Writing files that must not replace anything: screenshots and replays go
// to the first free name of a numbered series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class NewFileResult : uint8_t { Written, Exists, Failed };

// Writes the bytes to path, which must not exist yet (it is created
// exclusively, so a file that appears meanwhile is not overwritten either).
// A failed write removes the part written. On Failed, error holds the reason.
NewFileResult writeNewFile(const std::string& path, const uint8_t* data, std::size_t size, std::string& error);
// Creates path exclusively for writing; fd is the open file.
NewFileResult openNewFile(const std::string& path, int& fd, std::string& error);
// Writes every byte to the open file; false with the errno of the failure.
bool writeAllBytes(int fd, const uint8_t* data, std::size_t size, int& failure);

// Writes the bytes to nameOf(n) for the first n from first up whose file does
// not exist yet, trying at most `tries` numbers. Returns the path written, or
// an empty string with the reason in error.
// Creates nameOf(n) for the first free n from first up, as writeFirstFreeFile
// names it, and leaves it open for writing: the open file, or -1 with the
// reason in error. path is the file's name.
int createFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries, std::string& path,
                        std::string& error);
std::string writeFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries,
                               const uint8_t* data, std::size_t size, std::string& error);

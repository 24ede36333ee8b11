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

// Writes the bytes to nameOf(n) for the first n from first up whose file does
// not exist yet, trying at most `tries` numbers. Returns the path written, or
// an empty string with the reason in error.
std::string writeFirstFreeFile(const std::function<std::string(int)>& nameOf, int first, int tries,
                               const uint8_t* data, std::size_t size, std::string& error);

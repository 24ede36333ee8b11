// Reads the input as a settings file: whatever it holds, the reader ends,
// tells each problem on one line, and what it read writes out as a file that
// reads back to the same settings without a problem.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Settings read = defaultSettings();
    std::vector<std::string> problems;
    parseSettings(text, "fuzz.toml", read, problems);
    for (const std::string& p : problems)
        if (p.empty() || p.find('\n') != std::string::npos) std::abort();
    const std::string written = formatSettings(read);
    Settings again = defaultSettings();
    std::vector<std::string> none;
    if (!parseSettings(written, "again.toml", again, none) || !none.empty()) std::abort();
    if (formatSettings(again) != written) std::abort();
    return 0;
}

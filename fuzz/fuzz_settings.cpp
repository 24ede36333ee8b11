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
    std::vector<SettingsProblem> problems;
    parseSettings(text, read, problems);
    int lastLine = 0;
    for (const SettingsProblem& p : problems) {
        const std::string told = settingsProblemText("fuzz.toml", p);
        if (p.reason.empty() || told.find('\n') != std::string::npos || p.line < lastLine) std::abort();
        lastLine = p.line;
    }
    const std::string written = formatSettings(read);
    Settings again = defaultSettings();
    std::vector<SettingsProblem> none;
    if (!parseSettings(written, again, none) || !none.empty()) std::abort();
    if (formatSettings(again) != written) std::abort();
    return 0;
}

#include "platform/keymap.h"

#include <array>

#include "common/key_codes.h"

namespace {

// The key table by usage, for a look-up per key event.
constexpr std::array<uint8_t, 256> codeOfUsage = [] {
    std::array<uint8_t, 256> codes{};
    for (const KeyCode& key : keyCodes) codes[key.usage] = key.code;
    return codes;
}();

}  // namespace

uint8_t setOneCodeForScancode(int sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= static_cast<int>(codeOfUsage.size())) return 0;
    return codeOfUsage[static_cast<std::size_t>(sdlScancode)];
}

// Decodes the input as a PCX file into scratch pages of exactly the page size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/pcx.h"
#include "display/stores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Own copies sized exactly, so any read or write past them is caught.
    std::vector<uint8_t> file(data, data + size);
    std::vector<uint8_t> page(pageSize, 0xA5);
    std::vector<uint8_t> entries(768, 0x5A);
    PcxResult result = decodePcx(file.data(), file.size(), page.data(), entries.data());
    if (result == PcxResult::BadFormat) {
        // A rejected file leaves page and palette untouched.
        for (uint8_t b : page)
            if (b != 0xA5) std::abort();
        for (uint8_t b : entries)
            if (b != 0x5A) std::abort();
    } else {
        for (uint8_t b : entries)
            if (b > 63) std::abort();
    }
    return 0;
}

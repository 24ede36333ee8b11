/*
 * Keeps three consecutive bytes per colour and masks each write to six bits. The fade lowers the
 * whole palette pass by pass until one finds nothing above zero.
 */
#include "display/palette.h"

#include "display/stores.h"
#include "platform/platform.h"

uint8_t palette[768];

// The colour registers hold six bits per component, as the VGA does: a value
// above 63 keeps only its low six bits.
void setDacEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* entry = palette + 3 * index;
    entry[0] = r & 63;
    entry[1] = g & 63;
    entry[2] = b & 63;
}

DacEntry getDacEntry(uint8_t index) {
    const uint8_t* entry = palette + 3 * index;
    return DacEntry{entry[0], entry[1], entry[2]};
}

void setWholePalette(const uint8_t* entries) {
    for (int i = 0; i < 768; ++i) palette[i] = entries[i] & 63;
}

int fadePass() {
    int changes = 0;
    // A uint8_t counter would wrap at 255 and never finish.
    for (int index = 0; index < 256; ++index) {
        DacEntry entry = getDacEntry(static_cast<uint8_t>(index));
        uint8_t* components[3] = {&entry.r, &entry.g, &entry.b};
        for (uint8_t* component : components)
            if (*component > 0) {
                --*component;
                ++changes;
            }
        setDacEntry(static_cast<uint8_t>(index), entry.r, entry.g, entry.b);
    }
    platformWait(5);
    return changes;
}

void fadeToBlack() {
    // A component at 63 takes 63 passes, then one more returns 0.
    while (fadePass() != 0) {
    }
    // By now every entry is black, so wiping the pixels is not seen.
    clearScreen();
}

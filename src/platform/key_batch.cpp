/*
 * Turns key events into presses and releases for the keyboard source, holding back the release of
 * a key pressed in the same batch. keyBatchBegin has to open each batch: it sends the held
 * releases, then forgets which keys were new. All state lives in the caller's KeyBatch.
 */
#include "platform/key_batch.h"

#include "platform/key_sources.h"
#include "platform/keymap.h"

namespace {

bool valid(int usage) { return usage > 0 && usage < keyUsageCount; }

void letGo(KeyBatch& keys, int usage) {
    if (!keys.down[usage]) return;
    keys.down[usage] = false;
    // A key without a set-1 code is still tracked in down but sends nothing.
    if (uint8_t code = setOneCodeForScancode(usage)) sourceReleaseKey(keyboardSource, code);
}

}  // namespace

void keyBatchBegin(KeyBatch& keys) {
    if (keys.anyReleaseLater) {
        keys.anyReleaseLater = false;
        for (int usage = 0; usage < keyUsageCount; ++usage)
            if (keys.releaseLater[usage]) {
                keys.releaseLater[usage] = false;
                letGo(keys, usage);
            }
    }
    for (bool& pressed : keys.pressedInBatch) pressed = false;
}

void keyBatchPress(KeyBatch& keys, int usage) {
    if (!valid(usage)) return;
    if (keys.releaseLater[usage]) {
        // Pressed again before its tap was let go: the release goes first.
        keys.releaseLater[usage] = false;
        // This clears down, so the press below counts as a new one.
        letGo(keys, usage);
    }
    if (keys.down[usage]) return;
    keys.down[usage] = true;
    keys.pressedInBatch[usage] = true;
    if (uint8_t code = setOneCodeForScancode(usage)) sourcePressKey(keyboardSource, code);
}

void keyBatchRelease(KeyBatch& keys, int usage) {
    if (!valid(usage) || !keys.down[usage]) return;
    if (keys.pressedInBatch[usage]) {
        // down stays true while the release waits, otherwise letGo would return early in the next
        // batch and send nothing.
        keys.releaseLater[usage] = true;
        keys.anyReleaseLater = true;
        return;
    }
    letGo(keys, usage);
}

void keyBatchReleaseAll(KeyBatch& keys) {
    keys.anyReleaseLater = false;
    for (int usage = 0; usage < keyUsageCount; ++usage) {
        keys.releaseLater[usage] = false;
        letGo(keys, usage);
    }
}

void keyBatchReset(KeyBatch& keys) { keys = KeyBatch{}; }

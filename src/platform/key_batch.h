// The keyboard's keys as the live backends read them, a batch of events at a
// time (the window's event queue, the page's): which keys are down, by HID
// usage number (SDL's scancodes), handed to the keyboard's key source
// (key_sources.h) as they go down and up. A key pressed and released within
// one batch keeps its press until the next batch, so the game's polling sees
// every tap.
#pragma once

inline constexpr int keyUsageCount = 512;

struct KeyBatch {
    bool down[keyUsageCount] = {};
    bool pressedInBatch[keyUsageCount] = {};
    bool releaseLater[keyUsageCount] = {};
    bool anyReleaseLater = false;
};

// A new batch: the releases held back from the batch before go first.
void keyBatchBegin(KeyBatch& keys);
// A key goes down (nothing when it already is) or up (nothing when it is not
// down: pressed before the window or the page had the keyboard).
void keyBatchPress(KeyBatch& keys, int usage);
void keyBatchRelease(KeyBatch& keys, int usage);
// Every key let go at once (the keyboard went elsewhere).
void keyBatchReleaseAll(KeyBatch& keys);
// No key down and nothing held back, without telling the key source.
void keyBatchReset(KeyBatch& keys);

// The keyboard layer: the platform hands over every key event as the byte the
// PC keyboard would send, and the handler keeps the key-state table from it.
#include "input/keyboard.h"

#include "platform/platform.h"

std::atomic<uint8_t> keyState[128];
std::atomic<uint8_t> lastKeyboardByte{0x9C};

namespace {
std::atomic<uint8_t> keyPressed[128];
}  // namespace

void handleKeyboardByte(uint8_t byte) {
    // Every byte of 80h or more is a release, prefix bytes included.
    const bool press = byte <= 0x7F;
    if (press && keyState[byte].load(std::memory_order_relaxed) == 0)
        keyPressed[byte].store(1, std::memory_order_relaxed);
    keyState[byte & 0x7F].store(press ? 1 : 0, std::memory_order_relaxed);
    lastKeyboardByte.store(byte, std::memory_order_relaxed);
}

bool takeKeyPress(uint8_t code) { return keyPressed[code & 0x7F].exchange(0, std::memory_order_relaxed) != 0; }

void forgetKeyPresses() {
    for (auto& entry : keyPressed) entry.store(0, std::memory_order_relaxed);
}

void installKeyboard() {
    for (auto& entry : keyState) entry.store(0, std::memory_order_relaxed);
    forgetKeyPresses();
    platformSetKeyHandler(handleKeyboardByte);
}

void removeKeyboard() { platformSetKeyHandler(nullptr); }

void waitForConfirmKey() {
    platformTouchScreen(TouchScreen::ConfirmKey);
    for (;;) {
        if (keyDown(scan::esc) || keyDown(scan::space) || keyDown(scan::enter)) return;
        platformPoll();
    }
}

void waitForFreshKeyPress() {
    platformTouchScreen(TouchScreen::FreshPress);
    while (lastKeyboardByte.load(std::memory_order_relaxed) <= 0x80) platformPoll();
    while (lastKeyboardByte.load(std::memory_order_relaxed) >= 0x80) platformPoll();
}

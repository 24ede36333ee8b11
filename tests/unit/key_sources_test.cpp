// The pad layer without SDL: the key bytes that reach the keyboard layer
// from the keyboard and the pads.
#include <gtest/gtest.h>

#include <vector>

#include "platform/key_sources.h"
#include "platform/platform.h"

namespace {

std::vector<uint8_t> bytes;
void note(uint8_t byte) { bytes.push_back(byte); }

class PadLayer : public ::testing::Test {
protected:
    void SetUp() override {
        resetKeySources();
        bytes.clear();
        platformSetKeyHandler(note);
    }
    void TearDown() override {
        platformSetKeyHandler(nullptr);
        resetKeySources();
    }
};

TEST_F(PadLayer, WithoutPadsKeyboardBytesPassAsTheyCome) {
    // Two keys sharing one entry (Up and keypad 8): every press and every
    // release passes, as it did before there were pads.
    sourcePressKey(keyboardSource, 72);
    sourcePressKey(keyboardSource, 72);
    sourceReleaseKey(keyboardSource, 72);
    sourceReleaseKey(keyboardSource, 72);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{72, 72, 200, 200}));
}

TEST_F(PadLayer, AKeyIsLetGoWhenTheLastPadLetsGo) {
    PadControls up;
    up.up = true;
    padSetControls(1, up);
    padSetControls(2, up);  // on the menus player 2's up is the arrow too
    padSetControls(1, PadControls{});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{72}));
    padSetControls(2, PadControls{});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{72, 200}));
}

TEST_F(PadLayer, KeyCodesByPlayerAndPlace) {
    PadControls all;
    all.up = all.down = all.left = all.right = all.south = all.east = all.start = true;
    struct Case {
        int player;
        bool inMatch;
        std::vector<uint8_t> codes;
    };
    const Case cases[] = {
        {1, true, {72, 80, 75, 77, 25, 1}},
        {2, true, {17, 31, 30, 32, 15, 1}},
        {1, false, {72, 80, 75, 77, 28, 1}},
        {2, false, {72, 80, 75, 77, 28, 1}},
        {3, false, {}},
    };
    for (const Case& c : cases) {
        uint8_t codes[7];
        const int n = padKeyCodes(c.player, all, c.inMatch, codes);
        EXPECT_EQ(std::vector<uint8_t>(codes, codes + n), c.codes) << c.player << " " << c.inMatch;
    }
}

}  // namespace

// The keyboard layer: the key-state table, the last byte and the two waits.
#include <gtest/gtest.h>

#include <string>

#include "input/keyboard.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

// Tests the key-state table, the last byte and the waits in two ways: bytes handed straight to
// handleKeyboardByte, and scripted keys that travel through the platform's key handler as virtual
// time moves. The table and the last byte are global. SetUp therefore resets the backend and
// installs the keyboard anew, and a script must be loaded before the wait that depends on it.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        installKeyboard();
    }
    void TearDown() override {
        removeKeyboard();
        // The table outlives the fixture, so keys left down here would still be down for later
        // tests.
        for (auto& entry : keyState) entry = 0;
        headlessReset();
    }
    static void load(const std::string& script) {
        std::string error;
        ASSERT_TRUE(headlessLoadScript(script, error)) << error;
    }
};

TEST_F(Keyboard, BytesSetAndClearEntries) {
    struct Step {
        uint8_t byte;
        int entry;
        uint8_t expected;
    };
    // The low seven bits choose the entry and the top bit means release: 0xE0 is 128 + 96 and
    // clears entry 96, 0xFF clears 127 and 0x80 clears 0.
    const Step steps[] = {
        {30, 30, 1},          // press A
        {30, 30, 1},          // auto-repeat: stays down
        {72, 72, 1},          // a second key at the same time
        {30, 72, 1},          // ... is independent of the first
        {30 + 128, 30, 0},    // release A
        {72, 72, 1},          // the other stays down
        {17 + 128, 17, 0},    // a release never pressed before
        {0xE0, 96, 0},        // the prefix byte clears entry 96
        {96, 96, 1},
        {0xE0, 96, 0},
        {127, 127, 1},
        {0xFF, 127, 0},
        {0, 0, 1},
        {0x80, 0, 0},
    };
    for (const Step& s : steps) {
        handleKeyboardByte(s.byte);
        EXPECT_EQ(keyState[s.entry].load(), s.expected) << "after byte " << int(s.byte);
        EXPECT_EQ(lastKeyboardByte.load(), s.byte);
    }
}

TEST_F(Keyboard, InstallClearsTheTable) {
    for (auto& entry : keyState) entry = 1;
    installKeyboard();
    for (int i = 0; i < 128; ++i) EXPECT_EQ(keyState[i].load(), 0) << i;
}

TEST_F(Keyboard, PlatformKeysReachTheTableUntilRemoved) {
    load("1 down P\n2 down TAB\n3 up P\n10 down ENTER\n");
    platformWait(2);
    EXPECT_TRUE(keyDown(scan::p));
    EXPECT_TRUE(keyDown(scan::tab));
    EXPECT_EQ(lastKeyboardByte.load(), scan::tab);
    platformPoll();
    EXPECT_FALSE(keyDown(scan::p));
    EXPECT_EQ(lastKeyboardByte.load(), scan::p + 128);
    removeKeyboard();
    // Passes the Enter due at 10, which must no longer reach the table or the last byte.
    platformWait(20);
    EXPECT_FALSE(keyDown(scan::enter));
    EXPECT_EQ(lastKeyboardByte.load(), scan::p + 128);
}

TEST_F(Keyboard, ConfirmKeyReturnsAtOnceWhenOneIsDown) {
    for (uint8_t key : {scan::esc, scan::space, scan::enter}) {
        keyState[key] = 1;
        uint64_t before = headlessNowMs();
        waitForConfirmKey();
        EXPECT_EQ(headlessNowMs(), before) << int(key);
        keyState[key] = 0;
    }
}

TEST_F(Keyboard, ConfirmKeyWaitsForEscSpaceOrEnter) {
    for (const char* key : {"ESC", "SPACE", "ENTER"}) {
        // Puts the clock back to zero, so that each key is again due at 40; A and Up come earlier
        // and must not end the wait.
        headlessReset();
        installKeyboard();
        load(std::string("10 down A\n20 down UP\n30 up A\n40 down ") + key + "\n");
        waitForConfirmKey();
        EXPECT_EQ(headlessNowMs(), 40u) << key;
    }
}

TEST_F(Keyboard, FreshPressAfterAReleaseNeedsOnlyThePress) {
    handleKeyboardByte(scan::enter + 128);  // the Enter that started the program
    load("30 down SPACE\n");
    waitForFreshKeyPress();
    EXPECT_EQ(headlessNowMs(), 30u);
}

TEST_F(Keyboard, FreshPressWhileAKeyIsHeldWaitsForReleaseThenPress) {
    // The press of A at 5 does not count while Enter is held. Only after the release at 20 does a
    // press end the wait, here D at 25.
    handleKeyboardByte(scan::enter);  // Enter still held
    load("5 down A\n20 up ENTER\n25 down D\n");
    waitForFreshKeyPress();
    EXPECT_EQ(headlessNowMs(), 25u);
    EXPECT_EQ(lastKeyboardByte.load(), scan::d);
}

TEST_F(Keyboard, FreshPressWaitsForTheFirstNewPress) {
    handleKeyboardByte(scan::a + 128);
    load("5 up D\n8 down W\n9 down S\n");
    // The release at 5 does not end the wait, W at 8 does, and S at 9 is left to come.
    waitForFreshKeyPress();
    EXPECT_EQ(headlessNowMs(), 8u);
}

}  // namespace

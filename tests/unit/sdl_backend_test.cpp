// The window backend under SDL's dummy video driver: keys through the event
// queue, focus loss, Alt+Enter, closing the window, presents.
#if BRUMMELIKASTO_HAVE_SDL

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sdl_hooks.h"

namespace {

struct WindowQuitCalled {};
void throwOnWindowQuit() { throw WindowQuitCalled{}; }

// SDL scancodes (USB HID usage numbers).
constexpr int scA = 4, scD = 7, scW = 26, scReturn = 40, scKpEnter = 88, scUp = 82, scKp8 = 96, scF11 = 68,
              scPrintScreen = 70, scLeftAlt = 226;
constexpr uint8_t altCode = 56;  // set 1

class SdlBackend : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        PlatformConfig config;
        config.scale = 1;
        std::string error;
        if (!platformStart(config, error)) GTEST_SKIP() << "no SDL video: " << error;
        platformAttachDisplay(screenStore, palette);
        installKeyboard();
    }
    void TearDown() override {
        removeKeyboard();
        platformSetQuitHandler(nullptr);
        platformSetGraphics(false);
        platformStop();
        PlatformConfig headless;
        headless.headless = true;
        std::string error;
        platformStart(headless, error);
        headlessReset();
        for (auto& entry : keyState) entry = 0;
    }
};

TEST_F(SdlBackend, WindowShowsOnlyInGraphicsMode) {
    EXPECT_FALSE(sdlWindowShown());
    platformSetGraphics(true);
    EXPECT_TRUE(sdlWindowShown());
    platformSetGraphics(false);
    EXPECT_FALSE(sdlWindowShown());
}

TEST_F(SdlBackend, KeysArriveByPositionAsSetOneBytes) {
    sdlInjectKey(scA, true);
    sdlInjectKey(scUp, true);
    platformPoll();
    EXPECT_TRUE(keyDown(scan::a));
    EXPECT_TRUE(keyDown(scan::up));
    EXPECT_EQ(lastKeyboardByte.load(), scan::up);
    sdlInjectKey(scUp, false);
    platformPoll();
    EXPECT_FALSE(keyDown(scan::up));
    EXPECT_TRUE(keyDown(scan::a));
    EXPECT_EQ(lastKeyboardByte.load(), scan::up + 128);
    sdlInjectKey(scKp8, true);  // the keypad arrow shares the entry
    sdlInjectKey(scKpEnter, true);
    platformPoll();
    EXPECT_TRUE(keyDown(scan::up));
    EXPECT_TRUE(keyDown(scan::enter));
}

TEST_F(SdlBackend, AQuickTapStaysDownForOnePoll) {
    sdlInjectKey(scA, true);
    sdlInjectKey(scA, false);
    platformPoll();
    EXPECT_TRUE(keyDown(scan::a));
    EXPECT_EQ(lastKeyboardByte.load(), scan::a);
    platformPoll();
    EXPECT_FALSE(keyDown(scan::a));
    EXPECT_EQ(lastKeyboardByte.load(), scan::a + 128);
    // Tapped twice in one batch: the first release comes before the second press.
    sdlInjectKey(scD, true);
    sdlInjectKey(scD, false);
    sdlInjectKey(scD, true);
    platformPoll();
    EXPECT_TRUE(keyDown(scan::d));
    platformPoll();
    EXPECT_TRUE(keyDown(scan::d)) << "still held after its second press";
    sdlInjectKey(scD, false);
    platformPoll();
    platformPoll();
    EXPECT_FALSE(keyDown(scan::d));
}

TEST_F(SdlBackend, RepeatsAndUnmappedKeysChangeNothing) {
    sdlInjectKey(scD, true);
    platformPoll();
    keyState[scan::d] = 0;  // a repeat must not set it again
    handleKeyboardByte(scan::w + 128);
    sdlInjectKey(scD, true, true);
    sdlInjectKey(scPrintScreen, true);
    platformPoll();
    EXPECT_FALSE(keyDown(scan::d));
    EXPECT_EQ(lastKeyboardByte.load(), scan::w + 128);
    sdlInjectKey(scF11, true);
    platformPoll();
    EXPECT_EQ(lastKeyboardByte.load(), 87);
}

TEST_F(SdlBackend, FocusLossReleasesEveryKey) {
    sdlInjectKey(scA, true);
    sdlInjectKey(scW, true);
    sdlInjectKey(scUp, true);
    platformPoll();
    ASSERT_TRUE(keyDown(scan::a) && keyDown(scan::w) && keyDown(scan::up));
    sdlInjectFocusLoss();
    platformPoll();
    for (int i = 0; i < 128; ++i) EXPECT_EQ(keyState[i].load(), 0) << i;
    EXPECT_GE(lastKeyboardByte.load(), 0x80);
    // The release that comes later finds nothing down and says nothing.
    handleKeyboardByte(scan::s);
    sdlInjectKey(scA, false);
    platformPoll();
    EXPECT_EQ(lastKeyboardByte.load(), scan::s);
}

TEST_F(SdlBackend, AltEnterSwitchesFullScreenWithoutReachingTheGame) {
    platformSetGraphics(true);
    bool before = sdlIsFullscreen();
    handleKeyboardByte(scan::s + 128);
    // Alt, then Enter with Alt held, then both let go: the game sees nothing,
    // so the logo's "any key" does not end it.
    sdlInjectKey(scLeftAlt, true);
    platformPoll();
    sdlInjectKey(scReturn, true, false, true);
    platformPoll();
    sdlInjectKey(scReturn, false, false, true);
    sdlInjectKey(scLeftAlt, false);
    platformPoll();
    platformPoll();
    EXPECT_FALSE(keyDown(scan::enter));
    EXPECT_FALSE(keyDown(altCode));
    EXPECT_EQ(lastKeyboardByte.load(), scan::s + 128);
    EXPECT_NE(sdlIsFullscreen(), before);
    sdlInjectKey(scReturn, true);  // plain Enter still works
    platformPoll();
    EXPECT_TRUE(keyDown(scan::enter));
}

TEST_F(SdlBackend, AltReachesTheGameWhenItBeginsNoAltEnter) {
    // Alt alone: a tap, down for one poll.
    sdlInjectKey(scLeftAlt, true);
    platformPoll();
    sdlInjectKey(scLeftAlt, false);
    platformPoll();
    EXPECT_TRUE(keyDown(altCode));
    platformPoll();
    EXPECT_FALSE(keyDown(altCode));
    // Alt with another key: Alt first, then the key, both held.
    sdlInjectKey(scLeftAlt, true);
    platformPoll();
    sdlInjectKey(scA, true, false, true);
    platformPoll();
    EXPECT_TRUE(keyDown(altCode));
    EXPECT_TRUE(keyDown(scan::a));
    EXPECT_EQ(lastKeyboardByte.load(), scan::a);
}

TEST_F(SdlBackend, ClosingTheWindowRunsTheQuitHandler) {
    platformSetQuitHandler(throwOnWindowQuit);
    sdlInjectQuit();
    EXPECT_THROW(platformPoll(), WindowQuitCalled);
}

TEST_F(SdlBackend, ChangesAreShownFromPollsAndWaits) {
    platformSetGraphics(true);
    std::memset(screenStore, 3, pageSize);
    platformWait(40);
    uint64_t shown = sdlPresentCount();
    EXPECT_GE(shown, 1u);
    platformWait(40);
    EXPECT_EQ(sdlPresentCount(), shown);  // nothing changed
    palette[9] ^= 1;
    platformWait(40);
    EXPECT_EQ(sdlPresentCount(), shown + 1);
    screenStore[0] ^= 1;
    platformPaceFrame();  // a paced frame shows at once
    EXPECT_EQ(sdlPresentCount(), shown + 2);
}

}  // namespace

#endif

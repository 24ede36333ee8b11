// The window backend's extras under SDL's dummy video driver: F12 screenshots
// and gamepads (SDL's virtual joysticks with a game controller's layout).
#if BRUMMELIKASTO_HAVE_SDL

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/png.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sdl_hooks.h"
#include "temp_folder.h"

namespace {

// Starts the SDL backend, feeds it injected keys and virtual pads, and checks what comes out: the
// shared keyState table, lastKeyboardByte, the player a pad was given, and the PNG files in a
// temporary folder. Input counts only once SDL has been pumped, so attach, detach, button and axis
// pump by themselves, while a sdlInjectKey needs a pump() after it. onlyDown then compares the key
// table with the codes expected, so a stray key fails a test just as a lacking one does. Tests
// with pads skip themselves where no virtual pad can be attached.
constexpr int scF12 = 69;

// The platform, the key table and the display stores are global, so the fixture has to undo in
// TearDown whatever SetUp or a test changed. It ends with a headless platform running, not with
// none, for the tests that follow in the same process.
class SdlExtras : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before platformStart: SDL picks its video driver when its video part is
        // initialised.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        PlatformConfig config;
        config.scale = 1;
        std::string error;
        // The skip returns from SetUp at once, so neither display nor keyboard is attached;
        // googletest then leaves out the test body but still runs TearDown.
        if (!platformStart(config, error)) GTEST_SKIP() << "no SDL video: " << error;
        platformAttachDisplay(screenStore, palette);
        installKeyboard();
        // The pointer is into the fixture's own string, which lives until after TearDown has set
        // the folder back to empty.
        sdlSetScreenshotFolder(folder.c_str());
    }
    void TearDown() override {
        // Calls the hook directly and not detach(), which would erase from the vector this loop is
        // walking. The pads go while the backend that made them is still running.
        for (int pad : attached) sdlDetachVirtualPad(pad);
        platformSetMatchRunning(false);
        removeKeyboard();
        platformSetGraphics(false);
        sdlSetScreenshotFolder("");
        platformStop();
        PlatformConfig headless;
        headless.headless = true;
        std::string error;
        platformStart(headless, error);
        headlessReset();
        // A test may end with keys held, and the table outlives the fixture, so the next test
        // would find them down.
        for (auto& entry : keyState) entry = 0;
    }
    // Lets SDL read the pads and hand their events over.
    static void pump() { platformWait(30); }
    // Gives the pad's id, or a negative number if none could be made; only real ids are remembered
    // for TearDown. The pump lets the backend notice the new pad before the caller asks about it.
    int attach() {
        const int pad = sdlAttachVirtualPad();
        if (pad >= 0) attached.push_back(pad);
        pump();
        return pad;
    }
    // Forgets the id as well, so that TearDown does not detach the same pad a second time.
    void detach(int pad) {
        sdlDetachVirtualPad(pad);
        std::erase(attached, pad);
        pump();
    }
    static void button(int pad, int which, bool down) {
        sdlSetVirtualPadButton(pad, which, down);
        pump();
    }
    // The value is SDL's raw axis position, -32768 to 32767, with left and up negative.
    static void axis(int pad, int which, int value) {
        sdlSetVirtualPadAxis(pad, which, value);
        pump();
    }
    // Must stay declared before folder: members are initialised in the order of declaration, and
    // folder reads its path from shots.
    TempFolder shots;
    const std::string folder = shots.path().string();
    std::vector<int> attached;
};

// True only if the keys down are exactly the given codes; an empty list asks that none is. Codes 1
// to 127 are looked at, entry 0 is not.
bool onlyDown(std::initializer_list<int> codes) {
    for (int code = 1; code < 128; ++code) {
        bool wanted = false;
        for (int c : codes) wanted = wanted || c == code;
        if (keyDown(static_cast<uint8_t>(code)) != wanted) return false;
    }
    return true;
}

TEST_F(SdlExtras, F12SavesTheShownScreenAndIsNoKeyOfTheGame) {
    // One byte for each of 320 x 200 pixels. The pattern repeats every 251 pixels, which is no
    // divisor of the width, so rows differ and a shifted picture would show.
    for (int i = 0; i < 64000; ++i) screenStore[i] = static_cast<uint8_t>(i % 251);
    // 256 colours of three parts each, in the 0 to 63 range of the palette; the file is expected
    // to hold them scaled to 0 to 255.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i % 64);
    platformSetGraphics(true);
    platformPresent();
    // Changed after the present: the file holds the picture as it was shown.
    screenStore[0] = 250;
    // Puts a known byte into lastKeyboardByte. Any press or release of F12 passed on to the game
    // would overwrite it.
    handleKeyboardByte(scan::w + 128);
    ::testing::internal::CaptureStdout();
    sdlInjectKey(scF12, true);
    pump();
    sdlInjectKey(scF12, false);
    pump();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "brummelikasto: screenshot " + folder + "/brummelikasto-0001.png\n");
    EXPECT_EQ(lastKeyboardByte.load(), scan::w + 128) << "F12 reaches the game as no key at all";
    EXPECT_FALSE(keyDown(88));

    int width = 0, height = 0;
    std::vector<uint8_t> pixels, rgb;
    ASSERT_TRUE(readIndexedPngFile(folder + "/brummelikasto-0001.png", width, height, pixels, rgb));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 200);
    // Still 0, the value presented, though screenStore[0] has been 250 since.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1000], 1000 % 251);
    ASSERT_GE(rgb.size(), 768u);
    EXPECT_EQ(rgb[63], 255);  // 63 scaled up
    // Scaling rounds to the nearest: 31 is half of 63, so 1 becomes 286 / 63 = 4, and 63 becomes
    // 16096 / 63 = 255.
    EXPECT_EQ(rgb[1], (1 * 255 + 31) / 63);

    // The next press takes the next number; held, it does not repeat.
    sdlInjectKey(scF12, true);
    // The third argument marks the press as a repeat of a held key.
    sdlInjectKey(scF12, true, true);
    pump();
    sdlInjectKey(scF12, false);
    pump();
    EXPECT_TRUE(std::filesystem::exists(folder + "/brummelikasto-0002.png"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/brummelikasto-0003.png"));
}

TEST_F(SdlExtras, PadsTakeThePlayersInTheOrderTheyArePluggedIn) {
    const int first = attach();
    if (first < 0) GTEST_SKIP() << "SDL makes no virtual pads here";
    const int second = attach();
    ASSERT_GE(second, 0);
    EXPECT_EQ(sdlPlayerOfVirtualPad(first), 1);
    EXPECT_EQ(sdlPlayerOfVirtualPad(second), 2);
    // A third waits until a player's pad goes.
    const int third = attach();
    ASSERT_GE(third, 0);
    // 0 means the pad plays for nobody yet.
    EXPECT_EQ(sdlPlayerOfVirtualPad(third), 0);
    detach(first);
    // The second pad keeps its player when the first goes; the waiting third fills the gap instead
    // of everyone moving up.
    EXPECT_EQ(sdlPlayerOfVirtualPad(second), 2);
    EXPECT_EQ(sdlPlayerOfVirtualPad(third), 1);
}

TEST_F(SdlExtras, OnTheMenusBothPadsGiveArrowsEnterAndEsc) {
    const int one = attach();
    if (one < 0) GTEST_SKIP() << "SDL makes no virtual pads here";
    const int two = attach();
    ASSERT_GE(two, 0);
    struct Case {
        int pad;
        int button;
        int code;
    };
    // No match is running, so both pads map to the same keys and either can work the menu.
    const Case cases[] = {
        {one, padButton::dpadUp, scan::up},      {one, padButton::dpadDown, scan::down},
        {one, padButton::dpadLeft, scan::left},  {one, padButton::dpadRight, scan::right},
        {one, padButton::south, scan::enter},    {one, padButton::east, scan::esc},
        {one, padButton::start, scan::esc},      {two, padButton::dpadUp, scan::up},
        {two, padButton::dpadDown, scan::down},  {two, padButton::dpadLeft, scan::left},
        {two, padButton::dpadRight, scan::right}, {two, padButton::south, scan::enter},
        {two, padButton::east, scan::esc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pad " << c.pad << " button " << c.button);
        button(c.pad, c.button, true);
        EXPECT_TRUE(onlyDown({c.code}));
        EXPECT_EQ(lastKeyboardByte.load(), c.code);
        button(c.pad, c.button, false);
        EXPECT_TRUE(onlyDown({}));
        // A release is told as the code plus 128, as a real keyboard does in scan code set 1.
        EXPECT_EQ(lastKeyboardByte.load(), c.code + 128);
    }
}

TEST_F(SdlExtras, InAMatchEachPadSteersItsOwnPlayer) {
    const int one = attach();
    if (one < 0) GTEST_SKIP() << "SDL makes no virtual pads here";
    const int two = attach();
    ASSERT_GE(two, 0);
    platformSetMatchRunning(true);
    struct Case {
        int pad;
        int button;
        int code;
    };
    // The pads now differ: player 1's gives the arrows and P, player 2's gives W, S, A, D and Tab.
    // Start stays Esc on both.
    const Case cases[] = {
        {one, padButton::dpadUp, scan::up},    {one, padButton::dpadDown, scan::down},
        {one, padButton::dpadLeft, scan::left}, {one, padButton::dpadRight, scan::right},
        {one, padButton::south, scan::p},      {one, padButton::start, scan::esc},
        {two, padButton::dpadUp, scan::w},     {two, padButton::dpadDown, scan::s},
        {two, padButton::dpadLeft, scan::a},   {two, padButton::dpadRight, scan::d},
        {two, padButton::south, scan::tab},    {two, padButton::start, scan::esc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pad " << c.pad << " button " << c.button);
        button(c.pad, c.button, true);
        EXPECT_TRUE(onlyDown({c.code}));
        button(c.pad, c.button, false);
        EXPECT_TRUE(onlyDown({}));
    }
    // East means nothing in a match; both pads and the keyboard at once.
    button(one, padButton::east, true);
    EXPECT_TRUE(onlyDown({}));
    button(one, padButton::dpadLeft, true);
    button(two, padButton::dpadRight, true);
    button(two, padButton::south, true);
    sdlInjectKey(scUp, true);
    pump();
    // Left comes from pad one, D and Tab from pad two, Up from the keyboard; East is still held
    // and adds nothing.
    EXPECT_TRUE(onlyDown({scan::left, scan::d, scan::tab, scan::up}));
}

TEST_F(SdlExtras, TheStickCountsPastFortyPercentAndLetsGoBelowThirty) {
    const int one = attach();
    if (one < 0) GTEST_SKIP() << "SDL makes no virtual pads here";
    // Of a full 32767, 12000 is about 37 %, 14000 about 43 %, 10500 about 32 % and 9000 about 27
    // %. The gap between the two limits keeps a stick resting near one of them from flickering.
    axis(one, padAxis::leftX, 12000);
    EXPECT_TRUE(onlyDown({}));
    axis(one, padAxis::leftX, 14000);
    EXPECT_TRUE(onlyDown({scan::right}));
    axis(one, padAxis::leftX, 10500);
    EXPECT_TRUE(onlyDown({scan::right})) << "still held above 30 %";
    axis(one, padAxis::leftX, 9000);
    EXPECT_TRUE(onlyDown({}));
    axis(one, padAxis::leftX, -20000);
    axis(one, padAxis::leftY, -20000);
    EXPECT_TRUE(onlyDown({scan::left, scan::up}));
    // Straight across to the other side.
    axis(one, padAxis::leftX, 20000);
    EXPECT_TRUE(onlyDown({scan::right, scan::up}));
    // The D-pad and the stick holding the same direction.
    button(one, padButton::dpadUp, true);
    // The stick lets go of up while the D-pad still holds it, so the key has to stay down until
    // the D-pad is released too.
    axis(one, padAxis::leftY, 0);
    EXPECT_TRUE(onlyDown({scan::right, scan::up}));
    button(one, padButton::dpadUp, false);
    EXPECT_TRUE(onlyDown({scan::right}));
}

TEST_F(SdlExtras, APadAndTheKeyboardHoldingOneKeyDoNotCutEachOtherOff) {
    const int one = attach();
    if (one < 0) GTEST_SKIP() << "SDL makes no virtual pads here";
    // Both orders are tried: here the keyboard presses first and lets go first, below the pad
    // does. The key may go up only when its last holder releases it.
    sdlInjectKey(scUp, true);
    pump();
    button(one, padButton::dpadUp, true);
    EXPECT_TRUE(keyDown(scan::up));
    sdlInjectKey(scUp, false);
    pump();
    EXPECT_TRUE(keyDown(scan::up)) << "the pad still holds it";
    button(one, padButton::dpadUp, false);
    EXPECT_FALSE(keyDown(scan::up));

    button(one, padButton::dpadUp, true);
    sdlInjectKey(scUp, true);
    pump();
    button(one, padButton::dpadUp, false);
    EXPECT_TRUE(keyDown(scan::up)) << "the keyboard still holds it";
    sdlInjectKey(scUp, false);
    pump();
    EXPECT_FALSE(keyDown(scan::up));
}

TEST_F(SdlExtras, UnpluggingOrLosingTheFocusLetsGoOfThePadsKeys) {
    const int one = attach();
    if (one < 0) GTEST_SKIP() << "SDL makes no virtual pads here";
    const int two = attach();
    ASSERT_GE(two, 0);
    platformSetMatchRunning(true);
    button(one, padButton::south, true);
    button(two, padButton::dpadUp, true);
    EXPECT_TRUE(onlyDown({scan::p, scan::w}));
    detach(one);
    EXPECT_TRUE(onlyDown({scan::w})) << "player 1's pad went";
    sdlInjectFocusLoss();
    pump();
    EXPECT_TRUE(onlyDown({}));
    // Still held through the focus loss: it counts again once pressed anew.
    button(two, padButton::dpadUp, false);
    // The release before it is needed: SDL reports changes of a button, and one still held cannot
    // be pressed again.
    button(two, padButton::dpadUp, true);
    EXPECT_TRUE(onlyDown({scan::w}));
}

TEST_F(SdlExtras, AControlHeldIntoOrOutOfAMatchGivesNothingUntilPressedAgain) {
    const int one = attach();
    if (one < 0) GTEST_SKIP() << "SDL makes no virtual pads here";
    const int two = attach();
    ASSERT_GE(two, 0);
    platformSetMatchRunning(true);
    button(one, padButton::south, true);  // catching
    button(two, padButton::dpadUp, true);
    EXPECT_TRUE(onlyDown({scan::p, scan::w}));
    // The pause menu: no Enter from the held catch button, no arrow from W.
    platformSetMatchRunning(false);
    // Checked without a pump: platformSetMatchRunning itself lets go of the pads' keys before it
    // returns.
    EXPECT_TRUE(onlyDown({}));
    // Up on the same pad is still held from the match, yet only Down may show.
    button(two, padButton::dpadDown, true);
    EXPECT_TRUE(onlyDown({scan::down}));
    button(two, padButton::dpadDown, false);
    button(one, padButton::south, false);
    button(one, padButton::south, true);
    EXPECT_TRUE(onlyDown({scan::enter}));
    button(one, padButton::south, false);
    // Back in the match.
    platformSetMatchRunning(true);
    // Pad two's Up has been held since the first match and must not turn into W now that the match
    // mapping is back.
    EXPECT_TRUE(onlyDown({}));
    button(two, padButton::dpadUp, false);
    button(two, padButton::dpadUp, true);
    EXPECT_TRUE(onlyDown({scan::w}));
}

}  // namespace

#endif

// The headless backend: virtual time, the key script, shots, presents, pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/png.h"
#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

// Drives the headless backend through the platform calls by moving virtual time with polls, waits
// and paced frames, then looks at what came out. Scripted key commands come back through recordKey
// and a quit through throwOnQuit, both stamped with the virtual time of the call. Pictures are
// checked by the count of presents, the checksum of the last frame shown, or a PNG read back from
// a shot. The screen, the palette, the handlers and the clock are shared by the whole program, so
// the fixture resets the backend before and after a test, and tests that start the platform with
// their own settings put the defaults back.
struct KeyEvent {
    uint8_t byte;
    uint64_t atMs;
};
// Global because the key handler is a plain function with no context to carry; SetUp empties it
// for the next test.
std::vector<KeyEvent> received;
void recordKey(uint8_t byte) { received.push_back({byte, headlessNowMs()}); }

// Thrown rather than recorded, so that a quit leaves platformWait at once and the test can see the
// moment at which it came.
struct QuitCalled {
    uint64_t atMs;
};
void throwOnQuit() { throw QuitCalled{headlessNowMs()}; }

std::filesystem::path tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("brummelikasto_headless_" + name);
}

// Back to what every other test expects: headless, default settings, no script.
void restoreDefaults() {
    // A fresh config names no script and keeps the default frame rate, which undoes what a test
    // passed to platformStart. The reset afterwards puts virtual time back to zero.
    PlatformConfig config;
    config.headless = true;
    std::string error;
    platformStart(config, error);
    headlessReset();
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        received.clear();
        platformSetKeyHandler(recordKey);
        platformSetQuitHandler(throwOnQuit);
        platformAttachDisplay(screenStore, palette);
        // With graphics off nothing is presented, so the present counts and checksums tested below
        // depend on this.
        platformSetGraphics(true);
    }
    void TearDown() override {
        platformSetGraphics(false);
        platformSetKeyHandler(nullptr);
        platformSetQuitHandler(nullptr);
        headlessReset();
    }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only load: the calling
    // test goes on after it.
    static void load(const std::string& script) {
        std::string error;
        ASSERT_TRUE(headlessLoadScript(script, error)) << error;
    }
};

TEST_F(Headless, StartsAtNoonWithVirtualTimeZero) {
    EXPECT_EQ(headlessNowMs(), 0u);
    EXPECT_EQ(platformElapsedMs(), 0u);
    EXPECT_EQ(platformTimeOfDayMs(), 12u * 3600u * 1000u);
}

TEST_F(Headless, PollsAndWaitsMoveVirtualTime) {
    platformPoll();
    EXPECT_EQ(headlessNowMs(), 1u);
    platformWait(250);
    EXPECT_EQ(headlessNowMs(), 251u);
    // A wait of zero must leave the clock alone, unlike a poll, which takes one millisecond.
    platformWait(0);
    EXPECT_EQ(headlessNowMs(), 251u);
    EXPECT_EQ(platformTimeOfDayMs(), 12u * 3600u * 1000u + 251u);
}

TEST_F(Headless, TimeOfDayCanBeSetAndWrapsAtMidnight) {
    // Time has already moved when the time of day is set, which shows that the new value holds
    // from the present moment: 15 ms later the clock is 10 ms to midnight and 5 past it, so it
    // reads 5.
    platformWait(40);
    headlessSetTimeOfDayMs(24u * 3600u * 1000u - 10u);
    EXPECT_EQ(platformTimeOfDayMs(), 24u * 3600u * 1000u - 10u);
    platformWait(15);
    EXPECT_EQ(platformTimeOfDayMs(), 5u);
    headlessReset(3600u * 1000u);
    EXPECT_EQ(platformTimeOfDayMs(), 3600u * 1000u);
    EXPECT_EQ(headlessNowMs(), 0u);
}

TEST_F(Headless, KeyCommandsSendPressAndReleaseBytes) {
    // A release is the press code plus 128, so "up 96" gives 224. A number stands for the scan
    // code itself, from 1 to 127: "1" sends byte 1, the same as ESC. Commands with equal times
    // arrive in the order of the script.
    load("# two players\n"
         "\n"
         "0 down a   # lower case is fine too\n"
         "5 down UP\n"
         "5 up A\n"
         "7 down 96\n"
         "9 up 96\n"
         "10 down ESC\n"
         "10 down ENTER\n"
         "10 down SPACE\n"
         "10 down TAB\n"
         "10 down BACKSPACE\n"
         "10 down DOWN\n"
         "10 down LEFT\n"
         "10 down RIGHT\n"
         "10 down Q\n"
         "10 down M\n"
         "10 down Z\n"
         "10 down 1\n"
         "10 down 127\n");
    platformWait(20);
    std::vector<uint8_t> bytes;
    for (const KeyEvent& e : received) bytes.push_back(e.byte);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{30, 72, 30 + 128, 96, 96 + 128, 1, 28, 57, 15, 14, 80, 75, 77, 16, 50, 44, 1,
                                           127}));
    // Stops the test here if too few bytes came, since the lines below index into the list.
    ASSERT_GE(received.size(), 5u);
    // A command due at 0 runs before the wait takes its first millisecond.
    EXPECT_EQ(received[0].atMs, 0u);
    EXPECT_EQ(received[1].atMs, 5u);
    EXPECT_EQ(received[3].atMs, 7u);
    EXPECT_EQ(received[4].atMs, 9u);
}

TEST_F(Headless, EveryLetterHasItsScanCode) {
    const char* letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    const uint8_t codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                             33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    std::string script;
    // The commands are all due at 1 ms, so the single poll below must deliver all 26, in script
    // order.
    for (int i = 0; letters[i]; ++i) script += "1 down " + std::string(1, letters[i]) + "\n";
    load(script);
    platformPoll();
    ASSERT_EQ(received.size(), 26u);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(received[i].byte, codes[i]) << letters[i];
}

TEST_F(Headless, CommandTakesEffectAtItsMomentWithinAWait) {
    load("250 down SPACE\n300 up SPACE\n");
    // One long wait has to stop at each due time on its way: the handler must read 250 and 300,
    // not the 500 at which the wait ends.
    platformWait(500);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].atMs, 250u);
    EXPECT_EQ(received[1].atMs, 300u);
    EXPECT_EQ(headlessNowMs(), 500u);
}

TEST_F(Headless, ACommandIsNotCarriedOutBeforeItsTime) {
    load("3 down W\n");
    // Two polls bring the clock to 2, one short of the command; the third reaches it.
    platformPoll();
    platformPoll();
    EXPECT_TRUE(received.empty());
    platformPoll();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].atMs, 3u);
}

TEST_F(Headless, MalformedLinesAreRejectedWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"down A\n", "line 1:"},
        {"0 down A\nx10 up A\n", "line 2:"},
        {"-5 down A\n", "line 1:"},
        {"0 down A\n\n# note\n20 up A\n10 down B\n", "line 5:"},
        {"0 press A\n", "line 1:"},
        {"0 down\n", "line 1:"},
        {"0 down AA\n", "line 1:"},
        {"0 down 0\n", "line 1:"},
        {"0 down 128\n", "line 1:"},
        {"0 down F13\n", "line 1:"},
        {"0 down A B\n", "line 1:"},
        {"0 shot\n", "line 1:"},
        {"0 quit now\n", "line 1:"},
        {"5\n", "line 1:"},
        {"1 up A\n2 shot a.png\n3 up\n", "line 3:"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(headlessLoadScript(c.script, error)) << c.script;
        // rfind with position 0 looks only at the start of the text, so the message must begin
        // with the line number.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.script << " gave: " << error;
        EXPECT_GT(error.size(), std::strlen(c.expected) + 2) << "no reason given: " << error;
    }
}

TEST_F(Headless, EqualTimesCommentsAndCarriageReturnsAreAccepted) {
    std::string error;
    EXPECT_TRUE(headlessLoadScript("", error));
    EXPECT_TRUE(headlessLoadScript("# only a comment\n\n   \n", error));
    // Also covers leading and repeated spaces, a comment after a command and a last line without a
    // line break.
    EXPECT_TRUE(headlessLoadScript("0 down A\r\n0 up A\r\n  12   down   ENTER  # held\n12 quit", error)) << error;
}

TEST_F(Headless, QuitCommandRunsTheQuitHandler) {
    load("100 down A\n120 quit\n500 down B\n");
    try {
        platformWait(1000);
        FAIL() << "quit did not reach the handler";
    } catch (const QuitCalled& q) {
        EXPECT_EQ(q.atMs, 120u);
    }
    // The exception left the wait at 120, so the press of B at 500 never came.
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(Headless, QuitWithoutAHandlerEndsWithExitCodeZero) {
    platformSetQuitHandler(nullptr);
    load("2 quit\n");
    // The death test runs the wait in a child process, so the exit there does not end the test
    // program.
    EXPECT_EXIT(platformWait(10), ::testing::ExitedWithCode(0), "");
}

TEST_F(Headless, AStartedScriptEndsTheRunAfterItsLastCommand) {
    std::filesystem::path script = tempPath("end.txt");
    std::ofstream(script) << "10 down A\n40 up A\n";
    PlatformConfig config;
    config.headless = true;
    // A script named in the config ends the run after its last command, here at 40 ms without any
    // quit line. One loaded with headlessLoadScript lets time go on, as the waits in the tests
    // above show.
    config.scriptPath = script.string();
    config.clockStartMs = 23u * 3600u * 1000u;
    std::string error;
    ASSERT_TRUE(platformStart(config, error)) << error;
    EXPECT_EQ(platformTimeOfDayMs(), 23u * 3600u * 1000u);
    try {
        platformWait(100);
        FAIL() << "the end of the script did not end the run";
    } catch (const QuitCalled& q) {
        EXPECT_EQ(q.atMs, 40u);
    }
    EXPECT_EQ(received.size(), 2u);
    std::filesystem::remove(script);
    restoreDefaults();
}

TEST_F(Headless, StartRejectsAMissingOrMalformedScript) {
    PlatformConfig config;
    config.headless = true;
    config.scriptPath = tempPath("does_not_exist.txt").string();
    std::string error;
    EXPECT_FALSE(platformStart(config, error));
    // The message has to name the file, so part of the path is looked for.
    EXPECT_NE(error.find("does_not_exist"), std::string::npos) << error;

    std::filesystem::path bad = tempPath("bad.txt");
    std::ofstream(bad) << "0 down A\n5 jump\n";
    config.scriptPath = bad.string();
    EXPECT_FALSE(platformStart(config, error));
    EXPECT_NE(error.find("line 2:"), std::string::npos) << error;
    std::filesystem::remove(bad);
    headlessReset();
}

#if !BRUMMELIKASTO_HAVE_SDL
// A build without a window: asking for one fails with the way out, and the
// headless backend goes on running.
TEST_F(Headless, WithoutAWindowOnlyHeadlessStarts) {
    PlatformConfig config;
    std::string error;
    EXPECT_FALSE(platformStart(config, error));
    EXPECT_EQ(error, "this build has no window support (SDL2 was missing); use --headless");
    uint64_t before = headlessNowMs();
    platformPoll();
    EXPECT_EQ(headlessNowMs(), before + 1);
    restoreDefaults();
}
#endif

TEST_F(Headless, ShotWritesTheScreenThroughTheScaledPalette) {
    // 320 is not a multiple of 7, so the pattern shifts by 5 from row to row and a row written in
    // the wrong place would show.
    for (std::size_t i = 0; i < pageSize; ++i) screenStore[i] = static_cast<uint8_t>(i % 7);
    std::memset(palette, 0, sizeof palette);
    const uint8_t entries[][3] = {{0, 0, 0}, {63, 63, 63}, {32, 1, 62}, {63, 0, 20}};
    for (int i = 0; i < 4; ++i) std::memcpy(palette + 3 * i, entries[i], 3);
    std::filesystem::path shot = tempPath("shot.png");
    // Clears away a picture left by an earlier run, so that the one read below must come from this
    // shot.
    std::filesystem::remove(shot);
    load("5 shot " + shot.string() + "\n");
    platformWait(10);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels, rgb;
    ASSERT_TRUE(readIndexedPngFile(shot.string(), w, h, pixels, rgb));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    ASSERT_EQ(pixels.size(), pageSize);
    EXPECT_EQ(0, std::memcmp(pixels.data(), screenStore, pageSize));
    ASSERT_EQ(rgb.size(), 768u);
    // Six-bit palette levels become eight-bit ones over the full range: 63 gives 255 and 32 gives
    // 130. Multiplying by 4 alone would give 252 and 128.
    const uint8_t scaled[][3] = {{0, 0, 0}, {255, 255, 255}, {130, 4, 251}, {255, 0, 81}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[3 * i + c], scaled[i][c]) << "entry " << i << " component " << c;
    std::filesystem::remove(shot);
}

TEST_F(Headless, ShotIsTakenAtItsMomentWithinAWait) {
    std::memset(screenStore, 1, pageSize);
    std::filesystem::path shot = tempPath("moment.png");
    load("250 shot " + shot.string() + "\n");
    platformWait(200);
    std::memset(screenStore, 2, pageSize);  // drawn before the shot is due
    // The clock passes 250 during this wait, while the store holds 2. Finding 1 would mean the
    // picture was taken too early, and 3 too late.
    platformWait(300);
    std::memset(screenStore, 3, pageSize);
    int w = 0, h = 0;
    std::vector<uint8_t> pixels, rgb;
    ASSERT_TRUE(readIndexedPngFile(shot.string(), w, h, pixels, rgb));
    EXPECT_EQ(pixels[0], 2);
    std::filesystem::remove(shot);
}

TEST_F(Headless, AShotThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    load("1 shot /nonexistent-folder/x/y.png\n2 down A\n");
    ::testing::internal::CaptureStderr();
    platformWait(5);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "brummelikasto: shot /nonexistent-folder/x/y.png: cannot write the file\n");
    // The key due at 2, after the failed shot, must still arrive.
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(Headless, PollsPresentChangesAtMostSixtyTimesASecond) {
    std::memset(screenStore, 0, pageSize);
    platformPoll();
    EXPECT_EQ(headlessPresentCount(), 1u);  // the first picture
    platformPoll();
    EXPECT_EQ(headlessPresentCount(), 1u);  // nothing changed
    screenStore[100] = 9;
    // The first picture was shown at 1 ms and the clock now stands at 2. This wait ends at 17,
    // only 16 ms after that picture and short of the 16.67 ms period; the next wait goes beyond
    // it.
    platformWait(15);
    EXPECT_EQ(headlessPresentCount(), 1u);  // too soon after the last one
    platformWait(2);
    EXPECT_EQ(headlessPresentCount(), 2u);
    palette[5] = palette[5] == 7 ? 8 : 7;  // a palette change shows as well
    platformWait(100);
    EXPECT_EQ(headlessPresentCount(), 3u);
    platformWait(100);
    EXPECT_EQ(headlessPresentCount(), 3u);
}

TEST_F(Headless, ChecksumFollowsTheShownFrame) {
    std::memset(screenStore, 0, pageSize);
    platformPresent();
    uint64_t first = headlessLastFrameChecksum();
    // The last pixel here and the last palette byte below show that the checksum reaches the end
    // of both.
    screenStore[63999] = 1;
    EXPECT_EQ(headlessLastFrameChecksum(), first);  // not shown yet
    platformPresent();
    uint64_t second = headlessLastFrameChecksum();
    EXPECT_NE(second, first);
    palette[767] ^= 1;
    platformPresent();
    EXPECT_NE(headlessLastFrameChecksum(), second);
    palette[767] ^= 1;
    platformPresent();
    // The same picture gives the same checksum again, however many frames were shown in between.
    EXPECT_EQ(headlessLastFrameChecksum(), second);
    EXPECT_EQ(headlessPresentCount(), 4u);
    platformPresent();  // unchanged: nothing shown
    EXPECT_EQ(headlessPresentCount(), 4u);
}

TEST_F(Headless, PacedFramesFollowFixedBoundariesWithoutDrift) {
    platformPaceFrame();
    platformPaceFrame();
    platformPaceFrame();
    // Three periods of 16.67 ms make exactly 50. Rounding each period to 17 ms would give 51, and
    // the error would grow with the frames.
    EXPECT_EQ(headlessNowMs(), 50u);
    // Starts at 3 for the frames already paced, which makes 3600 in all, or one minute.
    for (int i = 3; i < 60 * 60; ++i) platformPaceFrame();
    EXPECT_EQ(headlessNowMs(), 60u * 1000u);
    // The screen never changes here, yet the count rises with each paced frame, while a poll skips
    // an unchanged picture.
    EXPECT_EQ(headlessPresentCount(), 3600u);  // every paced frame is shown
}

TEST_F(Headless, ALateFrameDoesNotMakeTheNextOnesRush) {
    platformPaceFrame();  // boundary at 16.67 ms
    platformWait(100);    // a long frame
    platformPaceFrame();
    EXPECT_EQ(headlessNowMs(), 133u);  // 116.7 + 16.7
    uint64_t before = headlessNowMs();
    platformPaceFrame();
    // The boundaries missed during the long frame are not made up by returning at once. The bound
    // is 16 because the clock shows whole milliseconds of a 16.67 ms period.
    EXPECT_GE(headlessNowMs() - before, 16u);
}

TEST_F(Headless, AFrameWithinItsPeriodOnlyWaitsForTheBoundary) {
    platformPaceFrame();
    platformWait(10);
    platformPaceFrame();
    // The wait ends at about 26.7 and the second boundary is at 33.3. Counting a whole period from
    // the end of the wait would give 43.
    EXPECT_EQ(headlessNowMs(), 33u);
}

TEST_F(Headless, UnpacedFramesOnlyPoll) {
    std::filesystem::path script = tempPath("unpaced.txt");
    // The quit lies far ahead, so the script cannot end the run during the two frames.
    std::ofstream(script) << "100000 quit\n";
    PlatformConfig config;
    config.headless = true;
    // A rate of 0 turns pacing off, and each frame then takes the one millisecond of a poll.
    config.fps = 0;
    config.scriptPath = script.string();
    std::string error;
    ASSERT_TRUE(platformStart(config, error)) << error;
    platformPaceFrame();
    platformPaceFrame();
    EXPECT_EQ(headlessNowMs(), 2u);
    std::filesystem::remove(script);
    restoreDefaults();
}

TEST_F(Headless, TheTextConsoleShowsNothing) {
    platformSetGraphics(false);
    std::memset(screenStore, 5, pageSize);
    platformWait(100);
    platformPaceFrame();
    EXPECT_EQ(headlessPresentCount(), 0u);
    platformSetGraphics(true);
    // The picture drawn while graphics were off appears at the first poll after they are turned
    // on.
    platformPoll();
    EXPECT_EQ(headlessPresentCount(), 1u);
}

TEST_F(Headless, SameInputsGiveTheSameRun) {
    auto run = [] {
        // Each run starts from zero time and a zero present count; without this the second run
        // would count on from the first.
        headlessReset();
        std::string error;
        headlessLoadScript("3 down A\n40 up A\n", error);
        // Thirty frames last 500 ms, so both key commands fall within the run.
        for (int frame = 0; frame < 30; ++frame) {
            std::memset(screenStore, frame, pageSize);
            platformPaceFrame();
        }
        return std::make_pair(headlessPresentCount(), headlessLastFrameChecksum());
    };
    auto first = run();
    auto second = run();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.first, 30u);
}

}  // namespace

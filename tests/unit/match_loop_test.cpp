// Whole matches on the headless platform: the pause menu, leaving the match
// and the end by time-out.
#include <gtest/gtest.h>

#include <string>

#include "assets/data_files.h"
#include "display/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "match/match_loop.h"
#include "match/match_state.h"
#include "match/tables.h"
#include "platform/headless.h"

namespace {

class MatchLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing backdrop would stop the whole test program.
        if (!findDataFile(arenaTopBackdrop(1)) || !findDataFile(arenaBottomBackdrop(1)))
            GTEST_SKIP() << "the arena backdrops are not built";
        headlessReset();
        installKeyboard();
        resetMatchStateForProgramStart();
        chosenArena = 1;
        chosenPaddle[1] = 1;
        chosenPaddle[2] = 1;
    }
    void TearDown() override {
        headlessReset();
        for (auto& k : keyState) k.store(0);
    }
    void script(const char* text) {
        std::string error;
        ASSERT_TRUE(headlessLoadScript(text, error)) << error;
    }
    static bool allBlack() {
        for (uint8_t c : palette)
            if (c != 0) return false;
        for (uint8_t p : screenStore)
            if (p != 0) return false;
        return true;
    }
};

TEST_F(MatchLoopTest, PauseMenuLeavesTheMatch) {
    // Esc, then the second item: Down at 700 (one step), Enter at 900.
    script("500 down ESC\n520 up ESC\n700 down DOWN\n750 up DOWN\n900 down ENTER\n");
    EXPECT_EQ(runMatch(), MatchOutcome::Quit);
    // The menu's 500 ms after Enter, then the fade.
    EXPECT_GE(headlessNowMs(), 1400u);
    EXPECT_LT(headlessNowMs(), 2000u);
    EXPECT_TRUE(allBlack());
    // Frames ran only within the first second of the time of day (the menu
    // runs no frames), so the clock never moved.
    EXPECT_EQ(match.minutes, 5);
    EXPECT_EQ(match.seconds, 0);
}

TEST_F(MatchLoopTest, HeldEscOpensThePauseMenuAgain) {
    // The first menu is confirmed on item 1 while Esc is still held; the menu
    // opens again after the next frame and is left with item 2 while Esc is up.
    script("100 down ESC\n200 down ENTER\n250 up ENTER\n900 up ESC\n1000 down DOWN\n1050 up DOWN\n"
           "1200 down ENTER\n");
    EXPECT_EQ(runMatch(), MatchOutcome::Quit);
    EXPECT_GE(headlessNowMs(), 1700u);
    EXPECT_LT(headlessNowMs(), 2200u);
}

TEST_F(MatchLoopTest, MatchEndsWhenTheClockRunsOut) {
    headlessSetTimeOfDayMs(12u * 3600u * 1000u + 500u);
    EXPECT_EQ(runMatch(), MatchOutcome::TimeUp);
    EXPECT_EQ(match.minutes, -1);
    // Five minutes of the time of day, the first second counted at once.
    EXPECT_GE(headlessNowMs(), 299u * 1000u);
    EXPECT_LT(headlessNowMs(), 301u * 1000u);
    EXPECT_TRUE(allBlack());
}

}  // namespace

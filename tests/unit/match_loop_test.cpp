// Whole matches on the headless platform: the pause menu, leaving the match
// and the end by time-out; and the live inputs of a match, from the players'
// keys and the time of day.
#include <gtest/gtest.h>

#include <string>

#include "assets/data_files.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "match/match_input.h"
#include "match/match_loop.h"
#include "rules/match_state.h"
#include "rules/tables.h"
#include "platform/headless.h"

namespace {

constexpr uint32_t noonMs = 12u * 3600u * 1000u;

// --- The live inputs --------------------------------------------------------

class LiveInput : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        releaseAll();
    }
    void TearDown() override {
        releaseAll();
        headlessReset();
    }
    static void releaseAll() {
        for (auto& k : keyState) k.store(0);
    }
};

struct LiveKeyCase {
    int player;
    uint8_t key;
    uint8_t action;
};

TEST_F(LiveInput, EachKeyPlaysItsPlayersAction) {
    const LiveKeyCase cases[] = {
        {1, scan::up, action::up},   {1, scan::down, action::down}, {1, scan::left, action::left},
        {1, scan::right, action::right}, {1, scan::p, action::grab},
        {2, scan::w, action::up},    {2, scan::s, action::down},    {2, scan::a, action::left},
        {2, scan::d, action::right}, {2, scan::tab, action::grab},
    };
    for (const LiveKeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << int{c.key});
        handleKeyboardByte(c.key);
        EXPECT_EQ(liveActions(c.player), c.action);
        EXPECT_EQ(liveActions(3 - c.player), 0);
        handleKeyboardByte(static_cast<uint8_t>(c.key | 0x80));
        EXPECT_EQ(liveActions(c.player), 0);
    }
    // All ten at once; the keys of the menus play nothing.
    for (const LiveKeyCase& c : cases) handleKeyboardByte(c.key);
    EXPECT_EQ(liveActions(1), 31);
    EXPECT_EQ(liveActions(2), 31);
    releaseAll();
    for (uint8_t key : {scan::esc, scan::enter, scan::space, scan::backspace}) handleKeyboardByte(key);
    EXPECT_EQ(liveActions(1), 0);
    EXPECT_EQ(liveActions(2), 0);
}

TEST_F(LiveInput, TheClockSecondAndTheKickOffSeedFollowTheTimeOfDay) {
    struct Case {
        uint32_t timeOfDayMs;
        int second;
    };
    const Case cases[] = {
        {noonMs, 0},
        {noonMs + 999, 0},           // still the same second
        {noonMs + 1000, 1},          // the next one
        {noonMs + 10000, 10},
        {noonMs + 59999, 59},
        {noonMs + 60000, 0},         // the minute of the day rolls over
        {24u * 3600u * 1000u - 1, 59},  // the last moment of the day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeOfDayMs);
        headlessSetTimeOfDayMs(c.timeOfDayMs);
        EXPECT_EQ(liveSecond(), c.second);
        EXPECT_EQ(liveKickOffSeed(), c.timeOfDayMs);
    }
}

// --- Whole matches ----------------------------------------------------------

class MatchLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing backdrop would stop the whole test program.
        if (!findDataFile(arenaTopBackdrop(1)) || !findDataFile(arenaBottomBackdrop(1)))
            GTEST_SKIP() << "the arena backdrops are not built";
        headlessReset();
        installKeyboard();
        resetMatchLoop();
        chosenArena = 1;
        chosenPaddle[1] = 1;
        chosenPaddle[2] = 1;
    }
    void TearDown() override {
        resetMatchLoop();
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
    EXPECT_EQ(matchWorld.state.minutes, 5);
    EXPECT_EQ(matchWorld.state.seconds, 0);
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

TEST_F(MatchLoopTest, TheLiveKeysAndTheTimeOfDayPlayTheMatch) {
    // Player 1 runs down the pitch and player 2 up it, then Esc and the
    // menu's second item.
    script("100 down DOWN\n100 down W\n400 up DOWN\n400 up W\n500 down ESC\n520 up ESC\n700 down DOWN\n"
           "750 up DOWN\n900 down ENTER\n");
    EXPECT_EQ(runMatch(), MatchOutcome::Quit);
    const MatchState& m = matchWorld.state;
    EXPECT_GT(m.paddle[1].y, 39 + 20);
    EXPECT_LT(m.paddle[2].y, 352 - 20);
    EXPECT_EQ(m.paddle[1].x, 145);
    EXPECT_EQ(m.paddle[2].x, 145);
    // Every kick-off was seeded from the time of day during the match.
    EXPECT_GE(matchWorld.random.lastSeed, noonMs);
    EXPECT_LE(matchWorld.random.lastSeed, noonMs + headlessNowMs());
}

TEST_F(MatchLoopTest, MatchEndsWhenTheClockRunsOut) {
    headlessSetTimeOfDayMs(noonMs + 500u);
    EXPECT_EQ(runMatch(), MatchOutcome::TimeUp);
    EXPECT_EQ(matchWorld.state.minutes, -1);
    // Five minutes of the time of day, the first second counted at once.
    EXPECT_GE(headlessNowMs(), 299u * 1000u);
    EXPECT_LT(headlessNowMs(), 301u * 1000u);
    EXPECT_TRUE(allBlack());
}

}  // namespace

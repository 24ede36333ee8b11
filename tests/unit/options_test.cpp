// The options menus and name entry, run in-process over key scripts: the
// toggles, the shared menu selection and the rules of editing a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assets/data_files.h"
#include "assets/font.h"
#include "common/cp437.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "frontend/screens.h"
#include "platform/headless.h"
#include "script_end.h"

namespace {

// Builds a key script from taps and holds, in any order.
struct Keys {
    std::vector<std::pair<int, std::string>> commands;
    Keys& hold(int from, int to, const char* key) {
        commands.emplace_back(from, std::string("down ") + key);
        commands.emplace_back(to, std::string("up ") + key);
        return *this;
    }
    Keys& tap(int ms, const char* key) { return hold(ms, ms + 50, key); }
    std::string text() const {
        auto sorted = commands;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        for (const auto& [ms, command] : sorted) out += std::to_string(ms) + " " + command + "\n";
        return out;
    }
};

void prepare(uint8_t selection) {
    setDataFolders({TEST_DATA_DIR});
    loadFont();
    resetSharedState();
    headlessReset();
    installKeyboard();
    menuSelection = selection;
}

void runOptionsWith(const Keys& keys) {
    std::string error;
    ASSERT_TRUE(headlessLoadScript(keys.text() + "999999 up A\n", error)) << error;
    runUntilScriptEnd("the options menu", [] { runOptionsMenu(); });
    headlessReset();
    installKeyboard();
}

}  // namespace

TEST(OptionsMenu, EveryToggleAndTheSharedSelection) {
    prepare(1);
    Keys keys;
    keys.tap(200, "ENTER")                      // "VARJOT" off
        .tap(1000, "DOWN").tap(1300, "ENTER")   // "MAALIPOTKU" off
        .tap(2100, "DOWN").tap(2400, "ENTER")   // "SPRITET..."
        .tap(3200, "ENTER")                     // opens on item 3: "MAILAT" off
        .tap(4000, "UP").tap(4300, "ENTER")     // "TUOMARI" off
        .tap(5100, "UP").tap(5400, "ENTER")     // "KELLO" off
        .tap(6200, "UP")                        // nothing above the first item
        .tap(6500, "DOWN").tap(6800, "DOWN").tap(7100, "DOWN").tap(7400, "ENTER")  // "POIS"
        .tap(8200, "ENTER")                     // back on item 4: "NIMET..."
        .tap(9300, "ENTER").tap(9900, "ENTER")  // both names accepted unchanged
        .tap(10200, "DOWN").tap(10500, "ENTER"); // "POIS"
    runOptionsWith(keys);
    EXPECT_EQ(options.showShadows, 0);
    EXPECT_EQ(options.goalKick, 0);
    EXPECT_EQ(options.showClock, 0);
    EXPECT_EQ(options.showReferee, 0);
    EXPECT_EQ(options.showPaddles, 0);
    EXPECT_EQ(playerName[1], "PELAAJA1");
    EXPECT_EQ(playerName[2], "PELAAJA2");
    EXPECT_EQ(menuSelection, 5);
}

TEST(OptionsMenu, ChoosingAnOptionTwiceGivesItsFirstValueBack) {
    prepare(2);
    Keys keys;
    keys.tap(200, "ENTER").tap(1000, "ENTER").tap(1800, "DOWN").tap(2000, "DOWN").tap(2200, "DOWN").tap(2500, "ENTER");
    runOptionsWith(keys);
    EXPECT_EQ(options.goalKick, 1);
    EXPECT_EQ(options.showShadows, 1);
}

TEST(NameEntry, BackspaceTheEightLetterLimitAndTableOrder) {
    prepare(4);
    Keys keys;
    keys.tap(200, "ENTER")           // "NIMET..."; the menu waits 500 ms, then name entry 500 ms
        .tap(1300, "BACKSPACE")      // PELAAJA
        .tap(1600, "X")              // PELAAJAX
        .tap(1900, "Y")              // a ninth letter is cut off
        .tap(2200, "ENTER")          // player 1 accepted
        .hold(2800, 5200, "BACKSPACE")  // about ten strokes: empty, and more on the empty text
        .hold(5400, 5450, "D")
        .hold(5400, 5450, "A")       // A and D down together: A is tested first
        .tap(5700, "ENTER")          // player 2 accepted; back on "NIMET..."
        .tap(5900, "DOWN").tap(6200, "ENTER");
    runOptionsWith(keys);
    EXPECT_EQ(playerName[1], "PELAAJAX");
    EXPECT_EQ(playerName[2], "AD");
}

TEST(NameEntry, AnEmptyNameAndAHeldLetterRepeatingFourTimesASecond) {
    prepare(4);
    Keys keys;
    keys.tap(200, "ENTER")
        .hold(1300, 3400, "BACKSPACE")  // PELAAJA1 emptied: at 1300, 1700, then every 250 ms
        .tap(3600, "ENTER")             // player 1: empty name
        .hold(4300, 6300, "BACKSPACE")  // PELAAJA2 emptied
        .hold(6500, 7490, "Q")          // strokes at 6500, 6900, 7150, 7400
        .tap(7800, "ENTER")
        .tap(8100, "DOWN").tap(8400, "ENTER");
    runOptionsWith(keys);
    EXPECT_EQ(playerName[1], "");
    EXPECT_EQ(playerName[2], "QQQQ");
}

TEST(NameEntry, EveryPressCountsHoweverQuickAndEscLeavesWithTheNameAsItWas) {
    struct Case {
        const char* what;
        Keys keys;
        std::string first, second;
    };
    auto typed = [](Keys keys, int from, int every, int held, const char* letters) {
        for (const char* c = letters; *c; ++c, from += every) {
            const char key[2] = {*c, 0};
            keys.hold(from, from + held, key);
        }
        return keys;
    };
    Keys start;
    start.tap(200, "ENTER");  // "NIMET..."
    const Case cases[] = {
        // Emptied, then letters 150 ms apart, each held 120 ms: every one
        // counts once.
        {"typed quickly",
         typed(Keys(start).hold(800, 2800, "BACKSPACE"), 2900, 150, 120, "KONETU").tap(4000, "ENTER").tap(4500, "ENTER"),
         "KONETU", "PELAAJA2"},
        // Overlapping presses, each down before the last is let go.
        {"rolled over", typed(Keys(start).hold(800, 2800, "BACKSPACE"), 2900, 60, 100, "TESTI").tap(3800, "ENTER")
                            .tap(4300, "ENTER"),
         "TESTI", "PELAAJA2"},
        // A Backspace and then letters at once.
        {"after a Backspace", typed(Keys(start).tap(800, "BACKSPACE"), 900, 100, 30, "XY").tap(1500, "ENTER")
                                  .tap(2000, "ENTER"),
         "PELAAJAX", "PELAAJA2"},
        // Esc while editing the first name: both as they were.
        {"Esc on the first", Keys(start).tap(800, "BACKSPACE").tap(1000, "Q").tap(1300, "ESC"), "PELAAJA1", "PELAAJA2"},
        // Esc on the second: the first stays accepted, the second as it was.
        {"Esc on the second",
         Keys(start).tap(800, "Q").tap(1000, "ENTER").tap(1300, "BACKSPACE").tap(1500, "ESC"), "PELAAJA1", "PELAAJA2"},
        // An Enter held on from the first name accepts nothing more.
        {"Enter held", Keys(start).tap(800, "BACKSPACE").hold(1000, 2000, "ENTER").tap(2100, "BACKSPACE").tap(2200, "Z")
                           .tap(2400, "ENTER"),
         "PELAAJA", "PELAAJAZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(4);
        // Then out of the options menu: Esc goes back from it.
        Keys keys = c.keys;
        keys.tap(9000, "ESC");
        runOptionsWith(keys);
        EXPECT_EQ(playerName[1], c.first);
        EXPECT_EQ(playerName[2], c.second);
    }
}

TEST(ExtrasScreen, TheBarStandsWhereItWasBackFromTheKeysScreen) {
    prepare(1);
    Keys keys;
    keys.tap(300, "DOWN").tap(600, "DOWN")  // "NÄPPÄIMET 1"
        .tap(900, "ENTER")                   // the keys screen
        .tap(2000, "ESC")                    // back: the bar on "NÄPPÄIMET 1" again
        .tap(3500, "ENTER")                  // the keys screen once more, not "PELAAJA 1"
        .tap(4500, "ESC")
        .tap(6000, "ESC");                   // out of the extras screen
    std::string error;
    ASSERT_TRUE(headlessLoadScript(keys.text() + "999999 up A\n", error)) << error;
    runUntilScriptEnd("the extras screen", [] { runExtrasScreen(); });
    headlessReset();
    installKeyboard();
    EXPECT_EQ(playerController[1], Controller::Person);
    EXPECT_EQ(playerController[2], Controller::Person);
}

TEST(KeysScreen, KeysHeldToTryThemDoNotMoveTheBar) {
    prepare(1);
    const PlayerKeys before = playerKeys[1];
    Keys keys;
    keys.hold(300, 1200, "DOWN").hold(400, 1100, "LEFT")  // tried together, Down first
        .hold(1500, 1700, "RIGHT").hold(1550, 1650, "DOWN")  // and Down while Right is held
        .tap(2000, "ENTER")                                 // the bar still on "YLÖS"
        .tap(3000, "X")                                     // up is X now
        .tap(4000, "ESC");
    std::string error;
    ASSERT_TRUE(headlessLoadScript(keys.text() + "999999 up A\n", error)) << error;
    runUntilScriptEnd("the keys screen", [] { runKeysScreen(1); });
    headlessReset();
    installKeyboard();
    EXPECT_EQ(playerKeys[1].up, scanCodeNamed("X"));
    EXPECT_EQ(playerKeys[1].down, before.down);
    playerKeys[1] = before;
}

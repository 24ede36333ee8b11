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
    runOptionsMenu();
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

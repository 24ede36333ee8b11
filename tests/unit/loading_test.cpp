// The front end's loads of data files and its stops on a missing one: the
// message and the file's name on standard error, exit code 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "display/stores.h"
#include "frontend/loading.h"
#include "frontend/screens.h"
#include "platform/headless.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ::testing::ExitedWithCode;

// What a stop writes to standard error, as a pattern: the message, then the
// file's name on a line of its own ("ö" is two bytes in UTF-8).
std::string stopText(std::string name) {
    std::string pattern = "Tiedostoa ei l..ydy\\.\n";
    for (char c : name) {
        if (c == '.') pattern += '\\';
        pattern += c;
    }
    return pattern + "\n";
}

// A file that fails the picture format checks: loading it draws nothing and
// does not stop.
const Bytes notAPicture(1000, 0);

class LoadingDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        resetSharedState();
    }
    void TearDown() override {
        resetSharedState();
        headlessReset();
    }
    TempFolder folder;
    SearchedDataFolders searched{{folder.path()}};
};

TEST_F(LoadingDeathTest, AMissingPictureStopsWithItsName) {
    EXPECT_EXIT(loadPictureOrStop("ohjeet.pcx", Page::Screen), ExitedWithCode(1), stopText("ohjeet.pcx"));
    EXPECT_EXIT(loadPictureOrStop("", Page::Screen), ExitedWithCode(1), stopText(""));
    EXPECT_EXIT(stopOnMissingFile("btausta1.pcx"), ExitedWithCode(1), stopText("btausta1.pcx"));
}

TEST_F(LoadingDeathTest, AnUnreportedFailureStopsAtTheNextPictureEvenWhenItIsThere) {
    folder.write("logo.pcx", notAPicture);
    noteFailedFile("TUOMARI3.BOO");
    EXPECT_EXIT(loadPictureOrStop("logo.pcx", Page::Screen), ExitedWithCode(1), stopText("TUOMARI3.BOO"));
}

TEST_F(LoadingDeathTest, AFailedPaddleSpriteStopsAtTheNextPictureWithTheFirstName) {
    folder.write("logo.pcx", notAPicture);
    folder.write("LAUTA7.BOO", Bytes(2 + 30 * 8, 1));
    loadPaddleSpriteOrStopLater(2, 7);
    ASSERT_EQ(unreportedFailedFile, "");
    loadPictureOrStop("logo.pcx", Page::Screen);
    // Missing: the shop goes on until the next picture.
    loadPaddleSpriteOrStopLater(1, 16);
    loadPaddleSpriteOrStopLater(1, 15);
    loadPaddleSpriteOrStopLater(1, 7);
    EXPECT_EXIT(loadPictureOrStop("logo.pcx", Page::Screen), ExitedWithCode(1), stopText("LAUTA16.BOO"));
}

// The start-up over the game's data files with some of them taken away.
struct StartUpCase {
    std::set<std::string> missing;
    const char* named;
};

TEST_F(LoadingDeathTest, StartUpStopsWithTheFirstFileThatFailed) {
    const StartUpCase cases[] = {
        {{"TUOMARI3.BOO"}, "TUOMARI3.BOO"},
        // The order of the load, not of the names.
        {{"PALLO6.BOO", "KELLO1.BOO", "LAUTA12.BOO"}, "KELLO1.BOO"},
        // The font comes before the sprites.
        {{"KELLO1.BOO", "FONTIT.JEE"}, "FONTIT.JEE"},
    };
    for (const StartUpCase& c : cases) {
        TempFolder data;
        for (const fs::directory_entry& entry : fs::directory_iterator(TEST_DATA_DIR))
            if (entry.is_regular_file() && !c.missing.count(entry.path().filename().string()))
                fs::copy_file(entry.path(), data.path() / entry.path().filename());
        SearchedDataFolders searchedHere({data.path()});
        EXPECT_EXIT(startUp(), ExitedWithCode(1), stopText(c.named)) << c.named;
    }
}

}  // namespace

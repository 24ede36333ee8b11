// The front end's loads of data files and its stops on a missing one: the
// message and the file's name on standard error, exit code 1.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "display/stores.h"
#include "assets/loading.h"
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

// Text as a pattern that matches only itself.
std::string literally(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '/' && c != '_' && c != ':') pattern += '\\';
        pattern += c;
    }
    return pattern;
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

// After the game's message and the name, one English line: the file's full
// path and why it failed.
TEST_F(LoadingDeathTest, TheStopSaysWhereTheFileIsAndWhatIsWrongWithIt) {
    folder.write("logo.pcx", notAPicture);
    const std::string at = fs::absolute(folder.path()).lexically_normal().string() + "/";
    struct Case {
        const char* what;
        int paddle;
        std::size_t size;  // of LAUTA<paddle>.BOO; 0: no such file
        std::string says;
    };
    const Case cases[] = {
        {"missing", 3, 0, at + "LAUTA3.BOO: not found (folders searched: " + at.substr(0, at.size() - 1) + ")"},
        {"one byte short", 4, 2 + 30 * 8 - 1, at + "LAUTA4.BOO: too short: 241 bytes of the 242 a 30 x 8 sprite needs"},
        {"only the header", 5, 2, at + "LAUTA5.BOO: too short: 2 bytes of the 242 a 30 x 8 sprite needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "LAUTA" + std::to_string(c.paddle) + ".BOO";
        if (c.size > 0) folder.write(name, Bytes(c.size, 7));
        EXPECT_EXIT(
            {
                loadPaddleSpriteOrStopLater(1, c.paddle);
                loadPictureOrStop("logo.pcx", Page::Screen);
            },
            ExitedWithCode(1), stopText(name) + literally(c.says) + "\n");
    }
    // As root every file opens; elsewhere a file without read permission.
    folder.write("ohjeet.pcx", notAPicture);
    fs::permissions(folder.path() / "ohjeet.pcx", fs::perms::none);
    if (access((folder.path() / "ohjeet.pcx").c_str(), R_OK) != 0) {
        EXPECT_EXIT(loadPictureOrStop("ohjeet.pcx", Page::Screen), ExitedWithCode(1),
                    stopText("ohjeet.pcx") + literally(at + "ohjeet.pcx: Permission denied") + "\n");
    }
}

TEST_F(LoadingDeathTest, APictureThatFailsItsChecksIsNamedOnTheConsoleAndPassedOver) {
    folder.write("logo.pcx", notAPicture);
    const std::string at = fs::absolute(folder.path()).lexically_normal().string() + "/";
    ::testing::internal::CaptureStderr();
    loadPictureOrStop("logo.pcx", Page::Screen);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              at + "logo.pcx: picture not drawn: not a run-length PCX picture of version 5\n");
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

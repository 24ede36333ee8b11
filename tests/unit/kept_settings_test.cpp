// The settings kept between runs, between the file and the game: what the
// command line says wins for its run over the file, and each change the
// player makes in the game is written into the file, that setting alone.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "common/extras.h"
#include "common/shared_state.h"
#include "frontend/cli.h"
#include "frontend/kept_settings.h"
#include "settings/settings.h"
#include "temp_folder.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The settings in the file, read as the game reads them.
Settings fileSettings(const std::string& path) {
    Settings s = defaultSettings();
    std::vector<SettingsProblem> problems;
    EXPECT_TRUE(parseSettings(readText(path), s, problems));
    EXPECT_TRUE(problems.empty()) << problems.front().reason;
    return s;
}

CommandLine opened(std::vector<std::string> args) {
    CommandLine cl;
    std::string error;
    EXPECT_TRUE(parseCommandLine(args, cl, error)) << error;
    openKeptSettings(cl);
    return cl;
}

TEST(KeptSettingsFile, TheCommandLineWinsOverTheFileForItsRun) {
    const TempFolder temp;
    const std::string file = (temp.path() / "settings.toml").string();
    writeText(file, "[window]\nscale = 3\nfullscreen = false\nfps = 30\n[players]\nplayer2 = \"kone:vaikea\"\n"
                    "[gamepads]\nfirst_plays = 2\n");
    const CommandLine fromFile = opened({"--config", file});
    EXPECT_EQ(fromFile.platform.scale, 3);
    EXPECT_FALSE(fromFile.platform.fullscreen);
    EXPECT_EQ(fromFile.platform.fps, 30);
    EXPECT_EQ(fromFile.controller[2], Controller::Hard);
    EXPECT_EQ(fromFile.platform.firstPadPlayer, 2);

    const CommandLine given = opened(
        {"--config", file, "--scale", "2", "--fullscreen", "--fps", "60", "--player2", "ihminen"});
    EXPECT_EQ(given.platform.scale, 2);
    EXPECT_TRUE(given.platform.fullscreen);
    EXPECT_EQ(given.platform.fps, 60);
    EXPECT_EQ(given.controller[2], Controller::Person);
    // A change in the game writes the file with the file's own values.
    keepArrows();
    const Settings kept = fileSettings(file);
    EXPECT_EQ(kept.scale, 3);
    EXPECT_FALSE(kept.fullscreen);
    EXPECT_EQ(kept.fps, 30);
    EXPECT_EQ(kept.controller[2], Controller::Hard);
    opened({"--defaults"});  // no file kept for the tests after this one
}

// Each way the game keeps a change: the file then holds the new value, and
// every other setting as it was.
TEST(KeptSettingsFile, EachChangeInTheGameIsWrittenAndOnlyIt) {
    struct Case {
        const char* what;
        std::function<void()> change;  // as the screen that makes it does
        std::function<void(Settings&)> expected;
    };
    const Case cases[] = {
        {"an option", [] { options.goalKick = 0; keepOptionsAndNames(); },
         [](Settings& s) { s.options.goalKick = 0; }},
        {"a name", [] { playerName[2] = "OLLI"; keepOptionsAndNames(); }, [](Settings& s) { s.name[2] = "OLLI"; }},
        {"who plays", [] { playerController[1] = Controller::Easy; keepController(1); },
         [](Settings& s) { s.controller[1] = Controller::Easy; }},
        {"a key", [] { playerKeys[2].grab = 57; keepKeys(); }, [](Settings& s) { s.keys[2].grab = 57; }},
        {"the volume", [] { soundVolume = 1; keepSoundVolume(1); }, [](Settings& s) { s.soundVolume = 1; }},
        {"the volume off", [] { soundVolume = 0; keepSoundVolume(0); }, [](Settings& s) { s.soundVolume = 0; }},
        {"the arrows", [] { extras.arrows = true; keepArrows(); }, [](Settings& s) { s.arrows = true; }},
        {"full screen", [] { keepFullscreen(true); }, [](Settings& s) { s.fullscreen = true; }},
        {"the address joined", [] { keepJoinAddress("127.0.0.1:37001"); },
         [](Settings& s) { s.joinAddress = "127.0.0.1:37001"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder temp;
        const std::string file = (temp.path() / "settings.toml").string();
        writeText(file, formatSettings(defaultSettings()));
        resetSharedState();
        playerKeys[1] = originalKeys(1);
        playerKeys[2] = originalKeys(2);
        playerController[1] = playerController[2] = Controller::Person;
        extras.arrows = false;
        soundVolume = soundMaxVolume;
        opened({"--config", file});
        applyKeptSettings();
        c.change();
        Settings expected = defaultSettings();
        c.expected(expected);
        EXPECT_EQ(readText(file), formatSettings(expected));
    }
    resetSharedState();
    playerKeys[2] = originalKeys(2);
    playerController[1] = Controller::Person;
    soundVolume = soundMaxVolume;
    extras.arrows = false;
    opened({"--defaults"});
}

}  // namespace

// The command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/cli.h"

namespace {

// Runs the argument parser on lists of strings and checks the settings it fills in, the errors it
// reports and the usage text. A successful parse returns true with the settings in the
// CommandLine; a failed one returns false with a reason in the error string. Each call starts
// again from the defaults, so one CommandLine can be reused without earlier options leaking
// through. The defaults test fixes the values the later tests fall back on.
TEST(CommandLine, DefaultsWithoutArguments) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parseCommandLine({}, cl, error)) << error;
    EXPECT_FALSE(cl.platform.headless);
    // Zero is the value when no scale was given; it cannot be asked for, since "--scale 0" is
    // rejected below.
    EXPECT_EQ(cl.platform.scale, 0);
    EXPECT_FALSE(cl.platform.fullscreen);
    EXPECT_EQ(cl.platform.fps, 60);
    EXPECT_TRUE(cl.platform.scriptPath.empty());
    // The clock is held in milliseconds since midnight, so the default is noon: 12 * 3600 * 1000 =
    // 43,200,000.
    EXPECT_EQ(cl.platform.clockStartMs, 12u * 3600u * 1000u);
    EXPECT_TRUE(cl.dataFolder.empty());
    EXPECT_TRUE(cl.platform.sound);
    EXPECT_FALSE(cl.help);
    EXPECT_FALSE(cl.version);
}

TEST(CommandLine, OptionsAreRead) {
    CommandLine cl;
    std::string error;
    // Here values follow as separate arguments; the next parse uses the "--name=value" form, and
    // both must be accepted.
    ASSERT_TRUE(parseCommandLine({"--headless", "--script", "keys.txt", "--clock", "23:59:58", "--fps", "0",
                                  "--data", "/tmp/art"},
                                 cl, error))
        << error;
    EXPECT_TRUE(cl.platform.headless);
    EXPECT_EQ(cl.platform.scriptPath, "keys.txt");
    // 23:59:58 is 82,800 + 3,540 + 58 = 86,398 seconds, stored as 86,398,000 ms.
    EXPECT_EQ(cl.platform.clockStartMs, (23u * 3600u + 59u * 60u + 58u) * 1000u);
    EXPECT_EQ(cl.platform.fps, 0);
    EXPECT_EQ(cl.dataFolder, "/tmp/art");

    ASSERT_TRUE(parseCommandLine({"--scale=4", "--fullscreen", "--fps=1000", "--clock=00:00:00"}, cl, error)) << error;
    EXPECT_EQ(cl.platform.scale, 4);
    EXPECT_TRUE(cl.platform.fullscreen);
    EXPECT_EQ(cl.platform.fps, 1000);
    EXPECT_EQ(cl.platform.clockStartMs, 0u);
    // The first parse set headless in this same object, so this fails if the parser only adds to
    // what is already there.
    EXPECT_FALSE(cl.platform.headless);

    // Who plays: a person by default, the computer at a level in any case.
    EXPECT_EQ(cl.controller[1], Controller::Person);
    EXPECT_EQ(cl.controller[2], Controller::Person);
    const std::pair<const char*, Controller> players[] = {{"ihminen", Controller::Person},
                                                          {"kone:helppo", Controller::Easy},
                                                          {"KONE:NORMAALI", Controller::Normal},
                                                          {"kone:vaikea", Controller::Hard},
                                                          {"Kone:Sopiva", Controller::Suitable}};
    for (const auto& [text, controller] : players) {
        // The two players use different argument forms in one call, and player 1 stays fixed while
        // player 2 varies, so a value stored under the wrong player shows up.
        ASSERT_TRUE(parseCommandLine({"--player2", text, "--player1=kone:helppo"}, cl, error)) << error;
        EXPECT_EQ(cl.controller[2], controller) << text;
        EXPECT_EQ(cl.controller[1], Controller::Easy);
    }

    ASSERT_TRUE(parseCommandLine({"--arrows"}, cl, error)) << error;
    EXPECT_TRUE(cl.arrows);
    ASSERT_TRUE(parseCommandLine({}, cl, error)) << error;
    EXPECT_FALSE(cl.arrows) << "off unless asked for";

    // The documented bounds of --scale are accepted.
    for (const char* scale : {"1", "16"}) {
        // Both ends of the range are inclusive; 0 and 17, just outside it, are among the rejected
        // cases.
        ASSERT_TRUE(parseCommandLine({"--scale", scale}, cl, error)) << scale << ": " << error;
        EXPECT_EQ(cl.platform.scale, std::stoi(scale));
    }

    // Sound: off for one run; the headless mix and the event log.
    ASSERT_TRUE(parseCommandLine({"--no-sound"}, cl, error)) << error;
    EXPECT_FALSE(cl.platform.sound);
    ASSERT_TRUE(parseCommandLine({"--headless", "--sound-out", "a.wav", "--event-log=e.txt"}, cl, error)) << error;
    // Sound is on again although the previous parse turned it off, and asking for a sound file
    // does not change the flag.
    EXPECT_TRUE(cl.platform.sound);
    EXPECT_EQ(cl.platform.soundOutPath, "a.wav");
    EXPECT_EQ(cl.platform.eventLogPath, "e.txt");
    // The window keeps an event log too.
    ASSERT_TRUE(parseCommandLine({"--event-log", "w.txt"}, cl, error)) << error;
    EXPECT_EQ(cl.platform.eventLogPath, "w.txt");

    // Asking for help counts as a successful parse, so a caller has to look at the flag itself
    // before starting a game.
    ASSERT_TRUE(parseCommandLine({"--help"}, cl, error));
    EXPECT_TRUE(cl.help);
    ASSERT_TRUE(parseCommandLine({"--version"}, cl, error));
    EXPECT_TRUE(cl.version);
}

TEST(CommandLine, BadArgumentsAreRejectedWithAReason) {
    struct Case {
        // The arguments exclude the program name: a bare "game.exe" is refused like any stray
        // word, so the caller must drop argv[0] first.
        std::vector<std::string> args;
        // Text the error must contain: usually the option at fault, sometimes the bad value in
        // quotes. For "--scale -2" it is '-2', which shows that a word starting with a dash is
        // still taken as the value and not as another option.
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"game.exe"}, "game.exe"},
        {{"--scale"}, "--scale"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--scale", "2x"}, "2x"},
        {{"--scale", "-2"}, "'-2'"},
        {{"--scale=-1"}, "'-1'"},
        {{"--scale", "-0"}, "--scale"},
        {{"--fps", "-1"}, "--fps"},
        {{"--fps", "1001"}, "--fps"},
        {{"--fps", ""}, "--fps"},
        {{"--clock", "24:00:00"}, "--clock"},
        {{"--clock", "12:60:00"}, "--clock"},
        {{"--clock", "12:00"}, "--clock"},
        {{"--clock", "1:00:00"}, "--clock"},
        {{"--headless", "--clock"}, "--clock"},
        {{"--headless", "--script"}, "--script"},
        {{"--script", "keys.txt"}, "--headless"},
        {{"--data"}, "--data"},
        {{"--headless=yes"}, "--headless"},
        {{"--player2", "kone"}, "kone:helppo, kone:normaali, kone:vaikea or kone:sopiva"},
        {{"--player1", "kone:mahdoton"}, "ihminen"},
        {{"--player1"}, "--player1"},
        {{"--arrows=1"}, "--arrows"},
        {{"--sound-out", "a.wav"}, "--headless"},
        {{"--headless", "--sound-out"}, "--sound-out"},
        {{"--no-sound=1"}, "--no-sound"},
    };
    for (const Case& c : cases) {
        // Fresh objects for each row keep a message left by an earlier row from satisfying the
        // search below.
        CommandLine cl;
        std::string error;
        EXPECT_FALSE(parseCommandLine(c.args, cl, error)) << c.args[0];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // The reason has to fit on one line, without even a trailing newline.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// A plain substring search, so it proves that each option is mentioned, not that its description
// is right. A new option needs its name added to this list to be covered.
TEST(CommandLine, UsageNamesEveryOption) {
    std::string usage = usageText();
    for (const char* option :
         {"--headless", "--script", "--clock", "--scale", "--fullscreen", "--fps", "--arrows", "--data", "--help",
          "--version", "--player1", "--player2", "--defaults", "--config", "--no-sound", "--sound-out", "--event-log"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace

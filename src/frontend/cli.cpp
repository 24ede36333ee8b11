/*
 * Turns the program's arguments into a CommandLine in two passes. The first walks the arguments
 * from left to right, splits off a value given after '=', and stores each option with the help of
 * small parsers for numbers, times and players. The second checks which options may stand together
 * and fills in settings that some of them imply. Either pass stops at the first fault with false
 * and a message in error. The Given flags set on the way tell openKeptSettings which settings the
 * kept file must not replace.
 */
#include "frontend/cli.h"

#include <cctype>
#include <utility>

namespace {

// Takes decimal digits only: a sign, a space or an empty text is refused, and value is then left
// as it was. Leading zeros count towards the length, so 007 gives 7 but 0000000007, ten digits, is
// refused.
bool parseInt(const std::string& text, int low, int high, int& value) {
    // Nine digits make at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // For the text 240, v goes 2, 24, 240.
        v = v * 10 + (c - '0');
    }
    // Both ends belong to the range.
    if (v < low || v > high) return false;
    value = v;
    return true;
}

// HH:MM:SS, 00:00:00 to 23:59:59.
bool parseClock(const std::string& text, uint32_t& ms) {
    // The length is tested first, so that positions 2 and 5 exist when they are read. It also
    // forces two digits for each part: 09:05:00 is taken, 9:05:00 is not.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    int h = 0, m = 0, s = 0;
    // ms is written only once all three parts have passed, so a refused time leaves it alone.
    if (!parseInt(text.substr(0, 2), 0, 23, h) || !parseInt(text.substr(3, 2), 0, 59, m) ||
        !parseInt(text.substr(6, 2), 0, 59, s))
        return false;
    // 12:30:05 gives (12 * 60 + 30) * 60 + 5 = 45005 seconds, stored as 45005000. The latest time,
    // 23:59:59, gives 86399000, well inside an int.
    ms = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 1000);
    return true;
}

// "ihminen", "kone:helppo", "kone:normaali", "kone:vaikea" or "kone:sopiva", in any
// case.
bool parseController(std::string text, Controller& controller) {
    // text is a copy, so the caller's message can still quote what was typed. std::tolower must be
    // given a value that fits an unsigned char, and a plain char can be negative for a byte
    // outside ASCII, hence the casts.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return controllerNamed(text, controller);
}

}  // namespace

// When this returns false, out holds what was read up to the fault and is no complete result. An
// option given twice is no error: after --scale 2 --scale 3 the scale is 3. error is written only
// on failure.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    // Start from the defaults, so that nothing is left over if the caller passes a struct used
    // before.
    out = CommandLine{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, because the name is cut at the '=' below while args[i] stays whole for the
        // message about an unknown option.
        std::string option = args[i];
        std::string value;
        bool inlineValue = false;
        // --option=value is taken as well as --option value.
        if (option.rfind("--", 0) == 0) {
            // The first '=' splits, so --data=a=b gives the value a=b. A short option is not split
            // at all: -h=1 ends up as an unknown option.
            if (std::size_t eq = option.find('='); eq != std::string::npos) {
                // The value has to be copied before the next line shortens option and drops it.
                value = option.substr(eq + 1);
                option = option.substr(0, eq);
                inlineValue = true;
            }
        }
        // Puts the option's value into value, from after the '=' or from the next argument; what
        // names the expected value in the message. The next argument is taken whatever it looks
        // like, even if it starts with dashes. An inline value may be empty here (--data=), so
        // callers that cannot use an empty one must test for it.
        auto takeValue = [&](const char* what) {
            if (inlineValue) return true;
            // The option was the last argument, so there is nothing left to take.
            if (i + 1 >= args.size()) {
                error = option + " needs " + what;
                return false;
            }
            // Moving i here makes the loop skip the value: for --scale 3 at positions 0 and 1, i
            // becomes 1 and the loop goes on at 2.
            value = args[++i];
            return true;
        };
        // A value that must not be empty, into target.
        auto takeNonEmpty = [&](const char* what, std::string& target) {
            // target is written only at the end, so a refused value leaves it unchanged.
            if (!takeValue(what)) return false;
            if (value.empty()) {
                error = option + " needs " + what;
                return false;
            }
            target = value;
            return true;
        };
        // For plain switches: --headless=0 is refused instead of being read as switching headless
        // on.
        auto noValue = [&] {
            if (!inlineValue) return true;
            error = option + " takes no value";
            return false;
        };
        if (option == "--help" || option == "-h") {
            if (!noValue()) return false;
            // Reading goes on after --help and --version, so a bad argument later in the line
            // still makes the whole call fail.
            out.help = true;
        } else if (option == "--version") {
            if (!noValue()) return false;
            out.version = true;
        } else if (option == "--headless") {
            if (!noValue()) return false;
            out.platform.headless = true;
        } else if (option == "--fullscreen") {
            if (!noValue()) return false;
            out.platform.fullscreen = true;
            // Lets openKeptSettings keep this choice instead of the one in the settings file.
            out.fullscreenGiven = true;
        } else if (option == "--arrows") {
            if (!noValue()) return false;
            // Needs no Given flag: openKeptSettings joins this with the kept setting by "or", so
            // the option can only switch the arrows on.
            out.arrows = true;
        } else if (option == "--language") {
            if (!takeValue("fi or en")) return false;
            if (!languageNamed(value, out.language)) {
                error = "--language needs fi or en, not '" + value + "'";
                return false;
            }
            // Reached only with a valid name, so the flag never stands for a language that was
            // refused.
            out.languageGiven = true;
        } else if (option == "--log-texts") {
            if (!noValue()) return false;
            out.platform.logTexts = true;
        } else if (option == "--scale") {
            if (!takeValue("a whole number from 1 to 16")) return false;
            // An empty value needs no test of its own here, since parseInt refuses it. The same
            // holds for the other numbers.
            if (!parseInt(value, 1, 16, out.platform.scale)) {
                error = "--scale needs a whole number from 1 to 16, not '" + value + "'";
                return false;
            }
            out.scaleGiven = true;
        } else if (option == "--fps") {
            if (!takeValue("a whole number from 0 to 1000")) return false;
            // 0 is a valid rate, so fpsGiven and not the number itself has to tell whether the
            // option was used.
            if (!parseInt(value, 0, 1000, out.platform.fps)) {
                error = "--fps needs a whole number from 0 to 1000, not '" + value + "'";
                return false;
            }
            out.fpsGiven = true;
        } else if (option == "--clock") {
            if (!takeValue("a time of day HH:MM:SS")) return false;
            if (!parseClock(value, out.platform.clockStartMs)) {
                error = "--clock needs a time of day HH:MM:SS from 00:00:00 to 23:59:59, not '" + value + "'";
                return false;
            }
        } else if (option == "--script") {
            if (!takeValue("a file name")) return false;
            // An empty path means "not given" in the checks after the loop, so --script= must be
            // refused here or it would pass as if the option were absent. The other paths are
            // tested for the same reason.
            if (value.empty()) {
                error = "--script needs a file name";
                return false;
            }
            out.platform.scriptPath = value;
        } else if (option == "--data") {
            if (!takeValue("a folder")) return false;
            if (value.empty()) {
                error = "--data needs a folder";
                return false;
            }
            out.dataFolder = value;
        } else if (option == "--record") {
            if (!takeValue("a folder")) return false;
            if (value.empty()) {
                error = "--record needs a folder";
                return false;
            }
            out.recordFolder = value;
        } else if (option == "--replay") {
            if (!takeValue("a file name")) return false;
            if (value.empty()) {
                error = "--replay needs a file name";
                return false;
            }
            out.replayPath = value;
        } else if (option == "--player1" || option == "--player2") {
            if (!takeValue("ihminen, kone:helppo, kone:normaali, kone:vaikea or kone:sopiva")) return false;
            // The players are numbered from 1, as in the game's own arrays; slot 0 of controller
            // and controllerGiven is not set here.
            const int player = option == "--player1" ? 1 : 2;
            // The untouched value is quoted in the message, since parseController changes only its
            // own copy to lower case.
            if (!parseController(value, out.controller[player])) {
                error = option + " needs ihminen, kone:helppo, kone:normaali, kone:vaikea or kone:sopiva, not '" + value + "'";
                return false;
            }
            out.controllerGiven[player] = true;
        } else if (option == "--defaults") {
            if (!noValue()) return false;
            out.defaults = true;
        } else if (option == "--config") {
            if (!takeValue("a file name")) return false;
            if (value.empty()) {
                error = "--config needs a file name";
                return false;
            }
            out.configPath = value;
        } else if (option == "--export-video") {
            if (!takeNonEmpty("a file name", out.videoPath)) return false;
        } else if (option == "--frame-log") {
            if (!takeValue("a file name")) return false;
            if (value.empty()) {
                error = "--frame-log needs a file name";
                return false;
            }
            out.platform.frameLogPath = value;
        } else if (option == "--host") {
            // Set before the port is looked at, because --host is complete without one; hostPort
            // then stays 0, which stands for the kept or default port.
            out.host = true;
            // The port is optional: a value that follows is taken when it is a number.
            if (inlineValue || (i + 1 < args.size() && !args[i + 1].empty() && std::isdigit(static_cast<unsigned char>(args[i + 1][0])))) {
                // A value is sure to be there: it was inline, or the condition has already seen a
                // next argument starting with a digit. With --host --headless the next argument
                // starts with a dash and is left for the loop.
                if (!takeValue("a port")) return false;
                // One leading digit is enough to be taken as the port, so --host 12ab is refused
                // here and not read as an option. Port 0 is refused too, as 0 in hostPort means
                // that none was given.
                if (!parseInt(value, 1, 65535, out.hostPort)) {
                    error = "--host needs a port from 1 to 65535, not '" + value + "'";
                    return false;
                }
            }
        } else if (option == "--join") {
            // Only emptiness is tested here; the form HOST or HOST:PORT is not checked.
            if (!takeNonEmpty("an address HOST or HOST:PORT", out.joinAddress)) return false;
        } else if (option == "--input-delay") {
            if (!takeValue("a whole number from 0 to 4")) return false;
            // 0 is a real delay, so "not given" is -1, a number that cannot be typed because
            // parseInt takes no sign.
            if (!parseInt(value, 0, 4, out.inputDelay)) {
                error = "--input-delay needs a whole number from 0 to 4, not '" + value + "'";
                return false;
            }
        } else if (option == "--test-desync") {
            if (!noValue()) return false;
            out.testDesync = true;
        } else if (option == "--test-pin-at") {
            if (!takeValue("a frame number")) return false;
            if (!parseInt(value, 0, 1000000, out.testPinAt)) {
                error = "--test-pin-at needs a frame number, not '" + value + "'";
                return false;
            }
        } else if (option == "--real-time") {
            if (!noValue()) return false;
            out.platform.realTime = true;
        } else if (option == "--no-sound") {
            if (!noValue()) return false;
            out.platform.sound = false;
        } else if (option == "--sound-out" || option == "--event-log") {
            if (!takeValue("a file name")) return false;
            // Two options share this branch, so the message takes its name from option, and the
            // path to fill is chosen after the test.
            if (value.empty()) {
                error = option + " needs a file name";
                return false;
            }
            (option == "--sound-out" ? out.platform.soundOutPath : out.platform.eventLogPath) = value;
        } else {
            // Quotes the argument as typed, with any =value. No value has been taken on this path,
            // so i still points at the option.
            error = "unknown option '" + args[i] + "' (see --help)";
            return false;
        }
    }
    // The combinations are checked only after the whole line has been read, so the order of the
    // options does not matter: --script F --headless and --headless --script F both pass. If
    // several rules are broken, the first one below gives the message.
    if (!out.platform.scriptPath.empty() && !out.platform.headless) {
        error = "--script needs --headless";
        return false;
    }
    if (!out.platform.frameLogPath.empty() && !out.platform.headless) {
        error = "--frame-log needs --headless";
        return false;
    }
    // One says that no settings file is used, the other names the file to use.
    if (out.defaults && !out.configPath.empty()) {
        error = "--defaults and --config cannot be used together";
        return false;
    }
    if (!out.platform.soundOutPath.empty() && !out.platform.headless) {
        error = "--sound-out needs --headless";
        return false;
    }
    if (out.host && !out.joinAddress.empty()) {
        error = "--host and --join cannot be used together";
        return false;
    }
    // A replay shows a finished match, so there is none to play with another machine.
    if ((out.host || !out.joinAddress.empty()) && !out.replayPath.empty()) {
        error = "--replay cannot be used with --host or --join";
        return false;
    }
    if (out.testDesync && !out.platform.headless) {
        error = "--test-desync needs --headless";
        return false;
    }
    if (out.testPinAt >= 0 && !out.platform.headless) {
        error = "--test-pin-at needs --headless";
        return false;
    }
    // The other machine keeps to its clock: a headless online game does too
    // (in virtual time its script would run out before the other side came).
    if (out.platform.headless && (out.host || !out.joinAddress.empty())) out.platform.realTime = true;
    // Must come after the line above. That line sets realTime only in headless runs, so what is
    // caught here is a --real-time typed for a run with a window.
    if (out.platform.realTime && !out.platform.headless) {
        error = "--real-time needs --headless";
        return false;
    }
    if (!out.recordFolder.empty() && !out.replayPath.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    if (!out.videoPath.empty()) {
        // The earlier checks have already ruled out --host, --join and --record beside a replay,
        // so a video export that passes here has none of them.
        if (out.replayPath.empty()) {
            error = "--export-video needs --replay FILE";
            return false;
        }
        // Rendered without a window, at 3 times 320 x 240 unless --scale says.
        out.platform.headless = true;
        // --scale accepts 1 to 16, so 0 can only mean that no scale was given. Setting headless
        // this late does not help --script or --frame-log: their checks have run, and they still
        // need --headless typed out.
        if (out.platform.scale == 0) out.platform.scale = 3;
    }
    return true;
}

// The ranges and defaults in this text are written by hand, so a limit changed in parseCommandLine
// or a new option has to be changed here as well. The pieces are joined by the compiler as
// adjacent string literals, which works only while BRUMMELIKASTO_DATA_DIR is a string literal too.
std::string usageText() {
    return "Usage: brummelikasto [OPTION]...\n"
           "Top-down paddle football for two players on one keyboard.\n"
           "\n"
           "Window:\n"
           "  --scale N        window of 320N x 240N pixels (1 to 16; default: the largest\n"
           "                   that fits the desktop)\n"
           "  --fullscreen     start in full screen (Alt+Enter switches)\n"
           "  --fps N          frames per second of the animated screens (0 to 1000,\n"
           "                   default 60; 0 runs them as fast as the machine can)\n"
           "  --arrows         arrows at the picture's edge to the paddles outside it\n"
           "  --language L     the texts in fi (Finnish, the default) or en (English)\n"
           "\n"
           "Players:\n"
           "  --player1 WHO    who plays player 1 (top), and --player2 player 2 (bottom):\n"
           "  --player2 WHO    ihminen (a person, the default), or the computer at a\n"
           "                   level: kone:helppo, kone:normaali, kone:vaikea, or\n"
           "                   kone:sopiva, which keeps the match close. The same\n"
           "                   choice is on the extras screen (F1 on the main menu).\n"
           "\n"
           "Settings (kept in ~/.config/brummelikasto/settings.toml, or under\n"
           "$XDG_CONFIG_HOME; options given here win for the run and are not kept):\n"
           "  --defaults       start from the game's own defaults; the file is not read\n"
           "                   or written\n"
           "  --config FILE    read and write FILE instead (headless runs read none\n"
           "                   without it)\n"
           "\n"
           "Files:\n"
           "  --data DIR       read the game's pictures, sprites and font from DIR only\n"
           "                   (default: the current directory, then\n"
           "                   " BRUMMELIKASTO_DATA_DIR ")\n"
           "\n"
           "Replays:\n"
           "  --record DIR     save every match played as a replay file in DIR (created\n"
           "                   if missing), named match-YYYYMMDD-HHMMSS-N.bkr; written as\n"
           "                   the match goes, so a match cut short is kept up to then\n"
           "  --replay FILE    show the match of a replay file, then its final score\n"
           "                   (Esc leaves); with --headless and no --script it runs\n"
           "                   through and exits 3 if the match went differently\n"
           "  --export-video OUT.mp4\n"
           "                   with --replay: write the match with its sound as a video\n"
           "                   (.mp4: H.264 and AAC, .webm: VP9 and Opus) at the replay's\n"
           "                   pace, 1600 x 1200 pixels (each pixel 5 x 6), twice that\n"
           "                   for --scale 6 and so on, without a window\n"
           "\n"
           "Online (two machines; the same from VERKKOPELI on the extras screen):\n"
           "  --host [PORT]    after the greeting, wait for a player to join on the UDP\n"
           "                   port (default 27183); the host plays player 1 (top)\n"
           "  --join HOST[:PORT]\n"
           "                   join the game hosted at HOST; the guest plays player 2\n"
           "  --input-delay N  frames (0 to 4, default 2) this side's keys wait, so that\n"
           "                   fewer guesses about the other side need correcting\n"
           "\n"
           "Sound:\n"
           "  --no-sound       no sound for this run (the volume is on the extras screen,\n"
           "                   F1 on the main menu; M mutes and unmutes during a match)\n"
           "\n"
           "In the window, F12 saves the screen as brummelikasto-NNNN.png in the current\n"
           "directory. Gamepads: the first plays player 1, the second player 2.\n"
           "\n"
           "Headless runs (no window, virtual time, exactly repeatable):\n"
           "  --headless       run without a window; without --script it ends at once\n"
           "                   (a --replay runs through to its end)\n"
           "  --script FILE    key script, one command per line ('#' starts a comment):\n"
           "                     MS down KEY | MS up KEY | MS shot FILE.png | MS quit\n"
           "                   MS: virtual milliseconds since the start, never decreasing;\n"
           "                   KEY: ESC ENTER SPACE TAB BACKSPACE UP DOWN LEFT RIGHT F1,\n"
           "                   A to Z, or a scan code 1 to 127. The run ends after the\n"
           "                   last command.\n"
           "  --clock HH:MM:SS time of day at the start (default 12:00:00)\n"
           "  --frame-log FILE write the checksum of every frame a match shows to FILE\n"
           "  --sound-out FILE write the mix of the whole run, in virtual time, to FILE\n"
           "                   (WAV, 48 kHz, mono, 16 bits)\n"
           "  --event-log FILE write each match event and menu tick to FILE, one per line:\n"
           "                   microseconds (virtual, or in a window since it started),\n"
           "                   frame, what, player, value\n"
           "  --log-texts      the event log also notes every text drawn, with its place\n"
           "                   and width\n"
           "  --real-time      virtual time keeps to the machine's clock (implied by --host\n"
           "                   and --join)\n"
           "  --test-desync    online: this side's match world starts apart from the\n"
           "                   other's in a byte the rules never read (the checksums\n"
           "                   differ: the match stops and a report is saved)\n"
           "  --test-pin-at N  online: this side stops at frame N of the match but goes on\n"
           "                   sending (a peer pinned at one frame)\n"
           "\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "Exit codes: 0 a normal end, 1 the window could not be opened or a picture\n"
           "could not be read, 2 a bad command line, script or replay file, a --record\n"
           "folder that cannot be used or a --data folder that is missing, 3 a replay\n"
           "went differently from its recording.\n";
}

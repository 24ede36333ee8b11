// The settings the game keeps between runs, and their file: TOML (read and
// written with toml++), one setting a line, which a person can read and edit.
// A line that cannot be read costs only its own setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/shared_state.h"

struct Settings {
    Options options;
    std::string name[3] = {"", "PELAAJA1", "PELAAJA2"};  // CP437
    Controller controller[3] = {Controller::Person, Controller::Person, Controller::Person};
    int scale = 0;  // 0: the largest that fits
    bool fullscreen = false;
    int fps = 60;
    PlayerKeys keys[3];
    uint8_t firstPadPlayer = 1;  // the player the first gamepad plays
    int soundVolume = 4;         // 0 (off) to 4
    bool arrows = false;         // arrows to paddles outside the picture
    bool arrowsAgainstComputer = true;  // the person's arrow against the computer
    // Online play
    int inputDelay = 2;          // frames, 0 to 4
    int port = 27183;            // hosted on
    std::string joinAddress;     // joined last: "HOST[:PORT]"
    std::string signalling;      // browser: the signalling service, empty for the page's own
    std::string iceServers;      // browser: STUN and TURN servers, separated by spaces
};

// Everything as the game starts without a settings file.
Settings defaultSettings();

// Reads a settings text over `out` (which holds the defaults to keep for
// whatever the text does not set). Each line that cannot be used is told in
// `problems` as "FILE:LINE: reason". A text that is not a settings text at
// all (not text, too large) is refused whole: false, one problem.
bool parseSettings(std::string_view text, const std::string& fileName, Settings& out,
                   std::vector<std::string>& problems);
// The text of the settings, with a comment on each part.
std::string formatSettings(const Settings& settings);

// Writes the file whole or not at all: a temporary file in the same folder,
// flushed to the disk, then renamed over the old one. Makes the folder if
// it is missing. False with a one-line reason.
bool writeFileAtomically(const std::string& path, std::string_view text, std::string& error);

// $XDG_CONFIG_HOME/brummelikasto/settings.toml, or ~/.config/... when it is
// unset; empty when neither is known.
std::string defaultSettingsPath();

// The name of a key in the file ("UP", "A", "DIGIT1", ...) and back; 0 for
// a name no key has.
std::string keyFileName(uint8_t code);
uint8_t keyFromFileName(std::string_view name);

inline constexpr std::size_t settingsFileLimit = 64 * 1024;

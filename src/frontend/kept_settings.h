// The settings kept between runs: read at the start, applied to the game,
// written again whenever the player changes one. What the command line
// says wins for its run and is never written.
#pragma once

#include <vector>

#include "frontend/cli.h"
#include "settings/settings.h"

// Finds and reads the settings file (or none: --defaults, or a headless run
// without --config), tells each line it could not read on the console, and
// fits the platform's settings and the players to it where the command line
// did not say otherwise.
void openKeptSettings(CommandLine& commandLine);
// After the start-up defaults: the options, names and keys as kept.
void applyKeptSettings();

// The player changed these: keep them as they are now and write the file.
void keepOptionsAndNames();
void keepController(int player);
void keepKeys();
void keepSoundVolume(int volume);
void keepArrows();
void keepLanguage();
void keepFullscreen(bool on);
void keepJoinAddress(const std::string& address);

// The settings as they stand to be written.
const Settings& keptSettings();
// What the file read at the start could not give, in the order of its lines
// (a problem of line 0: the whole file was refused).
const std::vector<SettingsProblem>& keptSettingsProblems();

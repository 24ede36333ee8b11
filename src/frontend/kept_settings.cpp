/*
 * Holds one copy of the settings in memory and rewrites the whole file from it after each change.
 * openKeptSettings must come first, as it replaces the store, picks the file and fills what the
 * command line left open; applyKeptSettings then copies the rest into the game's globals. The keep
 * functions each update their part of the copy and call write.
 */
#include "frontend/kept_settings.h"

#include <fstream>
#include <system_error>
#include <filesystem>

#include "audio/mixer.h"
#include "common/extras.h"
#include "common/language.h"
#include "common/log.h"
#include "common/shared_state.h"
#include "platform/platform.h"

namespace {

// kept starts as the defaults, so it is usable even when no file is read.
struct Store {
    std::string path;     // empty: nothing is read or written
    Settings kept = defaultSettings();
    bool loaded = false;  // a file was read (its settings apply)
    bool writeFailureTold = false;
    std::vector<SettingsProblem> problems;  // what could not be read, line by line
};

Store store;

void write() {
    if (store.path.empty()) return;
    std::string error;
    if (writeFileAtomically(store.path, formatSettings(store.kept), error)) {
        // Arms the message again: two failures in a row are logged once, but a failure after a
        // success is logged anew.
        store.writeFailureTold = false;
        platformFileKept(store.path);
        return;
    }
    // Told once; the game goes on with the settings as they are.
    if (!store.writeFailureTold) logError(error);
    store.writeFailureTold = true;
}

// Reads the file into the kept settings; a missing file is no problem.
void readFile(const std::string& path) {
    std::error_code ec;
    // With ec the call does not throw; a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(path, ec)) return;
    if (!std::filesystem::is_regular_file(path, ec)) {
        store.problems.push_back({0, 0, "not a settings file (not a regular file); the defaults are used"});
        logError(settingsProblemText(path, store.problems.back()));
        return;
    }
    // One byte past the limit is enough for the reader to refuse a huge file.
    std::ifstream in(path, std::ios::binary);
    std::string text(settingsFileLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A file shorter than the buffer sets eof and fail, which is normal here; only bad means a
    // read error.
    if (in.bad()) {
        store.problems.push_back({0, 0, "cannot read the settings; the defaults are used"});
        logError(settingsProblemText(path, store.problems.back()));
        return;
    }
    // Parsed into a separate copy, so a refused file leaves the defaults in kept.
    Settings read = defaultSettings();
    if (parseSettings(text, read, store.problems)) {
        store.kept = read;
        store.loaded = true;
    }
    for (const SettingsProblem& p : store.problems) logError(settingsProblemText(path, p));
}

}  // namespace

void openKeptSettings(CommandLine& cl) {
    store = Store{};
    // The path stays empty, so write does nothing for the whole run.
    if (cl.defaults) return;
    if (!cl.configPath.empty())
        store.path = cl.configPath;
    else if (!cl.platform.headless)
        store.path = defaultSettingsPath();
    if (store.path.empty()) return;
    readFile(store.path);
    // Without a readable file these are the defaults, and they still fill the gaps.
    const Settings& s = store.kept;
    if (!cl.scaleGiven) cl.platform.scale = s.scale;
    if (!cl.fullscreenGiven) cl.platform.fullscreen = s.fullscreen;
    if (!cl.fpsGiven) cl.platform.fps = s.fps;
    cl.platform.firstPadPlayer = s.firstPadPlayer;
    cl.arrows = cl.arrows || s.arrows;
    if (!cl.languageGiven) cl.language = s.language;
    for (int p = 1; p <= 2; ++p)
        if (!cl.controllerGiven[p]) cl.controller[p] = s.controller[p];
}

void applyKeptSettings() {
    const Settings& s = store.kept;
    // With no file read, the start-up values already in the globals stay.
    if (!store.loaded) return;
    options = s.options;
    playerName[1] = s.name[1];
    playerName[2] = s.name[2];
    playerKeys[1] = s.keys[1];
    playerKeys[2] = s.keys[2];
    soundVolume = static_cast<uint8_t>(s.soundVolume);
    extras.arrowsAgainstComputer = s.arrowsAgainstComputer;
}

void keepOptionsAndNames() {
    store.kept.options = options;
    store.kept.name[1] = playerName[1];
    store.kept.name[2] = playerName[2];
    write();
}

void keepController(int player) {
    // Only this player's choice is copied, so one given on the command line for the other is not
    // written.
    store.kept.controller[player] = playerController[player];
    write();
}

void keepKeys() {
    store.kept.keys[1] = playerKeys[1];
    store.kept.keys[2] = playerKeys[2];
    write();
}

void keepFullscreen(bool on) {
    store.kept.fullscreen = on;
    write();
}

void keepArrows() {
    store.kept.arrows = extras.arrows;
    write();
}

void keepLanguage() {
    store.kept.language = language;
    write();
}

void keepJoinAddress(const std::string& address) {
    store.kept.joinAddress = address;
    write();
}

void keepSoundVolume(int volume) {
    store.kept.soundVolume = volume;
    write();
}

const Settings& keptSettings() { return store.kept; }

const std::vector<SettingsProblem>& keptSettingsProblems() { return store.problems; }


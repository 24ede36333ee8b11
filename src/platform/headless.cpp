// The headless backend: no window, virtual time, keys from a script. A run
// depends only on its script and start clock, so it repeats exactly.
#include "platform/headless.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "audio/mixer.h"
#include "audio/wav_file.h"
#include "common/key_codes.h"
#include "common/log.h"
#include "common/png.h"
#include "platform/backend.h"

namespace {

constexpr uint64_t dayMs = 24ull * 3600ull * 1000ull;

enum class CommandKind : uint8_t { Down, Up, Shot, Quit };

struct ScriptCommand {
    uint64_t atMs = 0;
    CommandKind kind = CommandKind::Quit;
    uint8_t code = 0;
    std::string path;
};

struct HeadlessState {
    uint64_t nowUs = 0;         // virtual time since start
    uint64_t clockBaseMs = 0;   // time of day at virtual time 0
    bool scripted = false;      // a script runs: its end ends the program
    std::vector<ScriptCommand> script;
    std::size_t nextCommand = 0;
    bool down[128] = {};        // keys the script holds down
    // Presents
    uint64_t presentCount = 0;
    bool presented = false;
    uint64_t lastPresentUs = 0;
    uint64_t lastCheckUs = 0;  // the last comparison with the shown picture
    uint8_t shownScreen[64000] = {};
    uint8_t shownPalette[768] = {};
    // Pacing: frame boundaries at paceStartUs + k * 1000000 / fps.
    uint64_t paceStartUs = 0;
    uint64_t paceFrames = 0;
    // The frame log: the checksum of every frame a match shows, one per line.
    std::FILE* frameLog = nullptr;
    // The event log: platformLogEvent lines with their virtual time.
    std::FILE* eventLog = nullptr;
    // --sound-out: the mix, written as virtual time passes.
    WavFile soundOut;
    uint64_t mixedFrames = 0;
};

constexpr int soundOutRate = headlessSoundRate;

HeadlessState state;

// --- Script parsing ---

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool parseKey(std::string_view word, uint8_t& code) {
    std::string name = upper(word);
    if (uint8_t named = keyCodeNamed(name)) {
        code = named;
        return true;
    }
    if (allDigits(name) && name.size() <= 3) {
        int v = std::stoi(name);
        if (v >= 1 && v <= 127) {
            code = static_cast<uint8_t>(v);
            return true;
        }
    }
    return false;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits off the first word of s.
std::string_view nextWord(std::string_view& s) {
    s = trim(s);
    std::size_t n = 0;
    while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n]))) ++n;
    std::string_view word = s.substr(0, n);
    s = trim(s.substr(n));
    return word;
}

// One line of the script; false with the reason.
bool parseLine(std::string_view line, uint64_t lastMs, bool& isCommand, ScriptCommand& command,
               std::string& reason) {
    isCommand = false;
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) return true;
    std::string_view rest = line;
    std::string_view timeWord = nextWord(rest);
    if (!allDigits(timeWord) || timeWord.size() > 15) {
        reason = "expected a time in milliseconds, found '" + std::string(timeWord) + "'";
        return false;
    }
    command.atMs = std::stoull(std::string(timeWord));
    if (command.atMs < lastMs) {
        reason = "time " + std::to_string(command.atMs) + " is before the previous command's " +
                 std::to_string(lastMs);
        return false;
    }
    std::string_view verbWord = nextWord(rest);
    std::string verb = upper(verbWord);
    if (verb.empty()) {
        reason = "missing command after the time";
        return false;
    }
    if (verb == "DOWN" || verb == "UP") {
        command.kind = verb == "DOWN" ? CommandKind::Down : CommandKind::Up;
        std::string_view keyWord = nextWord(rest);
        if (keyWord.empty()) {
            reason = "missing key after '" + std::string(verbWord) + "'";
            return false;
        }
        if (!parseKey(keyWord, command.code)) {
            reason = "unknown key '" + std::string(keyWord) + "'";
            return false;
        }
        if (!rest.empty()) {
            reason = "unexpected '" + std::string(rest) + "' after the key";
            return false;
        }
    } else if (verb == "SHOT") {
        command.kind = CommandKind::Shot;
        if (rest.empty()) {
            reason = "missing file name after 'shot'";
            return false;
        }
        command.path = std::string(rest);
    } else if (verb == "QUIT") {
        command.kind = CommandKind::Quit;
        if (!rest.empty()) {
            reason = "unexpected '" + std::string(rest) + "' after 'quit'";
            return false;
        }
    } else {
        reason = "unknown command '" + std::string(verbWord) + "' (expected down, up, shot or quit)";
        return false;
    }
    isCommand = true;
    return true;
}

// --- Presents ---

void logMatchFrame() {
    if (!state.frameLog || !platformShared.matchRunning || !platformShared.screen || !platformShared.palette) return;
    std::fprintf(state.frameLog, "%016llx\n",
                 static_cast<unsigned long long>(headlessFrameChecksum(platformShared.screen, platformShared.palette)));
}

bool screenChanged() {
    if (!platformShared.graphics || !platformShared.screen || !platformShared.palette) return false;
    if (!state.presented) return true;
    return std::memcmp(state.shownScreen, platformShared.screen, sizeof state.shownScreen) != 0 ||
           std::memcmp(state.shownPalette, platformShared.palette, sizeof state.shownPalette) != 0;
}

// Like the window, only the graphics display is shown.
void presentHeadless() {
    if (!platformShared.graphics || !platformShared.screen || !platformShared.palette) return;
    std::memcpy(state.shownScreen, platformShared.screen, sizeof state.shownScreen);
    std::memcpy(state.shownPalette, platformShared.palette, sizeof state.shownPalette);
    state.presented = true;
    state.lastPresentUs = state.nowUs;
    ++state.presentCount;
}

// Poll and wait steps compare the screen with the one shown, and show a
// change, at most once per display refresh of 1/60 s, as the window does.
void presentHeadlessIfDue() {
    if (state.presented && ((state.nowUs - state.lastPresentUs) * 60 < 1000000 ||
                            (state.nowUs - state.lastCheckUs) * 60 < 1000000))
        return;
    state.lastCheckUs = state.nowUs;
    if (screenChanged()) presentHeadless();
}

void writeShot(const std::string& path) {
    bool ok = false;
    if (platformShared.screen && platformShared.palette) {
        uint8_t rgb[768];
        for (int i = 0; i < 768; ++i) rgb[i] = scaleComponent(platformShared.palette[i] & 63);
        ok = writeIndexedPng(path, 320, 200, platformShared.screen, rgb);
    }
    if (!ok) logError("shot " + path + ": cannot write the file");
}

void runCommand(const ScriptCommand& command) {
    switch (command.kind) {
        case CommandKind::Down:
            state.down[command.code] = true;
            platformDeliverKeyByte(command.code);
            break;
        case CommandKind::Up:
            state.down[command.code] = false;
            platformDeliverKeyByte(static_cast<uint8_t>(command.code | 0x80));
            break;
        case CommandKind::Shot:
            writeShot(command.path);
            break;
        case CommandKind::Quit:
            platformRequestQuit();
    }
}

// Whether the mix is made: for --sound-out or a video export.
bool mixing() { return state.soundOut.file || (platformShared.soundSink && soundIsOpen()); }

// The next n samples of the mix, to the WAV file and the sink.
void mixSome(int n) {
    float buffer[1024];
    int16_t samples[1024];
    soundMix(buffer, n);
    wavAppend(state.soundOut, buffer, n);
    if (platformShared.soundSink) {
        for (int i = 0; i < n; ++i) samples[i] = wavSample(buffer[i]);
        platformShared.soundSink(samples, n);
    }
    state.mixedFrames += static_cast<uint64_t>(n);
}

// Mixes the sound up to the present virtual time: an effect asked for
// at a moment starts at that moment's sample.
void mixUpToNow() {
    if (!mixing()) return;
    const uint64_t due = state.nowUs * soundOutRate / 1000000;
    while (state.mixedFrames < due) mixSome(static_cast<int>(std::min<uint64_t>(due - state.mixedFrames, 1024)));
}

void closeFiles() {
    mixUpToNow();
    headlessMixTheRest();
    if (mixing()) {
        wavEnd(state.soundOut);
        soundClose();
    }
    state.mixedFrames = 0;
    for (std::FILE** log : {&state.frameLog, &state.eventLog})
        if (*log) {
            std::fclose(*log);
            *log = nullptr;
        }
}

// Moves virtual time to targetUs, carrying out every command due on the way
// at its own moment.
// --real-time: virtual time does not run ahead of the machine's clock, so a
// run can talk to another program (an online match) at a real pace.
void keepRealPace(uint64_t targetUs) {
    if (!platformShared.config.realTime) return;
    using clock = std::chrono::steady_clock;
    static const clock::time_point start = clock::now();
    const clock::time_point due = start + std::chrono::microseconds(targetUs);
    if (due > clock::now()) std::this_thread::sleep_until(due);
}

void advanceTo(uint64_t targetUs) {
    keepRealPace(targetUs);
    while (!platformShared.quitting && state.nextCommand < state.script.size()) {
        const ScriptCommand& command = state.script[state.nextCommand];
        uint64_t atUs = command.atMs * 1000;
        if (atUs > targetUs) break;
        if (atUs > state.nowUs) state.nowUs = atUs;
        mixUpToNow();
        ++state.nextCommand;
        runCommand(command);
        if (state.scripted && state.nextCommand == state.script.size()) platformRequestQuit();
    }
    if (state.scripted && state.script.empty() && !platformShared.quitting) platformRequestQuit();
    if (targetUs > state.nowUs) state.nowUs = targetUs;
    mixUpToNow();
}

}  // namespace

// --- The backend ---

bool headlessStart(const PlatformConfig& config, std::string& error) {
    headlessReset(config.clockStartMs);
    if (!config.frameLogPath.empty()) {
        state.frameLog = std::fopen(config.frameLogPath.c_str(), "w");
        if (!state.frameLog) {
            error = config.frameLogPath + ": cannot write the frame log";
            return false;
        }
    }
    if (!config.eventLogPath.empty()) {
        state.eventLog = std::fopen(config.eventLogPath.c_str(), "w");
        if (!state.eventLog) {
            error = config.eventLogPath + ": cannot write the event log";
            return false;
        }
    }
    if (!config.soundOutPath.empty() && config.sound) {
        if (!wavBegin(state.soundOut, config.soundOutPath, soundOutRate)) {
            error = config.soundOutPath + ": cannot write the sound";
            return false;
        }
        soundOpen(soundOutRate);
    } else if (platformShared.soundSink && config.sound) {
        soundOpen(soundOutRate);
    }
    if (config.scriptPath.empty()) {
        // Without a script nothing could ever press a key: the run ends at
        // once, unless the game ends by itself (a replay).
        state.scripted = !config.keepRunningWithoutScript;
        return true;
    }
    std::string text;
    if (!headlessReadScript(config.scriptPath, text, error)) return false;
    std::string reason;
    if (!headlessLoadScript(text, reason)) {
        error = config.scriptPath + ": " + reason;
        return false;
    }
    state.scripted = true;
    return true;
}

void headlessStop() { closeFiles(); }

// The sounds still playing at the end, to their ends (at most 4 s), so that
// the mix ends in silence; virtual time stands still.
void headlessMixTheRest() {
    if (!mixing()) return;
    for (int k = 0; k < 4 * soundOutRate / 1024 && soundBusy(); ++k) mixSome(1024);
}

bool headlessLoggingEvents() { return state.eventLog != nullptr; }

void headlessLogEvent(std::string_view what) {
    if (!state.eventLog) return;
    const std::string line(what);
    std::fprintf(state.eventLog, "%llu %s\n", static_cast<unsigned long long>(state.nowUs), line.c_str());
}

void headlessPoll() {
    advanceTo(state.nowUs + 1000);
    presentHeadlessIfDue();
}

void headlessWait(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
        advanceTo(state.nowUs + 1000);
        presentHeadlessIfDue();
    }
}

void headlessPaceFrame() {
    logMatchFrame();
    int fps = platformShared.config.fps;
    if (fps <= 0) {
        headlessPoll();
        return;
    }
    presentHeadless();
    uint64_t next = state.paceStartUs + (state.paceFrames + 1) * 1000000ull / static_cast<uint64_t>(fps);
    if (state.nowUs >= next) {
        // Late by more than a frame: the boundaries start afresh from now.
        state.paceStartUs = state.nowUs;
        state.paceFrames = 0;
        next = state.nowUs + 1000000ull / static_cast<uint64_t>(fps);
    }
    ++state.paceFrames;
    advanceTo(next);
}

void headlessPresentIfChanged() {
    if (screenChanged()) presentHeadless();
}

uint32_t headlessTimeOfDayMs() { return static_cast<uint32_t>((state.clockBaseMs + state.nowUs / 1000) % dayMs); }

// --- headless.h ---

void headlessReset(uint32_t clockMs) {
    closeFiles();
    state.nowUs = 0;
    state.clockBaseMs = clockMs % dayMs;
    state.scripted = false;
    state.script.clear();
    state.nextCommand = 0;
    std::memset(state.down, 0, sizeof state.down);
    state.presentCount = 0;
    state.presented = false;
    state.lastPresentUs = 0;
    state.lastCheckUs = 0;
    state.paceStartUs = 0;
    state.paceFrames = 0;
    platformShared.quitting = false;
}

bool headlessReadScript(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": cannot read the script: it is a folder";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot read the script: " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int reason = errno;
    std::fclose(f);
    if (failed) {
        error = path + ": cannot read the script: " + std::strerror(reason);
        return false;
    }
    return true;
}

bool headlessLoadScript(std::string_view text, std::string& error) {
    std::vector<ScriptCommand> commands;
    uint64_t lastMs = 0;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        bool isCommand = false;
        ScriptCommand command;
        std::string reason;
        if (!parseLine(line, lastMs, isCommand, command, reason)) {
            error = "line " + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
        if (isCommand) {
            lastMs = command.atMs;
            commands.push_back(std::move(command));
        }
    }
    // A command whose time has already passed takes effect at the next step.
    state.script = std::move(commands);
    state.nextCommand = 0;
    return true;
}

void headlessEndAtScriptEnd() { state.scripted = true; }

void headlessSetTimeOfDayMs(uint32_t ms) {
    state.clockBaseMs = (uint64_t(ms % dayMs) + dayMs - (state.nowUs / 1000) % dayMs) % dayMs;
}

uint64_t headlessNowMs() { return state.nowUs / 1000; }

uint64_t headlessPresentCount() { return state.presentCount; }

// FNV-1a over the pixels, then the palette, eight bytes at a time.
uint64_t headlessFrameChecksum(const uint8_t* screen, const uint8_t* palette) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h](const uint8_t* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            h = (h ^ word) * 0x100000001b3ull;
        }
    };
    add(screen, 64000);
    add(palette, 768);
    return h;
}

uint64_t headlessLastFrameChecksum() {
    if (!state.presented) return 0;
    return headlessFrameChecksum(state.shownScreen, state.shownPalette);
}

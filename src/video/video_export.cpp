// The game's side of a video export: brummelikasto-export started beside
// the game with the file's settings as its arguments (no shell), fed
// through its standard input, answering one line at the start and one at
// the end on its standard output.
#include "video/video_export.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

constexpr const char* programName = "brummelikasto-export";

// The export program beside the game (as built, or installed in one folder),
// or in ../lib/brummelikasto/ from the game's folder (a system's place for
// the programs a program runs); never one found through PATH.
std::string programPath() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return programName;
    std::string folder(self, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/') + 1);
    const std::string beside = folder + programName;
    const std::string installed = folder + "../lib/brummelikasto/" + programName;
    return ::access(beside.c_str(), X_OK) != 0 && ::access(installed.c_str(), X_OK) == 0 ? installed : beside;
}

bool failWith(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// The program's next line, without its newline; empty when it has ended.
std::string answer(VideoExport& v) {
    char line[1024];
    if (!v.fromProgram || !std::fgets(line, sizeof line, v.fromProgram)) return {};
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Waits for the program to end; true when it ended well.
bool reap(VideoExport& v) {
    if (v.toProgram) std::fclose(v.toProgram);
    if (v.fromProgram) std::fclose(v.fromProgram);
    v.toProgram = v.fromProgram = nullptr;
    if (v.program <= 0) return false;
    int status = 0;
    while (::waitpid(v.program, &status, 0) < 0 && errno == EINTR) {
    }
    v.program = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool send(VideoExport& v, const void* bytes, std::size_t n, std::string& error) {
    if (!v.toProgram) return failWith(error, "no video is being written");
    if (std::fwrite(bytes, 1, n, v.toProgram) != n) {
        // The program stopped: its last line says why.
        std::fclose(v.toProgram);
        v.toProgram = nullptr;
        const std::string said = answer(v);
        return failWith(error, said.rfind("error: ", 0) == 0 ? said.substr(7) : "the export program stopped");
    }
    return true;
}

void little32(uint8_t* to, uint32_t v) {
    for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool videoExportBuilt() { return ::access(programPath().c_str(), X_OK) == 0; }

bool videoExportOpen(VideoExport& v, const std::string& path, int blocks, int fps, int soundRate,
                     std::string& error) {
    videoExportAbandon(v);
    v = VideoExport{};
    v.path = path;
    v.fps = fps > 0 ? fps : 60;
    const std::string program = programPath();
    if (::access(program.c_str(), X_OK) != 0)
        return failWith(error, "this build cannot export videos: " + std::string(programName) +
                               " is not beside the game (it is built where FFmpeg's libraries are found, Debian "
                               "packages libavcodec-dev, libavformat-dev, libavutil-dev)");
    // A write to a program that has stopped is an error, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return failWith(error, std::string("cannot start the export: ") + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return failWith(error, std::string("cannot start the export: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string fpsText = std::to_string(v.fps), blocksText = std::to_string(blocks),
                      rateText = std::to_string(soundRate);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()),
                               const_cast<char*>(fpsText.c_str()), const_cast<char*>(blocksText.c_str()),
                               const_cast<char*>(rateText.c_str()), nullptr};
    const int r = ::posix_spawn(&v.program, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (r != 0) {
        ::close(in[1]);
        ::close(out[0]);
        v.program = -1;
        return failWith(error, program + ": cannot start it: " + std::strerror(r));
    }
    v.toProgram = ::fdopen(in[1], "wb");
    v.fromProgram = ::fdopen(out[0], "rb");
    const std::string ready = answer(v);
    std::istringstream words(ready);
    std::string word;
    words >> word >> v.width >> v.height >> v.codec >> v.soundCodec;
    if (word != "ready" || v.width <= 0) {
        reap(v);
        return failWith(error, ready.rfind("error: ", 0) == 0 ? ready.substr(7) : path + ": the export program failed");
    }
    if (v.soundCodec == "-") v.soundCodec.clear();
    return true;
}

bool videoExportFrame(VideoExport& v, const uint8_t* pixels, const uint32_t* colours, std::string& error) {
    uint8_t head[1 + 1024];
    head[0] = 'P';
    for (int i = 0; i < 256; ++i) little32(head + 1 + 4 * i, colours[i]);
    if (!send(v, head, sizeof head, error) || !send(v, pixels, 64000, error)) return false;
    ++v.frames;
    return true;
}

bool videoExportSound(VideoExport& v, const int16_t* samples, int count, std::string& error) {
    if (count <= 0) return true;
    std::vector<uint8_t> record(5 + std::size_t(count) * 2);
    record[0] = 'S';
    little32(&record[1], static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto x = static_cast<uint16_t>(samples[i]);
        record[5 + 2 * std::size_t(i)] = static_cast<uint8_t>(x);
        record[6 + 2 * std::size_t(i)] = static_cast<uint8_t>(x >> 8);
    }
    if (!send(v, record.data(), record.size(), error)) return false;
    v.samples += static_cast<uint64_t>(count);
    return true;
}

bool videoExportFinish(VideoExport& v, std::string& error) {
    const char end = 'E';
    if (!send(v, &end, 1, error)) {
        reap(v);
        return false;
    }
    std::fclose(v.toProgram);
    v.toProgram = nullptr;
    const std::string said = answer(v);
    const bool ended = reap(v);
    if (said == "done" && ended) return true;
    return failWith(error, said.rfind("error: ", 0) == 0 ? said.substr(7) : v.path + ": the export program failed");
}

void videoExportAbandon(VideoExport& v) {
    // Its input cut off, the program removes what it wrote and ends.
    if (v.program > 0) reap(v);
}

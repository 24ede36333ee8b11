// The recorder's replay files: the blocks of a version 2 file appended as the
// match goes, the compact file moved over them at the end, and the file's
// new name in the folder.
#include "match/replay_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "common/new_file.h"
#include "common/png.h"

namespace {

// match-YYYYMMDD-HHMMSS-N.bkr in the folder, local time now.
std::function<std::string(int)> newReplayNames(const std::string& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    prefix += "match-";
    prefix += stamp;
    return [prefix](int n) { return prefix + "-" + std::to_string(n) + ".bkr"; };
}

// Appends the bytes to the stream's file; a failed write is cut off again,
// so the file ends with whole blocks, and nothing more is written.
bool streamWrite(ReplayStream& s, const std::vector<uint8_t>& bytes, std::string& error) {
    if (s.failed || s.fd < 0) {
        error = s.path + ": an earlier write failed";
        return false;
    }
    const off_t before = ::lseek(s.fd, 0, SEEK_END);
    int failure = 0;
    if (writeAllBytes(s.fd, bytes.data(), bytes.size(), failure)) {
        s.crc = crc32(bytes.data(), bytes.size(), s.crc);
        return true;
    }
    if (before >= 0 && ::ftruncate(s.fd, before) != 0) {
        // The reader takes a block cut short as the end of the recording.
    }
    s.failed = true;
    s.failure = failure;
    error = s.path + ": " + std::strerror(failure);
    return false;
}

// The finished file written beside the stream's and moved over it.
bool replaceWithFinished(const ReplayStream& s, const Replay& r) {
    const std::string part = s.path + ".part";
    int fd = -1;
    std::string ignored;
    if (openNewFile(part, fd, ignored) != NewFileResult::Written) return false;
    const std::vector<uint8_t> bytes = encodeReplay(r);
    int failure = 0;
    bool done = writeAllBytes(fd, bytes.data(), bytes.size(), failure) && ::fsync(fd) == 0;
    done = ::close(fd) == 0 && done;
    done = done && ::rename(part.c_str(), s.path.c_str()) == 0;
    if (!done) ::unlink(part.c_str());
    return done;
}

}  // namespace

bool replayStreamOpen(ReplayStream& s, const std::string& folder, const Replay& r, std::string& error) {
    s = ReplayStream{};
    s.fd = createFirstFreeFile(newReplayNames(folder), 1, 10000, s.path, error);
    if (s.fd < 0) {
        s.failed = true;
        s.failure = errno;
        return false;
    }
    s.lastFrame = replayFirstPrevious(r);
    if (streamWrite(s, replayHeader(r), error) && replayStreamAppend(s, r, error)) return true;
    // A file without its header would be no replay at all.
    replayStreamClose(s);
    ::unlink(s.path.c_str());
    return false;
}

bool replayStreamAppend(ReplayStream& s, const Replay& r, std::string& error) {
    if (s.frames == r.frames.size() && s.seeds == r.seeds.size() && s.states == r.randomStates.size()) return true;
    std::vector<uint8_t> block;
    replayPutFramesBlock(block, r, s.frames, s.seeds, s.states, s.lastFrame);
    if (!streamWrite(s, block, error)) return false;
    s.frames = r.frames.size();
    s.seeds = r.seeds.size();
    s.states = r.randomStates.size();
    if (!r.frames.empty()) s.lastFrame = r.frames.back();
    return true;
}

bool replayStreamFinish(ReplayStream& s, const Replay& r, std::string& error) {
    bool done = !s.failed && s.fd >= 0;
    if (done && !replaceWithFinished(s, r)) {
        // No room for the compact file: the rest and the end go after the blocks.
        std::vector<uint8_t> end;
        done = replayStreamAppend(s, r, error);
        if (done) {
            replayPutEndBlock(end, r, s.crc);
            done = streamWrite(s, end, error);
        }
    } else if (!done) {
        error = s.path + ": an earlier write failed";
    }
    replayStreamClose(s);
    return done;
}

void replayStreamClose(ReplayStream& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

std::string writeReplayFile(const std::string& folder, const Replay& replay, std::string& error) {
    const std::vector<uint8_t> bytes = encodeReplay(replay);
    return writeFirstFreeFile(newReplayNames(folder), 1, 10000, bytes.data(), bytes.size(), error);
}

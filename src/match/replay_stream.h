// Replay files as the recorder writes them into the recording folder: the
// file of a match written as the match goes, and a whole replay written at
// once. The format itself is match/replay.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "match/replay.h"

// A replay file written as the match goes: created with the header at the
// kick-off, the frames appended as they come (replayStreamAppend at least
// once a second), so that a game killed during the match leaves a file that
// plays back up to the last append. The finished file replaces it in its
// compact form, or failing that its end is appended.
struct ReplayStream {
    int fd = -1;
    std::string path;
    uint32_t crc = 0;  // CRC-32 of the bytes in the file so far
    uint16_t lastFrame = 0;  // the frame the next block's runs start from
    std::size_t frames = 0, seeds = 0, states = 0;  // how many of the replay's are in the file
    bool failed = false;  // a write failed: nothing more is written
    int failure = 0;      // the errno of the write that failed
};
// Creates the file in the folder under a new name match-YYYYMMDD-HHMMSS-N.bkr
// (local time of the kick-off) with the replay's header and what it holds.
bool replayStreamOpen(ReplayStream& stream, const std::string& folder, const Replay& replay, std::string& error);
// Appends the frames, seeds and random states the file does not hold yet.
bool replayStreamAppend(ReplayStream& stream, const Replay& replay, std::string& error);
// The replay is over (its end and score are set): the file is finished and
// closed. On a failed write the blocks written before stay readable.
bool replayStreamFinish(ReplayStream& stream, const Replay& replay, std::string& error);
// Closes the file as it is.
void replayStreamClose(ReplayStream& stream);

// Writes the replay into the folder under a new name
// match-YYYYMMDD-HHMMSS-N.bkr (local time, N from 1, never replacing a
// file). Returns the path, or an empty string with the reason in error.
std::string writeReplayFile(const std::string& folder, const Replay& replay, std::string& error);

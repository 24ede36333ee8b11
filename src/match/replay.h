// A recorded match and its file: the choices and options the match was
// played with, the match state it carried over from before, and per frame
// the players' actions and the clock second the rules saw, so that the match
// can be run again frame for frame. The layout is described in docs/replay-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "rules/match_state.h"

// The version written; version 1 files are read as well.
inline constexpr uint16_t replayFormatVersion = 2;

// The frame bits of the two players' actions, in the order of the keys that
// first played them: player 1's up, left, right, down and catch (the arrows
// and P), player 2's up, left, down, right and catch (W, A, S, D and Tab).
int replayActionBit(int player, uint8_t actionBit);
// A frame's key bits from the players' actions (FrameInput::actions), and back.
uint16_t replayKeysOf(const uint8_t actions[3]);
void replayActionsOf(uint16_t keyBits, uint8_t actions[3]);

// One frame: bits 0 to 9 the actions held (replayActionBit), bits 10 to 15
// the time-of-day second (0 to 59) the clock step saw.
inline uint16_t replayFrame(uint16_t keyBits, uint16_t second) {
    return static_cast<uint16_t>((keyBits & 0x3FF) | (second << 10));
}
inline uint16_t replayFrameKeys(uint16_t frame) { return frame & 0x3FF; }
inline uint16_t replayFrameSecond(uint16_t frame) { return frame >> 10; }

// The match generator's state put back before a frame: recordings made
// while the pause menu drew from the match's generator carry one per pause.
struct ReplayRandomState {
    uint32_t frame;  // index of the frame before which the state applies
    uint64_t state;
};

struct Replay {
    uint8_t arena = 1;              // chosenArena
    uint8_t paddle[3] = {0, 1, 1};  // chosenPaddle[1], chosenPaddle[2]
    Options options;
    std::string name[3];            // name[1], name[2]: CP437, up to 255 bytes
    uint16_t fps = 60;              // the pace the match was shown at (0 unpaced)
    // Match state that a match takes over from the one before it.
    uint16_t lastSecond = 0;
    uint8_t paddleFrictionCount = 0;
    uint8_t ballRollCount = 0;
    uint8_t catchHeld[3] = {};
    uint8_t carrying[3] = {};
    uint8_t flickerPosition = 0;
    // The match itself.
    std::vector<uint16_t> frames;          // one per frame of the rules
    std::vector<uint32_t> seeds;           // one per kick-off
    std::vector<ReplayRandomState> randomStates;
    // How it ended. A recording cut short (the game was killed during the
    // match) is not complete: it has no end, and outcome and score mean nothing.
    bool complete = true;
    MatchOutcome outcome = MatchOutcome::TimeUp;
    uint8_t score[3] = {};
};

// The most frames a five-minute match can have at the pace (0: unpaced, at
// most one frame a millisecond): the clock's seconds with a few to spare,
// and a kick-off frame for every goal.
uint32_t replayFrameLimit(uint16_t fps);

// The finished file of the replay in the current version.
std::vector<uint8_t> encodeReplay(const Replay& replay);
// The file in the layout of version 1 (no longer written by the game).
std::vector<uint8_t> encodeReplayVersion1(const Replay& replay);
// Parses a replay held in memory; false with a one-line reason for a file
// that is damaged, cut short before its first frames, of another format or
// version, whose values are out of range or that holds more frames than a
// match can have. A version 2 file without its end is read as far as its
// blocks are whole, as an incomplete recording.
bool decodeReplay(const uint8_t* data, std::size_t size, Replay& replay, std::string& error);

// Reads a replay file; false with a one-line reason, also for a path that is
// not a regular file (a folder, a FIFO: nothing waits for a writer).
bool readReplayFile(const std::string& path, Replay& replay, std::string& error);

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

// The checksum closing a replay file: CRC-32 (as in PNG and zip).
uint32_t replayChecksum(const uint8_t* data, std::size_t size);

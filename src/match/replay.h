// A recorded match and its file: the choices and options the match was
// played with, the match state it carried over from before, and per frame
// the players' actions and the clock second the rules saw, so that the match
// can be run again frame for frame. The layout is described in docs/replay-format.md.
// This is the format alone (both versions: read, write, check); the files a
// match records are written by match/replay_stream.h.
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

// The pieces of a version 2 file, for a writer that puts the blocks one
// after another as the match goes (match/replay_stream.h):
// the header;
std::vector<uint8_t> replayHeader(const Replay& replay);
// the frame the file's first run follows (keys 0 in the carried-over second);
uint16_t replayFirstPrevious(const Replay& replay);
// a frames block of the replay's frames, seeds and random states from the
// given ones to its last, the first run following the frame prev;
void replayPutFramesBlock(std::vector<uint8_t>& out, const Replay& replay, std::size_t frame, std::size_t seed,
                          std::size_t state, uint16_t prev);
// the end block, after bytes whose CRC-32 is crcBefore.
void replayPutEndBlock(std::vector<uint8_t>& out, const Replay& replay, uint32_t crcBefore);

// The checksum closing a replay file: CRC-32 (as in PNG and zip).
uint32_t replayChecksum(const uint8_t* data, std::size_t size);

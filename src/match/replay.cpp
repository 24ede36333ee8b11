/*
 * Turns a recorded match into bytes and back, in two file formats. Writing version 2 is a fixed
 * sequence: the header, one or more frames blocks, then the end block, with each frames block
 * picking up where the one before it stopped. Reading goes from readReplayFile to decodeReplay,
 * which picks a decoder by the version number; the decoder fills a Replay of its own and moves it
 * to the caller only after the last check, so a failed read leaves the caller's replay as it was
 * and a reason in error. Frames are stored as runs relative to the frame before, so writer and
 * reader must start from the same previous frame and carry it along in step.
 */
#include "match/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/png.h"

namespace {

// The version follows at offset 8 in both formats, so the first ten bytes are enough to choose a
// decoder.
constexpr char magic[8] = {'B', 'K', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::size_t headerSize = 14;  // version 1: magic, version, file length
// The 12 setup bytes that both versions share, then one byte for the end and one for each player's
// score.
constexpr std::size_t fixedSize = 15;   // version 1: choices, options, carried state, end
constexpr std::size_t setupSize = 12;   // version 2: choices, options, carried state
constexpr std::size_t checksumSize = 4;
// More than the largest match a replay can hold (version 1 at 1000 frames a
// second); keeps a stray huge file from being read whole.
constexpr std::size_t largestFile = 4u * 1024u * 1024u;
// The blocks of a version 2 file.
constexpr uint8_t framesBlock = 'F';
constexpr uint8_t endBlock = 'E';

// Bits of the options byte and of the paddle flags byte.
enum : uint8_t { ShadowsBit = 1, GoalKickBit = 2, ClockBit = 4, RefereeBit = 8, PaddlesBit = 16 };
// All four bits together make 15, and the five option bits above make 31; checkValues refuses
// anything larger, so a new bit needs its limit raised there too.
enum : uint8_t { Catch1Bit = 1, Carry1Bit = 2, Catch2Bit = 4, Carry2Bit = 8 };

void put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Numbers go low byte first whatever the machine's own order: 0x1234 is written as 34 12. The
// wider writers are built from this one and keep the same order.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v >> 16));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    put32(out, static_cast<uint32_t>(v));
    put32(out, static_cast<uint32_t>(v >> 32));
}

// The get functions check no bounds: the caller must already hold enough bytes, normally from a
// Reader's take.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }
uint64_t get64(const uint8_t* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }

uint8_t flag(bool on, uint8_t bit) { return on ? bit : 0; }

// Bytes of the file read in order; every take is checked against the end.
struct Reader {
    const uint8_t* data;
    std::size_t end;  // the bytes before the checksum
    std::size_t pos;
    // Gives a pointer to the next n bytes and steps past them, or null with the position unchanged
    // when fewer are left. The test subtracts instead of adding n to pos, so a huge n cannot wrap
    // around; this relies on pos never being past end.
    const uint8_t* take(std::size_t n) {
        if (n > end - pos) return nullptr;
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
};

// Returns false in every case, so that a check can store its reason and leave the function in one
// statement.
bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

// Per player, the frame bit of each action: up, down, left, right, catch.
constexpr int actionBits[3][5] = {{-1, -1, -1, -1, -1}, {0, 3, 1, 2, 4}, {5, 7, 6, 8, 9}};
// The columns of actionBits follow this order, so the two tables must change together. A frame's
// keys fill bits 0 to 9: player 1 has 0 to 4, player 2 has 5 to 9.
constexpr uint8_t actionOrder[5] = {action::up, action::down, action::left, action::right, action::grab};

}  // namespace

// Expects a single action bit, since it is compared for equality; a combination of actions, an
// unknown one or a player other than 1 or 2 gives -1.
int replayActionBit(int player, uint8_t actionBit) {
    if (player < 1 || player > 2) return -1;
    for (int k = 0; k < 5; ++k)
        if (actionOrder[k] == actionBit) return actionBits[player][k];
    return -1;
}

// Packs both players' actions into one word; actions[0] is not read. Player 2 holding up and catch
// gives bits 5 and 9, so 0x220.
uint16_t replayKeysOf(const uint8_t actions[3]) {
    unsigned bits = 0;
    for (int p = 1; p <= 2; ++p)
        for (int k = 0; k < 5; ++k)
            if (actions[p] & actionOrder[k]) bits |= 1u << actionBits[p][k];
    return static_cast<uint16_t>(bits);
}

// The reverse of replayKeysOf: all three entries are overwritten, and bits above 9 are ignored.
void replayActionsOf(uint16_t keyBits, uint8_t actions[3]) {
    actions[0] = 0;
    for (int p = 1; p <= 2; ++p) {
        actions[p] = 0;
        for (int k = 0; k < 5; ++k)
            if ((keyBits >> actionBits[p][k]) & 1) actions[p] = static_cast<uint8_t>(actions[p] | actionOrder[k]);
    }
}

uint32_t replayChecksum(const uint8_t* data, std::size_t size) { return crc32(data, size); }

uint32_t replayFrameLimit(uint16_t fps) {
    // A pace of 0 is a legal value and is counted as 1000 frames a second, the highest pace
    // checkValues lets through. At 60 the limit is 305 * 60 + 512 = 18812 frames.
    const uint32_t perSecond = fps == 0 ? 1000u : fps;
    return (5u * 60u + 5u) * perSecond + 512u;
}

namespace {

// --- Parts shared by both versions ---

uint8_t optionBitsOf(const Options& o) {
    return static_cast<uint8_t>(flag(o.showShadows, ShadowsBit) | flag(o.goalKick, GoalKickBit) |
                                flag(o.showClock, ClockBit) | flag(o.showReferee, RefereeBit) |
                                flag(o.showPaddles, PaddlesBit));
}

uint8_t paddleBitsOf(const Replay& r) {
    return static_cast<uint8_t>(flag(r.catchHeld[1], Catch1Bit) | flag(r.carrying[1], Carry1Bit) |
                                flag(r.catchHeld[2], Catch2Bit) | flag(r.carrying[2], Carry2Bit));
}

uint8_t endOf(MatchOutcome outcome) {
    // The numbers are part of the file format and are read back by takeEnd; any outcome other than
    // Quit or Closed is written as 0, which reads back as TimeUp.
    return outcome == MatchOutcome::Quit ? 1 : outcome == MatchOutcome::Closed ? 2 : 0;
}

// The choices, options and carried-over state, as both versions hold them.
void putSetup(std::vector<uint8_t>& out, const Replay& r) {
    // The order and widths here must match the offsets in takeSetup: eight single bytes and two
    // 16-bit values, 12 bytes in all.
    put8(out, r.arena);
    put8(out, r.paddle[1]);
    put8(out, r.paddle[2]);
    put8(out, optionBitsOf(r.options));
    put16(out, r.fps);
    put16(out, r.lastSecond);
    put8(out, r.paddleFrictionCount);
    put8(out, r.ballRollCount);
    put8(out, paddleBitsOf(r));
    put8(out, r.flickerPosition);
}

void putNames(std::vector<uint8_t>& out, const Replay& r) {
    for (int p = 1; p <= 2; ++p) {
        // The length has to fit in one byte, so a longer name is cut to its first 255 bytes. No
        // terminator is written.
        const std::size_t n = r.name[p].size() < 255 ? r.name[p].size() : 255;
        put8(out, static_cast<uint8_t>(n));
        out.insert(out.end(), r.name[p].begin(), r.name[p].begin() + static_cast<std::ptrdiff_t>(n));
    }
}

// The 12 setup bytes; the option and paddle bits are checked with the values.
void takeSetup(const uint8_t* f, Replay& r, uint8_t& optionBits, uint8_t& paddleBits) {
    r.arena = f[0];
    r.paddle[1] = f[1];
    r.paddle[2] = f[2];
    // The raw byte is handed back because unpacking it drops any unknown bits; only the raw value
    // lets checkValues notice them.
    optionBits = f[3];
    r.options.showShadows = (optionBits & ShadowsBit) ? 1 : 0;
    r.options.goalKick = (optionBits & GoalKickBit) ? 1 : 0;
    r.options.showClock = (optionBits & ClockBit) ? 1 : 0;
    r.options.showReferee = (optionBits & RefereeBit) ? 1 : 0;
    r.options.showPaddles = (optionBits & PaddlesBit) ? 1 : 0;
    r.fps = get16(f + 4);
    r.lastSecond = get16(f + 6);
    r.paddleFrictionCount = f[8];
    r.ballRollCount = f[9];
    paddleBits = f[10];
    r.catchHeld[1] = (paddleBits & Catch1Bit) ? 1 : 0;
    r.carrying[1] = (paddleBits & Carry1Bit) ? 1 : 0;
    r.catchHeld[2] = (paddleBits & Catch2Bit) ? 1 : 0;
    r.carrying[2] = (paddleBits & Carry2Bit) ? 1 : 0;
    r.flickerPosition = f[11];
}

bool takeNames(Reader& in, Replay& r, std::string& error) {
    for (int p = 1; p <= 2; ++p) {
        const uint8_t* n = in.take(1);
        // An empty name is valid: taking zero bytes still gives a pointer, so null here means only
        // that the file ended too early.
        const uint8_t* text = n ? in.take(*n) : nullptr;
        if (!text) return fail(error, "the replay is cut short within player " + std::to_string(p) + "'s name");
        r.name[p].assign(reinterpret_cast<const char*>(text), *n);
    }
    return true;
}

bool takeEnd(uint8_t end, Replay& r, std::string& error) {
    if (end > 2) return fail(error, "the replay ends in an unknown way (" + std::to_string(end) + ")");
    r.outcome = end == 1 ? MatchOutcome::Quit : end == 2 ? MatchOutcome::Closed : MatchOutcome::TimeUp;
    return true;
}

std::string tooManyFrames(uint64_t frames, uint16_t fps) {
    return "the replay's " + std::to_string(frames) + " frames are more than a five-minute match at " +
           std::to_string(fps) + " frames per second can have";
}

// Values the game could never have written.
bool checkValues(const Replay& r, uint8_t optionBits, uint8_t paddleBits, std::string& error) {
    if (r.arena < 1 || r.arena > 4) return fail(error, "the replay names arena " + std::to_string(r.arena) + " (1 to 4)");
    for (int p = 1; p <= 2; ++p)
        if (r.paddle[p] < 1 || r.paddle[p] > 16)
            return fail(error, "the replay gives player " + std::to_string(p) + " paddle " +
                                   std::to_string(r.paddle[p]) + " (1 to 16)");
    if (optionBits > 31 || paddleBits > 15) return fail(error, "the replay has unknown option bits");
    if (r.fps > 1000) return fail(error, "the replay's pace of " + std::to_string(r.fps) + " frames per second is out of range");
    // This second also starts the run coding, through replayFirstPrevious, so it must be a real
    // clock second.
    if (r.lastSecond > 59) return fail(error, "the replay's last clock second " + std::to_string(r.lastSecond) + " is out of range");
    if (r.flickerPosition > 50) return fail(error, "the replay's flicker position is out of range");
    return true;
}

// Runs once all frames, seeds and random states are in, for both versions. A replay without a
// frame or without a kick-off seed is refused.
bool checkFrames(const Replay& r, std::string& error) {
    if (r.frames.size() > replayFrameLimit(r.fps)) return fail(error, tooManyFrames(r.frames.size(), r.fps));
    if (r.frames.empty()) return fail(error, "the replay holds no frame");
    if (r.seeds.empty()) return fail(error, "the replay holds no kick-off");
    // A version 2 run can spell out a second of up to 63, which is all takeRun tests; 60 to 63 are
    // caught here.
    for (std::size_t i = 0; i < r.frames.size(); ++i)
        if (replayFrameSecond(r.frames[i]) > 59)
            return fail(error, "the replay's frame " + std::to_string(i + 1) + " has a clock second out of range");
    for (std::size_t i = 0; i < r.randomStates.size(); ++i) {
        const uint32_t at = r.randomStates[i].frame;
        // Random states must name existing frames, counted from 0, in strictly rising order; two
        // states for the same frame are refused as well.
        if (at >= r.frames.size() || (i > 0 && at <= r.randomStates[i - 1].frame))
            return fail(error, "the replay's random states are out of order");
    }
    return true;
}

// --- Version 1: fixed counts, one word per frame ---

bool decodeVersion1(const uint8_t* data, std::size_t size, Replay& replay, std::string& error) {
    // decodeReplay has made sure that the 14 header bytes are there. The stored length must equal
    // the file's size exactly, which tells a cut file from one with bytes added.
    const uint32_t length = get32(data + 10);
    if (size < length)
        return fail(error, "the replay is cut short (" + std::to_string(size) + " of " + std::to_string(length) +
                               " bytes)");
    if (size > length)
        return fail(error, "the replay has " + std::to_string(size - length) + " bytes past its end");
    // The smallest layout is 14 + 15 + 2 + 12 + 4 = 47 bytes: two empty names take one length byte
    // each, and the three counts take 12. Past this test the take of the fixed part cannot fail.
    if (length < headerSize + fixedSize + 2 + 12 + checksumSize)
        return fail(error, "the replay's length (" + std::to_string(length) + " bytes) is too short for a replay");

    // The reader stops before the checksum, so no name or count can reach into it.
    Reader in{data, size - checksumSize, headerSize};
    Replay r;
    const uint8_t* f = in.take(fixedSize);
    uint8_t optionBits = 0, paddleBits = 0;
    takeSetup(f, r, optionBits, paddleBits);
    const uint8_t end = f[12];
    r.score[1] = f[13];
    r.score[2] = f[14];
    if (!takeNames(in, r, error)) return false;
    const uint8_t* counts = in.take(12);
    if (!counts) return fail(error, "the replay is cut short before its counts");
    const uint32_t frameCount = get32(counts);
    const uint32_t seedCount = get32(counts + 4);
    const uint32_t stateCount = get32(counts + 8);
    // Each count is checked with the ones before it, so that no sum can run
    // past the end of the file.
    const uint64_t need = uint64_t{frameCount} * 2 + uint64_t{seedCount} * 4 + uint64_t{stateCount} * 12;
    // For 100 frames, 1 seed and 1 random state, need is 200 + 4 + 12 = 216 bytes, and exactly
    // that many must be left. The products are 64 bits wide, as a damaged 32-bit count times its
    // item size could wrap to something that seems to fit.
    const std::size_t left = in.end - in.pos;
    if (uint64_t{frameCount} * 2 > left)
        return fail(error, "the replay's frame count (" + std::to_string(frameCount) +
                               ") runs past the end of the file");
    if (uint64_t{frameCount} * 2 + uint64_t{seedCount} * 4 > left)
        return fail(error, "the replay's seed count (" + std::to_string(seedCount) +
                               ") runs past the end of the file");
    if (need > left)
        return fail(error, "the replay's random state count (" + std::to_string(stateCount) +
                               ") runs past the end of the file");
    // With need equal to left, none of the takes below can return null, which is why their results
    // are used unchecked.
    if (need < left) return fail(error, "the replay has " + std::to_string(left - need) + " stray bytes before its checksum");
    if (replayChecksum(data, size - checksumSize) != get32(data + size - checksumSize))
        return fail(error, "the replay is damaged (its checksum does not match)");
    if (frameCount > replayFrameLimit(r.fps)) return fail(error, tooManyFrames(frameCount, r.fps));

    r.frames.resize(frameCount);
    for (uint16_t& frame : r.frames) frame = get16(in.take(2));
    r.seeds.resize(seedCount);
    for (uint32_t& seed : r.seeds) seed = get32(in.take(4));
    r.randomStates.resize(stateCount);
    for (ReplayRandomState& s : r.randomStates) {
        const uint8_t* p = in.take(12);
        s.frame = get32(p);
        s.state = get64(p + 4);
    }
    if (!checkValues(r, optionBits, paddleBits, error) || !takeEnd(end, r, error) || !checkFrames(r, error))
        return false;
    replay = std::move(r);
    return true;
}

// --- Version 2: a header, then blocks of frame runs, then the end ---

void putVarint(std::vector<uint8_t>& out, uint32_t v) {
    // Seven bits go into each byte, lowest first, and the top bit says that more follow: 300
    // becomes AC 02.
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

bool takeVarint(Reader& in, uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const uint8_t* b = in.take(1);
        if (!b) return false;
        // Four bytes carry 28 bits, so the fifth may add only the last four; this also refuses a
        // fifth byte that asks for a sixth.
        if (shift == 28 && *b > 0x0F) return false;  // past 32 bits
        v |= static_cast<uint32_t>(*b & 0x7F) << shift;
        if (!(*b & 0x80)) return true;
    }
    return false;
}

uint16_t nextSecondOf(uint16_t frame) { return static_cast<uint16_t>((replayFrameSecond(frame) + 1) % 60); }

// One run of count equal frames after the frame prev. Most runs need one
// or two bytes: the clock's next second with the same keys (one byte, for a
// run of up to 126 frames), or new keys in the same or the next second (two
// bytes, up to 15 frames).
void putRun(std::vector<uint8_t>& out, uint16_t prev, uint16_t frame, uint32_t count) {
    // count must be at least 1, since each form stores it less some base. 130 frames of the next
    // second with the same keys become 126 and then the varint 3.
    const uint16_t keys = replayFrameKeys(frame), second = replayFrameSecond(frame);
    const bool nextSecond = second == nextSecondOf(prev);
    if (nextSecond && keys == replayFrameKeys(prev)) {
        if (count <= 126) {
            put8(out, static_cast<uint8_t>(count - 1));
        } else {
            put8(out, 126);
            putVarint(out, count - 127);
        }
    } else if (nextSecond || second == replayFrameSecond(prev)) {
        // The ten key bits are split six and four over two bytes. Keys 0x220 for 3 frames in the
        // same second give A2 02; for 20 frames the low four bits of the second byte are 15 and
        // the varint 4 follows. A run that a block boundary cuts in two also continues in this
        // form, with keys and second both unchanged.
        put8(out, static_cast<uint8_t>(0x80 | (nextSecond ? 0x40 : 0) | (keys >> 4)));
        if (count <= 15) {
            put8(out, static_cast<uint8_t>(((keys & 15) << 4) | (count - 1)));
        } else {
            put8(out, static_cast<uint8_t>(((keys & 15) << 4) | 15));
            putVarint(out, count - 16);
        }
    } else {
        // The full form, for a second that is neither the previous one nor the next: 127 as a
        // marker, then second, keys and count written out.
        put8(out, 127);
        put8(out, static_cast<uint8_t>(second));
        put16(out, keys);
        putVarint(out, count - 1);
    }
}

// A run read back: false for one that is cut short or out of range.
bool takeRun(Reader& in, uint16_t prev, uint16_t& frame, uint32_t& count) {
    // The first byte picks the form: below 126 a short run, 126 a long one, 127 the full form, and
    // from 128 up the two-byte form. The tests must mirror putRun exactly.
    const uint8_t* h = in.take(1);
    if (!h) return false;
    uint32_t extra = 0;
    if (*h < 126) {
        frame = replayFrame(replayFrameKeys(prev), nextSecondOf(prev));
        count = *h + 1u;
        return true;
    }
    if (*h == 126) {
        frame = replayFrame(replayFrameKeys(prev), nextSecondOf(prev));
        // The limit keeps the sum below from wrapping to a small count; the other forms guard
        // their own additions in the same way.
        if (!takeVarint(in, extra) || extra > 0xFFFFFFFFu - 127) return false;
        count = extra + 127;
        return true;
    }
    if (*h == 127) {
        const uint8_t* p = in.take(3);
        if (!p || p[0] > 63 || get16(p + 1) > 0x3FF || !takeVarint(in, extra) || extra == 0xFFFFFFFFu) return false;
        frame = replayFrame(get16(p + 1), p[0]);
        count = extra + 1;
        return true;
    }
    const uint8_t* low = in.take(1);
    if (!low) return false;
    // The reverse of the split in putRun: A2 02 gives 0x22 << 4 | 0 = 0x220, and a count of 2 + 1
    // = 3.
    const uint16_t keys = static_cast<uint16_t>(((*h & 0x3F) << 4) | (*low >> 4));
    frame = replayFrame(keys, (*h & 0x40) ? nextSecondOf(prev) : replayFrameSecond(prev));
    count = (*low & 15) + 1u;
    // Low bits of 15 make 16 here, which stands for 16 or more, with the rest in a varint.
    if (count < 16) return true;
    if (!takeVarint(in, extra) || extra > 0xFFFFFFFFu - 16) return false;
    count = extra + 16;
    return true;
}

// A block: its kind, the length of its content, the content, and the CRC-32
// of the block (of the end block: of the whole file before it).
void closeBlock(std::vector<uint8_t>& out, uint8_t kind, const std::vector<uint8_t>& content, uint32_t crcBefore,
                bool wholeFile) {
    // The sum covers the kind, the length and the content, starting at this block, so out may
    // already hold earlier parts of the file. For the end block the sum continues from crcBefore,
    // which must therefore cover every byte of the file ahead of this block.
    const std::size_t start = out.size();
    put8(out, kind);
    putVarint(out, static_cast<uint32_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    put32(out, crc32(out.data() + start, out.size() - start, wholeFile ? crcBefore : 0));
}

// The content of a frames block into the replay.
bool takeFramesBlock(Reader in, Replay& r, uint16_t& prev, std::string& error) {
    const std::string malformed = "the replay is damaged (a block of frames does not hold together)";
    uint32_t seeds = 0, states = 0;
    // Dividing the bytes left, instead of multiplying the count, cannot overflow, and it
    // guarantees that each take in the loop succeeds. The random states below are tested the same
    // way.
    if (!takeVarint(in, seeds) || seeds > (in.end - in.pos) / 4) return fail(error, malformed);
    for (uint32_t i = 0; i < seeds; ++i) r.seeds.push_back(get32(in.take(4)));
    if (!takeVarint(in, states) || states > (in.end - in.pos) / 12) return fail(error, malformed);
    for (uint32_t i = 0; i < states; ++i) {
        const uint8_t* p = in.take(12);
        r.randomStates.push_back({get32(p), get64(p + 4)});
    }
    const uint32_t limit = replayFrameLimit(r.fps);
    while (in.pos < in.end) {
        uint16_t frame = 0;
        uint32_t count = 0;
        if (!takeRun(in, prev, frame, count)) return fail(error, malformed);
        // Tested before the frames are added, because a few bytes can claim billions of them. The
        // subtraction cannot go below zero, since each earlier run passed the same test.
        if (count > limit - r.frames.size()) return fail(error, tooManyFrames(uint64_t{r.frames.size()} + count, r.fps));
        r.frames.insert(r.frames.end(), count, frame);
        // prev belongs to the caller and lives on past this block, so the first run of the next
        // block is read against the last frame of this one.
        prev = frame;
    }
    return true;
}

bool decodeVersion2(const uint8_t* data, std::size_t size, Replay& replay, std::string& error) {
    // Reading starts after the magic and the version. No checksum is held back from the end, as
    // each block carries its own.
    Reader in{data, size, 10};
    Replay r;
    const uint8_t* setup = in.take(setupSize);
    if (!setup) return fail(error, "the replay is cut short within its header");
    uint8_t optionBits = 0, paddleBits = 0;
    takeSetup(setup, r, optionBits, paddleBits);
    if (!takeNames(in, r, error)) return false;
    const uint8_t* headerCrc = in.take(4);
    if (!headerCrc) return fail(error, "the replay is cut short within its header");
    if (replayChecksum(data, in.pos - 4) != get32(headerCrc))
        return fail(error, "the replay is damaged (its header's checksum does not match)");
    // The values are checked before any block is read: the frame limit depends on fps, and the
    // first previous frame on lastSecond.
    if (!checkValues(r, optionBits, paddleBits, error)) return false;

    uint16_t prev = replayFirstPrevious(r);
    r.complete = false;
    // Blocks follow until the end block; a block cut short is where a
    // recording stopped.
    while (in.pos < size) {
        const std::size_t start = in.pos;
        const uint8_t kind = *in.take(1);
        if (kind != framesBlock && kind != endBlock)
            return fail(error, "the replay is damaged (an unknown block at byte " + std::to_string(start) + ")");
        uint32_t length = 0;
        // A block whose length cannot be read, or whose content and four CRC bytes do not fit in
        // the file, ends the loop without an error, and the frames of the blocks before it are
        // kept. The order matters: length is compared first, so that the subtraction after it
        // cannot wrap.
        if (!takeVarint(in, length) || length > size - in.pos || size - in.pos - length < 4) break;
        // A reader limited to this block's content, so that a bad run inside it cannot read on
        // into the CRC or the next block.
        Reader content{data, in.pos + length, in.pos};
        in.pos += length;
        const uint32_t crc = get32(in.take(4));
        if (kind == framesBlock) {
            if (crc32(data + start, content.end - start) != crc)
                return fail(error, "the replay is damaged (a block's checksum does not match)");
            if (!takeFramesBlock(content, r, prev, error)) return false;
            continue;
        }
        // The end block's sum runs from the first byte of the file, so it also covers the header
        // and the earlier blocks together with their CRCs.
        if (replayChecksum(data, content.end) != crc)
            return fail(error, "the replay is damaged (its checksum does not match)");
        // Nothing may follow the end block; this also means that the loop stops once it has been
        // read.
        if (in.pos < size) return fail(error, "the replay has " + std::to_string(size - in.pos) + " bytes past its end");
        const uint8_t* end = content.take(3);
        uint32_t frames = 0, seeds = 0;
        // The totals must match what the blocks delivered, and the content must be used up to its
        // last byte.
        if (!end || !takeVarint(content, frames) || !takeVarint(content, seeds) || content.pos != content.end ||
            frames != r.frames.size() || seeds != r.seeds.size())
            return fail(error, "the replay is damaged (its end does not match its frames)");
        if (!takeEnd(end[0], r, error)) return false;
        r.score[1] = end[1];
        r.score[2] = end[2];
        r.complete = true;
    }
    if (!r.complete && r.frames.empty()) return fail(error, "the replay is cut short before its first frames");
    // Without an end block there is no stored outcome, so the match counts as closed; the scores
    // are not filled in from the file either.
    if (!r.complete) r.outcome = MatchOutcome::Closed;
    if (!checkFrames(r, error)) return false;
    replay = std::move(r);
    return true;
}

}  // namespace

// The frame assumed before the first one: no keys held, and the clock second carried into the
// match. Writer and reader must both start from it, or the first run decodes to a different second
// or different keys.
uint16_t replayFirstPrevious(const Replay& r) { return replayFrame(0, r.lastSecond); }

// Needs only the setup and the names, so it can be written before there are any frames. Its
// checksum covers everything from the magic on.
std::vector<uint8_t> replayHeader(const Replay& r) {
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    put16(out, 2);
    putSetup(out, r);
    putNames(out, r);
    put32(out, replayChecksum(out.data(), out.size()));
    return out;
}

void replayPutFramesBlock(std::vector<uint8_t>& out, const Replay& r, std::size_t frame, std::size_t seed,
                          std::size_t state, uint16_t prev) {
    // frame, seed and state are the indexes of the first items not yet written, and prev is the
    // frame just before frame. Whatever was added since then goes into this block, so a caller
    // writing several blocks must move all of them forward together.
    std::vector<uint8_t> content;
    putVarint(content, static_cast<uint32_t>(r.seeds.size() - seed));
    for (std::size_t i = seed; i < r.seeds.size(); ++i) put32(content, r.seeds[i]);
    putVarint(content, static_cast<uint32_t>(r.randomStates.size() - state));
    for (std::size_t i = state; i < r.randomStates.size(); ++i) {
        // The frame number is written as stored, counted from the start of the match and not from
        // the start of the block.
        put32(content, r.randomStates[i].frame);
        put64(content, r.randomStates[i].state);
    }
    // Each pass takes the longest stretch of equal frames: A A A B becomes a run of 3 and a run of
    // 1. With nothing new to write, the loop is skipped and the block holds no runs.
    for (std::size_t i = frame; i < r.frames.size();) {
        std::size_t j = i + 1;
        while (j < r.frames.size() && r.frames[j] == r.frames[i]) ++j;
        putRun(content, prev, r.frames[i], static_cast<uint32_t>(j - i));
        prev = r.frames[i];
        i = j;
    }
    closeBlock(out, framesBlock, content, 0, false);
}

void replayPutEndBlock(std::vector<uint8_t>& out, const Replay& r, uint32_t crcBefore) {
    std::vector<uint8_t> content;
    put8(content, endOf(r.outcome));
    put8(content, r.score[1]);
    put8(content, r.score[2]);
    // These are totals for the whole replay, not for the last block; decodeVersion2 compares them
    // with what it has gathered.
    putVarint(content, static_cast<uint32_t>(r.frames.size()));
    putVarint(content, static_cast<uint32_t>(r.seeds.size()));
    closeBlock(out, endBlock, content, crcBefore, true);
}

std::vector<uint8_t> encodeReplay(const Replay& r) {
    std::vector<uint8_t> out = replayHeader(r);
    // The whole match goes into a single frames block, from index 0 of each list.
    replayPutFramesBlock(out, r, 0, 0, 0, replayFirstPrevious(r));
    replayPutEndBlock(out, r, replayChecksum(out.data(), out.size()));
    return out;
}

std::vector<uint8_t> encodeReplayVersion1(const Replay& r) {
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    put16(out, 1);
    put32(out, 0);  // the file length, filled in below
    putSetup(out, r);
    put8(out, endOf(r.outcome));
    put8(out, r.score[1]);
    put8(out, r.score[2]);
    putNames(out, r);
    put32(out, static_cast<uint32_t>(r.frames.size()));
    put32(out, static_cast<uint32_t>(r.seeds.size()));
    put32(out, static_cast<uint32_t>(r.randomStates.size()));
    for (uint16_t f : r.frames) put16(out, f);
    for (uint32_t s : r.seeds) put32(out, s);
    for (const ReplayRandomState& s : r.randomStates) {
        put32(out, s.frame);
        put64(out, s.state);
    }
    // The length counts the four checksum bytes that are still to come. It has to be filled in
    // before the checksum is taken, because the sum covers the length field too.
    const auto length = static_cast<uint32_t>(out.size() + checksumSize);
    for (int k = 0; k < 4; ++k) out[10 + k] = static_cast<uint8_t>(length >> (8 * k));
    put32(out, replayChecksum(out.data(), out.size()));
    return out;
}

bool decodeReplay(const uint8_t* data, std::size_t size, Replay& replay, std::string& error) {
    // Only the bytes present are compared, so a file holding just the first part of the magic, or
    // nothing at all, is reported as cut short and not as something else.
    const std::size_t magicSeen = size < sizeof magic ? size : sizeof magic;
    for (std::size_t i = 0; i < magicSeen; ++i)
        if (static_cast<char>(data[i]) != magic[i]) return fail(error, "not a Brummelikasto replay");
    if (size < 10) return fail(error, "the replay is cut short within its header");
    const uint16_t version = get16(data + 8);
    if (version == 2) return decodeVersion2(data, size, replay, error);
    if (version != 1)
        return fail(error, "replay format version " + std::to_string(version) +
                               " is not supported (this build reads versions 1 and 2)");
    // Version 1 has a file length after the version, so it needs 14 bytes where the test above
    // asked for 10.
    if (size < headerSize) return fail(error, "the replay is cut short within its header");
    return decodeVersion1(data, size, replay, error);
}

bool readReplayFile(const std::string& path, Replay& replay, std::string& error) {
    // Opened without waiting, so that a FIFO is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(error, std::string("cannot read the replay: ") + std::strerror(errno));
    struct stat st {};
    std::vector<uint8_t> bytes;
    std::string reason;
    // The open file is examined, not the path, so the kind and size tested belong to the very file
    // that is read below.
    if (::fstat(fd, &st) != 0) {
        reason = "cannot read the replay";
    } else if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode)    ? "a folder, not a replay file"
                 : S_ISFIFO(st.st_mode) ? "a FIFO, not a replay file"
                                        : "not a regular file, so not a replay";
    } else if (static_cast<uint64_t>(st.st_size) > largestFile) {
        reason = "too large to be a replay";
    } else {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            // A read interrupted by a signal is tried again; any other error, or a file that ends
            // before the size found above, leaves done short and is reported after the loop.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done != bytes.size()) reason = "cannot read the replay";
    }
    ::close(fd);
    // The failures after opening only set reason and meet here, so that the file is closed on each
    // path before returning.
    if (!reason.empty()) return fail(error, reason);
    return decodeReplay(bytes.data(), bytes.size(), replay, error);
}

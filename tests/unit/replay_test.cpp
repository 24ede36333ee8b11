// Match replays: the file format and its reader's errors, recording a match
// and playing it back to the same end state, the random states of older
// files, and the command-line options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "common/cp437.h"
#include "common/random.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "frontend/cli.h"
#include "frontend/replay_view.h"
#include "match/match_input.h"
#include "match/match_loop.h"
#include "match/match_screen.h"
#include "rules/match_state.h"
#include "match/replay.h"
#include "match/replay_stream.h"
#include "rules/tables.h"
#include "platform/headless.h"
#include "replay_expect.h"
#include "temp_folder.h"

namespace {

// A replay with its values pushed to the edges the reader allows: paddle 16 (17 is refused), a
// pace of 1000, a last second of 59, a flicker position of 50, seeds of all zeros and all ones, an
// empty second name. Its three frames are numbered 0 to 2, so the random states at 0 and 2 stand
// before the first and the last of them. The damage tests below rely on these counts, so changing
// the number of frames, seeds or states here changes the messages they expect.
Replay sample() {
    Replay r;
    r.arena = 3;
    r.paddle[1] = 16;
    r.paddle[2] = 7;
    r.options.showShadows = 0;
    r.options.goalKick = 1;
    r.options.showClock = 0;
    r.options.showReferee = 1;
    r.options.showPaddles = 0;
    r.name[1] = "ÄIJÄ"_cp437;
    r.name[2] = "";
    r.fps = 1000;
    r.lastSecond = 59;
    r.paddleFrictionCount = 200;
    r.ballRollCount = 3;
    r.catchHeld[1] = 1;
    r.carrying[2] = 1;
    r.flickerPosition = 50;
    r.frames = {replayFrame(0x3FF, 0), replayFrame(0, 59), replayFrame(0x155, 30)};
    r.seeds = {0, 0xFFFFFFFFu};
    r.randomStates = {{0, 1}, {2, 0xFEDCBA9876543210ull}};
    r.outcome = MatchOutcome::Quit;
    r.score[1] = 255;
    r.score[2] = 9;
    return r;
}

// The reader's message for these bytes, or the text "(accepted)" when it takes them. The tests
// search the result for an expected phrase, so a damaged file that is wrongly accepted fails with
// "(accepted)" in its output instead of passing unseen.
std::string decodeError(const std::vector<uint8_t>& bytes) {
    Replay r;
    std::string error;
    if (decodeReplay(bytes.data(), bytes.size(), r, error)) return "(accepted)";
    return error;
}

// The checksum written anew after a patch, so that the check behind it is reached.
void fixChecksum(std::vector<uint8_t>& bytes) {
    // The checksum is the last four bytes, low byte first, and covers what stands before it. This
    // fits version 1 and also a finished version 2 file, whose end block closes with such a
    // checksum. There must be at least four bytes, or the size minus 4 wraps round.
    const uint32_t crc = replayChecksum(bytes.data(), bytes.size() - 4);
    for (int k = 0; k < 4; ++k) bytes[bytes.size() - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
}

// Overwrites four bytes in place, low byte first: 0x7FFFFFFF becomes FF FF FF 7F. The vector does
// not grow, so at + 3 has to lie inside it.
void put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Where the three counts stand in an encoded replay.
std::size_t countsOffset(const Replay& r) { return 14 + 15 + 1 + r.name[1].size() + 1 + r.name[2].size(); }

// Both encoders get the same replay and the one decoder must tell them apart by the version number
// after the eight bytes of magic. The sizes checked afterwards pin the layout of version 1, which
// the patching tests below address by byte offset.
TEST(ReplayFile, EveryFieldSurvivesTheRoundTripInBothVersions) {
    const Replay original = sample();
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> bytes = version == 1 ? encodeReplayVersion1(original) : encodeReplay(original);
        Replay back;
        std::string error;
        ASSERT_TRUE(decodeReplay(bytes.data(), bytes.size(), back, error)) << error;
        expectSameReplay(back, original);
        EXPECT_TRUE(back.complete);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "BKREPLAY");
        EXPECT_EQ(bytes[8] | (bytes[9] << 8), version);
    }
    // Version 1's fixed places.
    const std::vector<uint8_t> bytes = encodeReplayVersion1(original);
    // The length field at byte 10 counts the whole file, its own header and the checksum included.
    EXPECT_EQ(static_cast<std::size_t>(bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (bytes[13] << 24)),
              bytes.size());
    // After the names come three counts of 4 bytes, three frames of 2, two seeds of 4, two random
    // states of 12 (a frame number of 4 and a state of 8) and the checksum: 12 + 6 + 8 + 24 + 4 =
    // 54 bytes.
    EXPECT_EQ(bytes.size(), countsOffset(original) + 12 + 3 * 2 + 2 * 4 + 2 * 12 + 4);
    // Every way a match can end survives, closing the game included.
    for (MatchOutcome outcome : {MatchOutcome::TimeUp, MatchOutcome::Quit, MatchOutcome::Closed}) {
        Replay r = sample();
        r.outcome = outcome;
        const std::vector<uint8_t> file = encodeReplay(r);
        Replay back;
        std::string error;
        ASSERT_TRUE(decodeReplay(file.data(), file.size(), back, error)) << error;
        EXPECT_EQ(back.outcome, outcome);
    }
}

// Frames as a match gives them: one clock second after another, the keys
// held for a while, now and then a second seen twice or skipped.
std::vector<uint16_t> matchLikeFrames(std::size_t count, uint32_t seed) {
    // Driven by a small generator of its own, so the same count and seed give the same frames on
    // every run and the size limit tested below cannot waver.
    std::vector<uint16_t> frames;
    uint32_t x = seed;
    auto next = [&x](uint32_t n) {
        x = x * 1664525u + 1013904223u;
        // The high half of x is used, as the low bits of such a generator repeat after short
        // periods.
        return (x >> 16) % n;
    };
    uint16_t keys = 0, second = 17;
    while (frames.size() < count) {
        const uint32_t held = 1 + next(200);
        for (uint32_t k = 0; k < held && frames.size() < count; ++k) {
            // The second moves on with every 60th frame, whatever the keys do: frame 59 is the
            // first of a new one. About one time in fifty it jumps by 7, say from 58 to 5, so that
            // the encoder also meets seconds that do not follow each other.
            if (frames.size() % 60 == 59) second = static_cast<uint16_t>((second + (next(50) == 0 ? 7 : 1)) % 60);
            frames.push_back(replayFrame(keys, second));
        }
        // Mostly one of the ten keys goes down or up, as when a player presses or lets go; about
        // one time in eight all ten are drawn anew.
        keys = static_cast<uint16_t>(next(8) == 0 ? next(1024) : keys ^ (1u << next(10)));
    }
    return frames;
}

// Packs frames into runs and reads them back. The lists are chosen so that runs begin in the
// different ways the encoder distinguishes, with lengths just below, at and above the largest
// count of a form, where an error of one would lose or add a frame.
TEST(ReplayFile, RunsOfFramesOfEveryKindSurvive) {
    struct Case {
        const char* what;
        std::vector<uint16_t> frames;
    };
    std::vector<uint16_t> longRuns(300, replayFrame(0x3FF, 5));
    longRuns.insert(longRuns.end(), 40000, replayFrame(0x3FF, 6));  // past the one-byte count
    longRuns.insert(longRuns.end(), 20, replayFrame(0x001, 6));     // past the two-byte count
    // Runs of every count at the edges of each form: the same keys in the
    // next second (one byte up to 126), new keys in the same or the next
    // second (two bytes up to 15), and any frame.
    std::vector<uint16_t> edges;
    uint16_t second = 0;
    // Four runs of each length. With the first second at 1: keys 0x2A5 in second 1, then 0x15A
    // (all ten bits turned over) in the same second, then 0x2A5 again in second 2, then the same
    // keys in second 9, a jump that neither short form covers. The next length starts with 0x2A5
    // in second 10, which is the case of same keys, next second.
    for (uint32_t count : {1u, 2u, 14u, 15u, 16u, 17u, 125u, 126u, 127u, 128u, 129u, 254u, 255u, 256u}) {
        second = static_cast<uint16_t>((second + 1) % 60);
        edges.insert(edges.end(), count, replayFrame(0x2A5, second));
        edges.insert(edges.end(), count, replayFrame(0x15A, second));
        second = static_cast<uint16_t>((second + 1) % 60);
        edges.insert(edges.end(), count, replayFrame(0x2A5, second));
        second = static_cast<uint16_t>((second + 7) % 60);
        edges.insert(edges.end(), count, replayFrame(0x2A5, second));
    }
    const Case cases[] = {
        {"one frame", {replayFrame(0, 0)}},
        {"runs at the edges of each form's count", edges},
        {"the clock wrapping round", {replayFrame(1, 58), replayFrame(1, 59), replayFrame(1, 0), replayFrame(2, 1)}},
        {"seconds that jump and repeat", {replayFrame(7, 3), replayFrame(7, 40), replayFrame(8, 40), replayFrame(8, 40),
                                          replayFrame(8, 39), replayFrame(0x3FF, 41)}},
        {"long runs", longRuns},
        {"five minutes of play", matchLikeFrames(18000, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay r = sample();
        // The pace decides how many frames the reader takes. At 60 the limit is 18812, and the
        // 40320 frames of the long runs would be refused as more than a match.
        r.fps = 1000;
        r.frames = c.frames;
        // The sample has a random state before frame 2, which would stand past the end of the list
        // with a single frame and be refused for that.
        r.randomStates.clear();
        const std::vector<uint8_t> bytes = encodeReplay(r);
        Replay back;
        std::string error;
        ASSERT_TRUE(decodeReplay(bytes.data(), bytes.size(), back, error)) << error;
        EXPECT_EQ(back.frames, r.frames);
    }
}

// 18000 frames are five minutes at 60 a second. At two bytes a frame, as version 1 stores them,
// they would take 36000 bytes; the runs have to bring that down to 4096 or less, header and end
// included.
TEST(ReplayFile, AFiveMinuteMatchTakesAFewKilobytes) {
    Replay r = sample();
    r.fps = 60;
    r.randomStates.clear();
    r.frames = matchLikeFrames(18000, 11);
    EXPECT_LE(encodeReplay(r).size(), 4096u);
}

// Looks up which key a player's action is bound to, so that the test below compares the order of
// the bits with the live bindings and not with a second copy of them. An action that is not one of
// the five gives 0.
uint8_t keyOf(const PlayerKeys& keys, uint8_t actionBit) {
    switch (actionBit) {
        case action::up: return keys.up;
        case action::down: return keys.down;
        case action::left: return keys.left;
        case action::right: return keys.right;
        case action::grab: return keys.grab;
    }
    return 0;
}

// The ten key bits are part of the file format: were their order changed, recorded files would
// still decode but play back with other actions. The table is therefore indexed by bit. Mind that
// the two players differ: right comes before down for player 1 (bits 2 and 3), but after it for
// player 2 (bits 7 and 8).
TEST(ReplayFile, ActionBitsKeepTheOrderOfThePlayersKeys) {
    struct Case {
        int player;
        uint8_t actionBit;
        uint8_t key;  // the live key of that action
    };
    // Bit by bit: Up, Left, Right, Down, P, W, A, S, D, Tab.
    const Case cases[] = {
        {1, action::up, scan::up}, {1, action::left, scan::left}, {1, action::right, scan::right},
        {1, action::down, scan::down}, {1, action::grab, scan::p}, {2, action::up, scan::w},
        {2, action::left, scan::a}, {2, action::down, scan::s}, {2, action::right, scan::d},
        {2, action::grab, scan::tab},
    };
    for (int bit = 0; bit < 10; ++bit) {
        const Case& c = cases[bit];
        SCOPED_TRACE(bit);
        EXPECT_EQ(keyOf(playerKeys[c.player], c.actionBit), c.key);
        EXPECT_EQ(replayActionBit(c.player, c.actionBit), bit);
        uint8_t actions[3] = {};
        // The actions are indexed by player number, 1 or 2; element 0 belongs to nobody and must
        // stay without effect.
        actions[c.player] = c.actionBit;
        EXPECT_EQ(replayKeysOf(actions), 1u << bit);
    }
    // Nothing else has a bit.
    EXPECT_EQ(replayActionBit(0, action::up), -1);
    EXPECT_EQ(replayActionBit(3, action::up), -1);
    EXPECT_EQ(replayActionBit(1, 0), -1);
    EXPECT_EQ(replayActionBit(1, 32), -1);
    // One action is asked for at a time; two joined together have no single bit and give -1 like
    // an unknown one.
    EXPECT_EQ(replayActionBit(2, action::up | action::down), -1);
    // 31 is all five actions at once, but for the unused player 0; 0xE0 is the three bits above
    // the five actions. Neither may leak into the ten key bits.
    const uint8_t unknownBits[3] = {31, 0xE0, 0xE0};
    EXPECT_EQ(replayKeysOf(unknownBits), 0);
    // Every frame's key bits give actions that give the same bits again.
    for (unsigned bits = 0; bits < 1024; ++bits) {
        // Filled with rubbish beforehand, so replayActionsOf has to set all three elements
        // outright. If it merely added bits to what was there, the old ones would show in the
        // checks below.
        uint8_t actions[3] = {7, 0xFF, 0xFF};
        replayActionsOf(static_cast<uint16_t>(bits), actions);
        ASSERT_EQ(actions[0], 0) << bits;
        ASSERT_EQ(actions[1] & ~31, 0) << bits;
        ASSERT_EQ(actions[2] & ~31, 0) << bits;
        ASSERT_EQ(replayKeysOf(actions), bits);
    }
    // The highest and the lowest key bit together with the largest second: were the two parts of
    // the 16 bits to overlap, one of them would come back changed.
    const uint16_t frame = replayFrame(0x201, 59);
    EXPECT_EQ(replayFrameKeys(frame), 0x201);
    EXPECT_EQ(replayFrameSecond(frame), 59);
}

// Tries every length from empty to one byte short. Even a file that has lost part of its checksum
// must be reported as cut short and not as damaged, which means the reader compares the stored
// length with the real one before it looks at the checksum.
TEST(ReplayFile, EveryShortenedVersion1FileIsCutShort) {
    const std::vector<uint8_t> bytes = encodeReplayVersion1(sample());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(decodeError(part).find("cut short"), std::string::npos) << n << ": " << decodeError(part);
    }
}

// A file written as the match goes and cut at any byte (the game killed, a
// disk that filled up) reads as the recording up to its last whole block.
TEST(ReplayFile, AStreamCutAnywhereReadsUpToItsLastWholeBlock) {
    // Writes 400 frames in blocks and notes the file size and frame count after each append. Those
    // two lists then say what a file cut at byte n should hold: the frames of the last block that
    // ends at or before n.
    const TempFolder temp;
    Replay r = sample();
    r.randomStates.clear();
    const std::vector<uint16_t> frames = matchLikeFrames(400, 5);
    // The stream is opened before there are any frames; what is known at the kick-off goes in
    // first, and the frames follow with the appends.
    r.frames.clear();
    r.seeds = {7};
    ReplayStream stream;
    std::string error;
    ASSERT_TRUE(replayStreamOpen(stream, temp.path().string(), r, error)) << error;
    std::vector<std::size_t> blockEnds;  // file size after each append, and frames in it
    std::vector<std::size_t> framesAt;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        r.frames.push_back(frames[i]);
        if (i % 97 == 3) r.seeds.push_back(static_cast<uint32_t>(i));
        // A block after every 60 frames and one for the rest: the 400 frames give six blocks of 60
        // and a last one of 40, so framesAt runs 60, 120, up to 360, then 400.
        if (i % 60 == 59 || i + 1 == frames.size()) {
            // The replay passed in grows and is not emptied between appends; the stream itself
            // keeps track of what it has already written.
            ASSERT_TRUE(replayStreamAppend(stream, r, error)) << error;
            // The size is asked from the file system while the stream is still open, so an append
            // must have handed its bytes to the file by the time it returns. That is also what a
            // killed game depends on.
            blockEnds.push_back(std::filesystem::file_size(stream.path));
            framesAt.push_back(r.frames.size());
        }
    }
    const std::string path = stream.path;
    // Taken before replayStreamFinish, which puts the compact file under the same path and so does
    // away with the blocks.
    const std::vector<uint8_t> unfinished = fileBytes(path);
    ASSERT_TRUE(replayStreamFinish(stream, r, error)) << error;
    Replay finished;
    ASSERT_TRUE(readReplayFile(path, finished, error)) << error;
    expectSameReplay(finished, r);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_LT(std::filesystem::file_size(path), unfinished.size()) << "the finished file is the compact one";

    for (std::size_t n = 0; n <= unfinished.size(); ++n) {
        SCOPED_TRACE(n);
        Replay back;
        const bool read = decodeReplay(unfinished.data(), n, back, error);
        // Say the cut falls inside the third block: two block ends are at or below n, so whole
        // becomes 2 and framesAt[1], 120 frames, is what must come back.
        std::size_t whole = 0;  // blocks whole in the first n bytes
        while (whole < blockEnds.size() && blockEnds[whole] <= n) ++whole;
        // A cut in the header or in the first block leaves no frame to play, so here the file is
        // refused; from the first whole block on it must be accepted.
        if (whole == 0) {
            ASSERT_FALSE(read);
            EXPECT_NE(error.find("cut short"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(read) << error;
        EXPECT_FALSE(back.complete);
        // The sample's own outcome is Quit, but that is written with the end. Without an end the
        // reader reports the match as closed.
        EXPECT_EQ(back.outcome, MatchOutcome::Closed);
        ASSERT_EQ(back.frames.size(), framesAt[whole - 1]);
        EXPECT_TRUE(std::equal(back.frames.begin(), back.frames.end(), r.frames.begin()));
        EXPECT_EQ(back.seeds.front(), 7u);
    }
}

// Each case patches a good file and names the message it must give, which also fixes the order of
// the reader's checks. The cases that change a count leave the checksum wrong and still expect the
// count's message, so counts are checked first; the outcome and the option bits are judged after
// the checksum, and those cases have to write it anew.
TEST(ReplayFile, ForeignDamagedAndInconsistentVersion1FilesAreRefused) {
    const Replay r = sample();
    const std::size_t counts = countsOffset(r);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* says;
    };
    // The large counts would overflow 32 bits once multiplied by the size of an entry or added to
    // an offset, so the reader must compare them without wrapping. The smaller ones are exact:
    // three random states where two are stored need 12 bytes too many, and one frame instead of
    // three leaves 2 x 2 = 4 bytes over.
    const Case cases[] = {
        {"another format", [](auto& b) { b[0] = 'P'; }, "not a Brummelikasto replay"},
        {"a later version", [](auto& b) { b[8] = 3; }, "version 3 is not supported"},
        {"bytes appended", [](auto& b) { b.push_back(0); }, "1 bytes past its end"},
        {"a length too small for a replay",
         [](auto& b) {
             // The stored length is set to 20 as well, so the file agrees with itself and is not
             // taken for a shortened one; what remains is that no replay can be that small.
             b.resize(20);
             put32(b, 10, 20);
         },
         "too short for a replay"},
        {"a changed frame", [counts](auto& b) { b[counts + 12] ^= 1; }, "damaged"},
        {"a changed checksum", [](auto& b) { b.back() ^= 0x80; }, "damaged"},
        {"a frame count past the end", [counts](auto& b) { put32(b, counts, 0x7FFFFFFF); },
         "frame count (2147483647) runs past the end"},
        {"a seed count past the end", [counts](auto& b) { put32(b, counts + 4, 0xFFFFFFFF); },
         "seed count (4294967295) runs past the end"},
        {"a random state count past the end", [counts](auto& b) { put32(b, counts + 8, 3); },
         "random state count (3) runs past the end"},
        {"counts that leave bytes over", [counts](auto& b) { put32(b, counts, 1); }, "4 stray bytes"},
        {"an unknown end",
         [](auto& b) {
             b[26] = 3;
             fixChecksum(b);
         },
         "ends in an unknown way"},
        {"unknown option bits",
         [](auto& b) {
             b[17] |= 0x20;
             fixChecksum(b);
         },
         "unknown option bits"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = encodeReplayVersion1(r);
        c.change(bytes);
        EXPECT_NE(decodeError(bytes).find(c.says), std::string::npos) << c.what << ": " << decodeError(bytes);
    }
}

// Version 2 has a checksum on the header and on every block, so the message tells which part was
// hit. The offsets are worked out from the sample and checked against the block kinds 'F' and 'E'
// first; if the layout moves, the test stops there instead of patching the wrong bytes.
TEST(ReplayFile, DamagedVersion2FilesAreRefused) {
    const Replay r = sample();
    const std::vector<uint8_t> good = encodeReplay(r);
    // The header: magic, version, 12 bytes, the names, its checksum; then the
    // block of frames, then the end block (kind, length 5, content, checksum).
    const std::size_t blocks = 10 + 12 + 1 + r.name[1].size() + 1 + r.name[2].size() + 4;
    // One byte of kind, one of length, five of content and four of checksum make 11. The content
    // starts at offset 2 with the way the match ended, then the scores; the frame count is patched
    // at offset 5.
    const std::size_t endBlock = good.size() - 11;
    ASSERT_EQ(good[blocks], 'F');
    ASSERT_EQ(good[endBlock], 'E');
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* says;
    };
    const Case cases[] = {
        {"a changed header", [](auto& b) { b[11] ^= 1; }, "header's checksum does not match"},
        {"a changed frame", [blocks](auto& b) { b[blocks + 5] ^= 1; }, "a block's checksum does not match"},
        {"an unknown block", [blocks](auto& b) { b[blocks] = 'Q'; }, "an unknown block"},
        {"a changed score", [endBlock](auto& b) { b[endBlock + 3] ^= 1; }, "its checksum does not match"},
        {"bytes after the end", [](auto& b) { b.push_back(0); }, "1 bytes past its end"},
        // Bytes that start a block: whatever follows the end is refused.
        {"a stray E after the end", [](auto& b) { b.push_back('E'); }, "1 bytes past its end"},
        {"a stray F after the end", [](auto& b) { b.push_back('F'); }, "1 bytes past its end"},
        {"a second end", [endBlock](auto& b) { b.insert(b.end(), b.begin() + endBlock, b.end()); }, "11 bytes past its end"},
        {"an end that counts other frames",
         [endBlock](auto& b) {
             // With the checksum put right the end block is sound in itself. What gives it away is
             // the comparison of its frame count with the frames actually read from the blocks.
             b[endBlock + 5] ^= 1;
             fixChecksum(b);
         },
         "its end does not match its frames"},
        {"an unknown end",
         [endBlock](auto& b) {
             b[endBlock + 2] = 3;
             fixChecksum(b);
         },
         "ends in an unknown way"},
        {"the header alone", [blocks](auto& b) { b.resize(blocks); }, "cut short before its first frames"},
        {"half a header", [](auto& b) { b.resize(16); }, "cut short within its header"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        EXPECT_NE(decodeError(bytes).find(c.says), std::string::npos) << c.what << ": " << decodeError(bytes);
    }
}

// In the layout of version 1, whose length and checksum cover the whole file.
TEST(ReplayFile, OneStrayByteBeforeTheChecksumIsRefusedEvenWithLengthAndChecksumFixed) {
    // The byte goes in front of the last four, so the checksum stays at the end, and then length
    // and checksum are both made to agree with the longer file. That leaves one thing to notice
    // it: the counts account for one byte less than there is.
    std::vector<uint8_t> bytes = encodeReplayVersion1(sample());
    bytes.insert(bytes.end() - 4, 0);
    put32(bytes, 10, static_cast<uint32_t>(bytes.size()));
    fixChecksum(bytes);
    EXPECT_NE(decodeError(bytes).find("1 stray bytes before its checksum"), std::string::npos) << decodeError(bytes);
}

// The values are changed before encoding, so the files are well formed with right checksums and
// the reader has to judge the content. The encoders write such values without complaint. Each case
// runs in both versions, as the rules for the content are the same.
TEST(ReplayFile, ValuesTheGameNeverWritesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(Replay&)> change;
        const char* says;
    };
    // A frame's second has six bits and could hold up to 63, hence the check for 60. Frames are
    // counted from 1 in the message: index 1 is "frame 2". The random states must go up strictly,
    // so a second one at frame 0 is already out of order. The case without frames drops the random
    // states too, or they could be what is refused.
    const Case cases[] = {
        {"arena 0", [](Replay& r) { r.arena = 0; }, "arena 0"},
        {"arena 5", [](Replay& r) { r.arena = 5; }, "arena 5"},
        {"paddle 17", [](Replay& r) { r.paddle[2] = 17; }, "player 2 paddle 17"},
        {"paddle 0", [](Replay& r) { r.paddle[1] = 0; }, "player 1 paddle 0"},
        {"a pace over 1000", [](Replay& r) { r.fps = 1001; }, "1001 frames per second"},
        {"a last second of 60", [](Replay& r) { r.lastSecond = 60; }, "last clock second 60"},
        {"a flicker position of 51", [](Replay& r) { r.flickerPosition = 51; }, "flicker position"},
        {"a frame's second of 60", [](Replay& r) { r.frames[1] = replayFrame(0, 60); }, "frame 2 has a clock second"},
        {"no frame", [](Replay& r) { r.frames.clear(); r.randomStates.clear(); }, "no frame"},
        {"no kick-off", [](Replay& r) { r.seeds.clear(); }, "no kick-off"},
        {"random states out of order", [](Replay& r) { r.randomStates[1].frame = 0; }, "out of order"},
        {"a random state after the last frame", [](Replay& r) { r.randomStates[1].frame = 3; }, "out of order"},
        // A file of millions of frames would play for days.
        {"more frames than five minutes at the pace",
         [](Replay& r) {
             // One more than the limit: 18812 frames are allowed at a pace of 60, so this makes
             // 18813, the number in the message.
             r.fps = 60;
             r.frames.assign(replayFrameLimit(60) + 1, replayFrame(0, 1));
         },
         "18813 frames are more than a five-minute match at 60 frames per second"},
        {"more frames than five minutes unpaced",
         [](Replay& r) {
             // A pace of 0 means no pacing, not no limit: a bound on the frames applies there as
             // well.
             r.fps = 0;
             r.frames.assign(replayFrameLimit(0) + 1, replayFrame(0, 1));
         },
         "frames are more than a five-minute match at 0 frames"},
    };
    for (const Case& c : cases)
        for (int version : {1, 2}) {
            Replay r = sample();
            c.change(r);
            const std::vector<uint8_t> bytes = version == 1 ? encodeReplayVersion1(r) : encodeReplay(r);
            EXPECT_NE(decodeError(bytes).find(c.says), std::string::npos)
                << c.what << " in version " << version << ": " << decodeError(bytes);
        }
    // The most frames a match can have are taken.
    Replay r = sample();
    r.fps = 60;
    r.randomStates.clear();
    // Exactly the limit, the counterpart of the cases above with one frame more. Together they pin
    // the comparison to the right side of the boundary.
    r.frames.assign(replayFrameLimit(60), replayFrame(0, 1));
    EXPECT_EQ(decodeError(encodeReplay(r)), "(accepted)");
}

TEST(ReplayFile, FilesGetNewNamesAndAreNeverReplaced) {
    const TempFolder temp;
    const std::string folder = temp.path().string();
    const Replay r = sample();
    std::vector<std::string> paths;
    // Three files in quick succession will mostly fall into the same second, so the digits of the
    // time are not enough to tell them apart; the number at the end of the name must do it.
    for (int k = 0; k < 3; ++k) {
        std::string error;
        const std::string path = writeReplayFile(folder, r, error);
        ASSERT_FALSE(path.empty()) << error;
        paths.push_back(path);
    }
    const std::regex name(R"(match-\d{8}-\d{6}-\d+\.bkr)");
    for (const std::string& path : paths) {
        EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(), name)) << path;
        Replay back;
        std::string error;
        ASSERT_TRUE(readReplayFile(path, back, error)) << error;
        expectSameReplay(back, r);
    }
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[1], paths[2]);
    EXPECT_NE(paths[0], paths[2]);

    std::string error;
    // The folder has to exist, as writing a replay does not create it. Failure is an empty path,
    // with the path that was tried in the error.
    EXPECT_TRUE(writeReplayFile(folder + "/missing", r, error).empty());
    EXPECT_NE(error.find(folder + "/missing/match-"), std::string::npos) << error;
    Replay back;
    EXPECT_FALSE(readReplayFile(folder + "/missing/x.bkr", back, error));
    EXPECT_EQ(error, "cannot read the replay: No such file or directory");
}

// --- Recording and playing back whole matches on the headless platform ---

// Everything of the match state a match can change.
void expectSameMatch(const MatchState& a, const MatchState& b) {
    EXPECT_EQ(a.ball.x, b.ball.x);
    EXPECT_EQ(a.ball.y, b.ball.y);
    EXPECT_EQ(a.ball.vx, b.ball.vx);
    EXPECT_EQ(a.ball.vy, b.ball.vy);
    EXPECT_EQ(a.ball.heightLevel, b.ball.heightLevel);
    EXPECT_EQ(a.ball.width, b.ball.width);
    // Players are numbered from 1, so element 0 of the paddles and scores is left out.
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(a.paddle[p].x, b.paddle[p].x);
        EXPECT_EQ(a.paddle[p].y, b.paddle[p].y);
        EXPECT_EQ(a.paddle[p].vx, b.paddle[p].vx);
        EXPECT_EQ(a.paddle[p].vy, b.paddle[p].vy);
        EXPECT_EQ(a.paddle[p].catchHeld, b.paddle[p].catchHeld);
        EXPECT_EQ(a.paddle[p].carrying, b.paddle[p].carrying);
        EXPECT_EQ(a.score[p], b.score[p]);
    }
    EXPECT_EQ(a.minutes, b.minutes);
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.lastSecond, b.lastSecond);
    EXPECT_EQ(a.goalScored, b.goalScored);
    EXPECT_EQ(a.refereeState, b.refereeState);
    EXPECT_EQ(a.paddleFrictionCount, b.paddleFrictionCount);
    EXPECT_EQ(a.ballRollCount, b.ballRollCount);
}

// The picture's own state.
void expectSameScreen(const MatchScreen& a, const MatchScreen& b) {
    EXPECT_EQ(a.clockFrame, b.clockFrame);
    EXPECT_EQ(a.viewOffset, b.viewOffset);
    EXPECT_EQ(a.flickerPosition, b.flickerPosition);
}

// How a match ended, held by value. The match loop works on the globals matchWorld and
// matchScreen, which the next match or reset overwrites, so a copy is needed to compare a
// recording with its playback later.
struct MatchEnd {
    MatchWorld world;
    MatchScreen screen;
    MatchOutcome outcome;
};

// To be called straight after runMatch, before anything else touches the globals.
MatchEnd endNow(MatchOutcome outcome) { return {matchWorld, matchScreen, outcome}; }

// Compares field by field first, so that a failure says what differs, and by checksum last, to
// catch whatever has no line of its own. Equal generator states at the end mean that both runs
// drew the same numbers; one draw more or less anywhere would show here even if the score came out
// the same.
void expectSameEnd(const MatchEnd& shown, const MatchEnd& recorded) {
    expectSameMatch(shown.world.state, recorded.world.state);
    EXPECT_EQ(shown.world.random.state, recorded.world.random.state) << "the random numbers ran as in the recording";
    EXPECT_EQ(shown.world.random.lastSeed, recorded.world.random.lastSeed);
    expectSameScreen(shown.screen, recorded.screen);
    // The whole world, its setup included.
    EXPECT_EQ(worldChecksum(shown.world), worldChecksum(recorded.world));
}

class ReplayRecording : public ::testing::Test {
protected:
    void SetUp() override {
        // The matches here are drawn in arenas 1 and 2. Without their pictures the tests are
        // skipped; TearDown still runs after a skip.
        if (!findDataFile(arenaTopBackdrop(1)) || !findDataFile(arenaBottomBackdrop(1)) ||
            !findDataFile(arenaTopBackdrop(2)) || !findDataFile(arenaBottomBackdrop(2)))
            GTEST_SKIP() << "the arena backdrops are not built";
        headlessReset();
        installKeyboard();
        resetSharedState();
        resetMatchLoop();
        chosenArena = 1;
        chosenPaddle[1] = 1;
        chosenPaddle[2] = 1;
    }
    void TearDown() override {
        resetMatchLoop();
        resetSharedState();
        headlessReset();
        // Scripts may end with keys still held, as match 1 below does with P, and the key table is
        // shared by the whole program.
        for (auto& k : keyState) k.store(0);
    }
    void script(const std::string& text) {
        std::string error;
        // ASSERT leaves just this helper, not the test that called it; the failure is recorded all
        // the same.
        ASSERT_TRUE(headlessLoadScript(text, error)) << error;
    }
    // Plays the replay back from a program state unlike the recording's.
    MatchEnd playBack(const std::string& path, Replay& replay) {
        // The state is spoilt on purpose: another clock time, leftovers in the match, other
        // options, name, arena, paddles and seed. Whatever a playback fails to set from the file
        // keeps its wrong value and shows up in expectSameEnd or in the checks of the setup. A new
        // field that a match starts from should get a wrong value here too.
        std::string error;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(readReplayFile(path, replay, error)) << error;
        headlessReset(3u * 3600u * 1000u + 123u);
        for (auto& k : keyState) k.store(0);
        resetMatchLoop();
        MatchState& m = matchWorld.state;
        m.lastSecond = 17;
        m.paddleFrictionCount = 99;
        m.ballRollCount = 3;
        m.paddle[1].carrying = 1;
        matchScreen.flickerPosition = 33;
        matchScreen.clockFrame = 5;
        options.showShadows = 0;
        options.goalKick = 0;
        playerName[1] = "X";
        chosenArena = 4;
        chosenPaddle[1] = chosenPaddle[2] = 9;
        seedRandom(matchWorld.random, 5);
        // Hands over the replay first; the runMatch that follows then takes its input from it
        // instead of the keyboard.
        playBackReplay(replay);
        const MatchOutcome outcome = runMatch();
        return endNow(outcome);
    }
    TempFolder temp;
    // Initialised from temp, so it has to be declared after it: members are set up in the order of
    // their declaration.
    const std::string folder = temp.path().string();
};

TEST_F(ReplayRecording, EachMatchPlaysBackToTheSameEndState) {
    // Set once, it holds for both matches below; each of them gets a file of its own.
    recordMatchesInto(folder);
    // Match 1: both players steer and catch; a pause in the middle (the menu
    // draws from its own generator, not the match's); P is held when the time
    // runs out, so the catch flag is carried into match 2.
    script("100 down DOWN\n100 down TAB\n100 down W\n600 down P\n900 up DOWN\n900 down LEFT\n1300 up W\n"
           "1300 down D\n1500 up P\n1700 up LEFT\n2000 down ESC\n2050 up ESC\n2600 down ENTER\n2650 up ENTER\n"
           "2700 down RIGHT\n2700 down S\n3500 up RIGHT\n3500 up TAB\n3600 down P\n4000 down UP\n5000 up UP\n");
    ASSERT_EQ(runMatch(), MatchOutcome::TimeUp);
    // Kept now, because match 2 runs in the same globals.
    const MatchEnd first = endNow(MatchOutcome::TimeUp);
    const std::string firstPath = lastRecordedReplayPath();
    ASSERT_FALSE(firstPath.empty());
    EXPECT_TRUE(first.world.state.paddle[1].catchHeld);

    // Match 2, on other choices and options, runs out of time.
    chosenArena = 2;
    chosenPaddle[1] = 5;
    chosenPaddle[2] = 12;
    options.showReferee = 0;
    playerName[2] = "ÖRKKI"_cp437;
    // The clock and script start over but the match loop is not reset: match 2 must begin with
    // what match 1 left behind. The check of replay.catchHeld[1] below shows that the recorder
    // noted it.
    headlessReset(12u * 3600u * 1000u + 300u);
    script("6000 up P\n6000 down UP\n6000 down A\n9000 up UP\n9000 down TAB\n20000 up TAB\n20000 up A\n");
    ASSERT_EQ(runMatch(), MatchOutcome::TimeUp);
    const MatchEnd second = endNow(MatchOutcome::TimeUp);
    const std::string secondPath = lastRecordedReplayPath();
    ASSERT_NE(secondPath, firstPath);

    {
        SCOPED_TRACE("match 2 alone");
        Replay replay;
        // Played without match 1 before it, so the catch flag carried over can come from nowhere
        // but the file.
        const MatchEnd shown = playBack(secondPath, replay);
        EXPECT_EQ(replay.arena, 2);
        EXPECT_EQ(replay.paddle[1], 5);
        EXPECT_EQ(replay.paddle[2], 12);
        EXPECT_EQ(replay.options.showReferee, 0);
        EXPECT_EQ(replay.name[2], "ÖRKKI"_cp437);
        EXPECT_EQ(replay.catchHeld[1], 1);
        EXPECT_EQ(replay.outcome, MatchOutcome::TimeUp);
        EXPECT_EQ(shown.outcome, MatchOutcome::TimeUp);
        EXPECT_TRUE(playbackEndedAsRecorded());
        expectSameEnd(shown, second);
        // The setup stays as the replay had it.
        EXPECT_EQ(chosenArena, 2);
        // playBack had set goalKick to 0, the name to "X" and the arena to 4; the values expected
        // here are those of the recording.
        EXPECT_EQ(options.showReferee, 0);
        EXPECT_EQ(options.goalKick, 1);
        EXPECT_EQ(playerName[1], "PELAAJA1");
    }
    {
        SCOPED_TRACE("match 1 alone");
        Replay replay;
        const MatchEnd shown = playBack(firstPath, replay);
        // The pause left the match's generator alone: nothing to put back.
        EXPECT_TRUE(replay.randomStates.empty());
        EXPECT_EQ(shown.outcome, MatchOutcome::TimeUp);
        EXPECT_TRUE(playbackEndedAsRecorded());
        expectSameEnd(shown, first);
        // The actions of the keys the rules saw are in the frames.
        int withP = 0, withTab = 0, withW = 0;
        // Counts the frames in which P, Tab and W were down. Two runs without any input would also
        // end alike, so this makes sure that the keys really reached the recording.
        for (uint16_t frame : replay.frames) {
            withP += (replayFrameKeys(frame) >> replayActionBit(1, action::grab)) & 1;
            withTab += (replayFrameKeys(frame) >> replayActionBit(2, action::grab)) & 1;
            withW += (replayFrameKeys(frame) >> replayActionBit(2, action::up)) & 1;
        }
        EXPECT_GT(withP, 0);
        EXPECT_GT(withTab, 0);
        EXPECT_GT(withW, 0);
    }
}

TEST_F(ReplayRecording, APlaybackThatRunsDifferentlyIsNoticed) {
    recordMatchesInto(folder);
    // With no script nobody touches a key and the match runs until its time is up, which gives a
    // recording whose last frame is the one that ends it.
    ASSERT_EQ(runMatch(), MatchOutcome::TimeUp);
    Replay recorded;
    std::string error;
    ASSERT_TRUE(readReplayFile(lastRecordedReplayPath(), recorded, error)) << error;
    {
        SCOPED_TRACE("a frame short: the time never runs out");
        Replay replay = recorded;
        replay.frames.pop_back();
        resetMatchLoop();
        playBackReplay(replay);
        // When the frames run out before the match is over, the playback ends it as Quit. That is
        // neither the recorded ending nor the viewer leaving, and both questions must say so.
        EXPECT_EQ(runMatch(), MatchOutcome::Quit);
        EXPECT_FALSE(playbackEndedAsRecorded());
        EXPECT_FALSE(playbackLeftByViewer());
    }
    {
        SCOPED_TRACE("a frame over: the time runs out before the end");
        Replay replay = recorded;
        replay.frames.push_back(replay.frames.back());
        resetMatchLoop();
        playBackReplay(replay);
        // The match still ends by time, as recorded, but one frame is left unused. The outcome
        // alone would not reveal that, so the playback must also compare where it stopped.
        EXPECT_EQ(runMatch(), MatchOutcome::TimeUp);
        EXPECT_FALSE(playbackEndedAsRecorded());
    }
    {
        SCOPED_TRACE("as recorded");
        resetMatchLoop();
        // The unchanged recording after two failed playbacks: it shows that the checks do not
        // simply refuse everything, and that a mismatch does not stick to the next run.
        playBackReplay(recorded);
        EXPECT_EQ(runMatch(), MatchOutcome::TimeUp);
        EXPECT_TRUE(playbackEndedAsRecorded());
    }
}

TEST_F(ReplayRecording, TheRandomStatesOfAnOlderFileArePutBack) {
    // Recorded while the pause menu still drew from the match's generator:
    // the file puts the generator's state back after the pause.
    Replay older;
    std::string error;
    ASSERT_TRUE(readReplayFile(std::string(TEST_FIXTURE_DIR) + "/matches/ice-hall-1.bkr", older, error)) << error;
    ASSERT_EQ(older.randomStates.size(), 1u);
    const ReplayRandomState put = older.randomStates[0];

    // The playback hands the state to the rules with the frame it stands before.
    Playback playback;
    // A Playback used directly, without a match, so that what is handed out for each frame can be
    // compared with the file.
    playbackBegin(playback, older);
    FrameInput input;
    std::size_t frame = 0, given = 0;
    // playbackInput returns false once the frames are used up, so frame ends as the number of
    // inputs given, which must be the number of frames in the file.
    for (; playbackInput(playback, input); ++frame) {
        uint8_t actions[3];
        replayActionsOf(replayFrameKeys(older.frames[frame]), actions);
        ASSERT_EQ(input.actions[1], actions[1]) << frame;
        ASSERT_EQ(input.actions[2], actions[2]) << frame;
        ASSERT_EQ(input.second, replayFrameSecond(older.frames[frame])) << frame;
        if (!input.hasRandomState) continue;
        ++given;
        EXPECT_EQ(frame, put.frame);
        EXPECT_EQ(input.randomState, put.state);
    }
    EXPECT_EQ(frame, older.frames.size());
    // Exactly once: putting the state back again on later frames would rewind the generator and
    // repeat its numbers.
    EXPECT_EQ(given, 1u);

    // And the whole match plays back as it was recorded.
    playBackReplay(older);
    EXPECT_EQ(runMatch(), older.outcome);
    EXPECT_TRUE(playbackEndedAsRecorded());
    EXPECT_EQ(matchWorld.state.score[1], older.score[1]);
    EXPECT_EQ(matchWorld.state.score[2], older.score[2]);
}

TEST_F(ReplayRecording, EscLeavesAPlayback) {
    recordMatchesInto(folder);
    // In a live match ESC opens the pause menu, and leaving takes a move down and ENTER as well,
    // at 3800. In the playback below ESC alone must do.
    script("3000 down ESC\n3050 up ESC\n3500 down DOWN\n3550 up DOWN\n3800 down ENTER\n");
    ASSERT_EQ(runMatch(), MatchOutcome::Quit);
    Replay replay;
    std::string error;
    ASSERT_TRUE(readReplayFile(lastRecordedReplayPath(), replay, error)) << error;
    headlessReset();
    script("1000 down ESC\n");
    resetMatchLoop();
    playBackReplay(replay);
    EXPECT_EQ(runMatch(), MatchOutcome::Quit);
    EXPECT_TRUE(playbackLeftByViewer());
    EXPECT_FALSE(playbackEndedAsRecorded());
    // ESC goes down at 1000. The bound lies well before the 3800 that the way through the menu
    // took.
    EXPECT_LT(headlessNowMs(), 2500u) << "left at once, with no pause menu";
}

TEST_F(ReplayRecording, LivePlayRecordsNothing) {
    script("500 down ESC\n520 up ESC\n700 down DOWN\n750 up DOWN\n900 down ENTER\n");
    ASSERT_EQ(runMatch(), MatchOutcome::Quit);
    EXPECT_TRUE(lastRecordedReplayPath().empty());
    // The folder is there but was not given to recordMatchesInto, so an ordinary match must
    // neither report a path nor leave a file.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// --- The command line ---

TEST(ReplayCommandLine, OptionsAreReadAndCheckedTogether) {
    // The same CommandLine goes through all the calls, so each parse must start afresh. After the
    // first one it holds a record folder, which together with the --replay of the second would be
    // an error.
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"--record", "records"}, cl, error)) << error;
    EXPECT_EQ(cl.recordFolder, "records");
    EXPECT_FALSE(cl.fpsGiven);
    ASSERT_TRUE(parseCommandLine({"--replay=a.bkr", "--headless", "--frame-log", "f.log", "--fps", "30"}, cl, error))
        << error;
    EXPECT_EQ(cl.replayPath, "a.bkr");
    EXPECT_EQ(cl.platform.frameLogPath, "f.log");
    EXPECT_TRUE(cl.fpsGiven);

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // An option with "=" and nothing after it counts as lacking its value, just like one at the
    // end of the line. The other cases are options that are fine by themselves but lack their
    // partner or exclude each other, which can be judged only when all have been read.
    const Case cases[] = {
        {{"--record"}, "--record needs a folder"},
        {{"--record="}, "--record needs a folder"},
        {{"--replay"}, "--replay needs a file name"},
        {{"--frame-log", "f.log"}, "--frame-log needs --headless"},
        {{"--record", "r", "--replay", "a.bkr"}, "cannot be used together"},
        {{"--export-video", "a.mp4"}, "--export-video needs --replay FILE"},
        {{"--replay", "a.bkr", "--export-video="}, "--export-video needs a file name"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(parseCommandLine(c.args, cl, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // An export renders without a window, at three times 320 x 240 unless told.
    ASSERT_TRUE(parseCommandLine({"--replay", "a.bkr", "--export-video", "a.mp4"}, cl, error)) << error;
    EXPECT_EQ(cl.videoPath, "a.mp4");
    EXPECT_TRUE(cl.platform.headless);
    EXPECT_EQ(cl.platform.scale, 3);
    // The scale stands before the option that brings its own default of 3, so that default must
    // not overwrite a value already given.
    ASSERT_TRUE(parseCommandLine({"--scale", "2", "--replay", "a.bkr", "--export-video", "a.webm"}, cl, error)) << error;
    EXPECT_EQ(cl.platform.scale, 2);
    const std::string usage = usageText();
    for (const char* option : {"--record", "--replay", "--export-video", "--frame-log", "F12"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(ReplayCommandLine, AWatchedReplaySetsThePaceAndRunsThroughHeadless) {
    const TempFolder temp;
    const std::string folder = temp.path().string();
    Replay r = sample();
    r.fps = 25;
    std::string error;
    const std::string path = writeReplayFile(folder, r, error);
    ASSERT_FALSE(path.empty()) << error;

    PlatformConfig config;
    // The third argument says whether --fps was given. It was not, so the pace of the replay, 25,
    // goes into the config.
    ASSERT_TRUE(loadReplayToWatch(path, config, false, error)) << error;
    EXPECT_EQ(config.fps, 25);
    EXPECT_FALSE(config.keepRunningWithoutScript) << "a window";

    config = PlatformConfig{};
    config.fps = 60;
    config.headless = true;
    ASSERT_TRUE(loadReplayToWatch(path, config, true, error)) << error;
    EXPECT_EQ(config.fps, 60) << "--fps given";
    // A headless run without a script would have nothing to tell it when to stop, so the replay
    // itself must carry it on to its end. With a script, as in the next case, the script decides.
    EXPECT_TRUE(config.keepRunningWithoutScript);

    config = PlatformConfig{};
    config.headless = true;
    config.scriptPath = "keys.txt";
    ASSERT_TRUE(loadReplayToWatch(path, config, false, error)) << error;
    EXPECT_FALSE(config.keepRunningWithoutScript) << "the script ends the run";

    EXPECT_FALSE(loadReplayToWatch(folder + "/none.bkr", config, false, error));
    EXPECT_EQ(error, folder + "/none.bkr: cannot read the replay: No such file or directory");

    // Both levels are missing and have to be made in one go.
    EXPECT_TRUE(prepareRecordFolder(folder + "/a/b", error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/a/b"));
    // path is the replay file written above, and no folder can be made beneath a file.
    EXPECT_FALSE(prepareRecordFolder(path + "/c", error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
}

}  // namespace

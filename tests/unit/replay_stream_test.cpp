// Replay files as the recorder writes them: real matches written block by
// block as the match goes, cut after any block, finished in the compact form
// or, when that cannot be written, with the end appended; and the bytes of
// both forms, which older and newer games must agree on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/png.h"
#include "match/replay.h"
#include "match/replay_stream.h"
#include "replay_expect.h"
#include "temp_folder.h"

namespace {

const std::string matchesDir = std::string(TEST_FIXTURE_DIR) + "/matches";

Replay fixtureMatch(const std::string& name) {
    Replay r;
    std::string error;
    EXPECT_TRUE(readReplayFile(matchesDir + "/" + name + ".bkr", r, error)) << name << ": " << error;
    return r;
}

// How often the file of a match gets a block.
enum class Cadence {
    EachSecond,      // as the recorder does: before the first frame of a new clock second
    EachKeyChange,   // also mid-second, as when the pause menu opens
};

// A match written into a stream frame by frame: the file and, after each
// block, its size and the frames and seeds it holds. The end is not written.
struct Streamed {
    std::string path;
    std::vector<uint8_t> bytes;
    std::vector<std::size_t> blockEnds, framesAt, seedsAt;
};

// The seeds of the replay as the recorder has them after each frame: the
// first at the kick-off, then one for each kick-off frame (keys 0).
Streamed streamMatch(const Replay& whole, const std::string& folder, Cadence cadence, ReplayStream& stream) {
    Streamed out;
    Replay r = whole;
    r.frames.clear();
    r.seeds.assign(whole.seeds.begin(), whole.seeds.begin() + 1);
    r.randomStates.clear();
    std::string error;
    EXPECT_TRUE(replayStreamOpen(stream, folder, r, error)) << error;
    std::size_t nextSeed = 1, nextState = 0;
    auto append = [&] {
        EXPECT_TRUE(replayStreamAppend(stream, r, error)) << error;
        out.blockEnds.push_back(std::filesystem::file_size(stream.path));
        out.framesAt.push_back(r.frames.size());
        out.seedsAt.push_back(r.seeds.size());
    };
    for (std::size_t i = 0; i < whole.frames.size(); ++i) {
        const uint16_t frame = whole.frames[i];
        if (!r.frames.empty()) {
            const uint16_t last = r.frames.back();
            const bool newSecond = replayFrameSecond(last) != replayFrameSecond(frame);
            const bool newKeys = replayFrameKeys(last) != replayFrameKeys(frame);
            if (newSecond || (cadence == Cadence::EachKeyChange && newKeys)) append();
        }
        while (nextState < whole.randomStates.size() && whole.randomStates[nextState].frame == i)
            r.randomStates.push_back(whole.randomStates[nextState++]);
        r.frames.push_back(frame);
        // Seeds go in evenly over the match: the reader only counts them.
        if (nextSeed < whole.seeds.size() && i * whole.seeds.size() >= nextSeed * whole.frames.size())
            r.seeds.push_back(whole.seeds[nextSeed++]);
    }
    r.seeds = whole.seeds;
    r.randomStates = whole.randomStates;
    append();
    out.path = stream.path;
    out.bytes = fileBytes(stream.path);
    return out;
}

const char* const fixtureMatches[] = {"stadium-1", "ice-hall-1", "indoor-hall-1", "forest-1", "forest-2"};

// A game killed during the match leaves the file cut after one of its
// blocks, or within the next: every such file reads as the match up to that
// block, key for key. Each block's first run follows the last frame of the
// block before it, in the short forms for the next second or new keys.
TEST(ReplayStream, ARealMatchCutAfterAnyBlockReadsBackKeyForKey) {
    for (const char* name : fixtureMatches)
        for (Cadence cadence : {Cadence::EachSecond, Cadence::EachKeyChange}) {
            SCOPED_TRACE(std::string(name) + (cadence == Cadence::EachSecond ? " each second" : " each key change"));
            const Replay whole = fixtureMatch(name);
            const TempFolder temp;
            ReplayStream stream;
            const Streamed s = streamMatch(whole, temp.path().string(), cadence, stream);
            replayStreamClose(stream);
            ASSERT_GE(s.blockEnds.size(), 20u);
            for (std::size_t b = 0; b < s.blockEnds.size(); ++b) {
                // Cut right after the block, and within the block after it.
                const std::size_t next = b + 1 < s.blockEnds.size() ? s.blockEnds[b + 1] : s.blockEnds[b] + 1;
                for (std::size_t cut : {s.blockEnds[b], (s.blockEnds[b] + next) / 2}) {
                    Replay back;
                    std::string error;
                    ASSERT_TRUE(decodeReplay(s.bytes.data(), cut, back, error)) << "block " << b << ": " << error;
                    EXPECT_FALSE(back.complete);
                    ASSERT_EQ(back.frames.size(), s.framesAt[b]) << "block " << b;
                    // Compared at once (as memory), and looked at frame by frame only when they differ.
                    if (!std::equal(back.frames.begin(), back.frames.end(), whole.frames.begin())) {
                        const auto wrong = std::mismatch(back.frames.begin(), back.frames.end(), whole.frames.begin());
                        FAIL() << "block " << b << ": frame " << (wrong.first - back.frames.begin()) << " reads "
                               << std::hex << *wrong.first << " for " << *wrong.second;
                    }
                    ASSERT_EQ(back.seeds.size(), s.seedsAt[b]);
                }
            }
        }
}

// The finished file of a real match, in both forms: the compact one moved
// over the blocks, and the blocks with the end appended when the compact
// file cannot be written beside it (here a folder stands in its way). Both
// read back as the whole match; the end block's checksum covers every byte
// of the file before it.
TEST(ReplayStream, AFinishedFileIsTheWholeMatchInEitherForm) {
    for (const char* name : fixtureMatches) {
        SCOPED_TRACE(name);
        Replay whole = fixtureMatch(name);
        for (bool compactBlocked : {false, true}) {
            SCOPED_TRACE(compactBlocked ? "the end appended" : "the compact file");
            const TempFolder temp;
            ReplayStream stream;
            const Streamed s = streamMatch(whole, temp.path().string(), Cadence::EachSecond, stream);
            if (compactBlocked) std::filesystem::create_directory(s.path + ".part");
            std::string error;
            ASSERT_TRUE(replayStreamFinish(stream, whole, error)) << error;
            const std::vector<uint8_t> finished = fileBytes(s.path);
            if (compactBlocked) {
                ASSERT_GT(finished.size(), s.bytes.size());
                EXPECT_TRUE(std::equal(s.bytes.begin(), s.bytes.end(), finished.begin())) << "the blocks stay";
                EXPECT_EQ(finished[s.bytes.size()], 'E');
            } else {
                EXPECT_EQ(finished, encodeReplay(whole));
                EXPECT_FALSE(std::filesystem::exists(s.path + ".part"));
            }
            Replay back;
            ASSERT_TRUE(decodeReplay(finished.data(), finished.size(), back, error)) << error;
            EXPECT_TRUE(back.complete);
            expectSameReplay(back, whole);
            // The end block's checksum is the one of the whole file before it.
            const std::size_t endAt = finished.size() - 4;
            const uint32_t stored = finished[endAt] | (finished[endAt + 1] << 8) | (finished[endAt + 2] << 16) |
                                    (static_cast<uint32_t>(finished[endAt + 3]) << 24);
            EXPECT_EQ(stored, crc32(finished.data(), endAt));
        }
    }
}

// The format does not change by a byte: the version 1 fixtures are written
// again as they are, and version 2 files of the same matches, compact and
// streamed, have the size and CRC-32 they were first written with.
TEST(ReplayStream, TheFormatOfRealMatchesStaysByteForByte) {
    struct Case {
        const char* name;
        std::size_t compactSize;
        uint32_t compactCrc;
        std::size_t streamedSize;
        uint32_t streamedCrc;
    };
    const Case cases[] = {
        {"stadium-1", 2054, 0x44A3AA31, 4448, 0x66FBE999},
        {"ice-hall-1", 2051, 0x7B8155F3, 4445, 0xCF26A166},
        {"indoor-hall-1", 1962, 0x8115184C, 4356, 0x3803FD04},
        {"forest-1", 427, 0x18D24B1C, 630, 0x53B4EFC6},
        {"forest-2", 1986, 0x5444F00F, 4380, 0xE59A774C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Replay whole = fixtureMatch(c.name);
        EXPECT_EQ(encodeReplayVersion1(whole), fileBytes(matchesDir + "/" + c.name + ".bkr"));
        const std::vector<uint8_t> compact = encodeReplay(whole);
        const TempFolder temp;
        ReplayStream stream;
        const Streamed s = streamMatch(whole, temp.path().string(), Cadence::EachSecond, stream);
        replayStreamClose(stream);
        // Each file ends in a checksum of what comes before it: the CRC-32
        // is taken of the bytes before that.
        auto crcOf = [](const std::vector<uint8_t>& b) { return crc32(b.data(), b.size() - 4); };
        EXPECT_EQ(compact.size(), c.compactSize);
        EXPECT_EQ(crcOf(compact), c.compactCrc);
        EXPECT_EQ(s.bytes.size(), c.streamedSize);
        EXPECT_EQ(crcOf(s.bytes), c.streamedCrc);
    }
}

}  // namespace

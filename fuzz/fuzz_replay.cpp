// Reads the input as a replay file; a replay that is accepted must encode
// again to a file that reads back the same, and its frames are then fed to
// the rules as a playback would (without the pictures: nothing is drawn).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/png.h"
#include "match/match_input.h"
#include "rules/match_state.h"
#include "match/replay.h"

namespace {

bool sameContent(const Replay& a, const Replay& b) {
    return a.arena == b.arena && a.paddle[1] == b.paddle[1] && a.paddle[2] == b.paddle[2] &&
           a.options.showShadows == b.options.showShadows && a.options.goalKick == b.options.goalKick &&
           a.options.showClock == b.options.showClock && a.options.showReferee == b.options.showReferee &&
           a.options.showPaddles == b.options.showPaddles && a.name[1] == b.name[1] && a.name[2] == b.name[2] &&
           a.fps == b.fps && a.lastSecond == b.lastSecond && a.paddleFrictionCount == b.paddleFrictionCount &&
           a.ballRollCount == b.ballRollCount && a.catchHeld[1] == b.catchHeld[1] &&
           a.catchHeld[2] == b.catchHeld[2] && a.carrying[1] == b.carrying[1] && a.carrying[2] == b.carrying[2] &&
           a.flickerPosition == b.flickerPosition && a.frames == b.frames && a.seeds == b.seeds &&
           a.randomStates.size() == b.randomStates.size() &&
           std::equal(a.randomStates.begin(), a.randomStates.end(), b.randomStates.begin(),
                      [](const ReplayRandomState& x, const ReplayRandomState& y) {
                          return x.frame == y.frame && x.state == y.state;
                      }) &&
           a.outcome == b.outcome && (!a.complete || (a.score[1] == b.score[1] && a.score[2] == b.score[2]));
}

void check(const uint8_t* data, size_t size) {
    Replay replay;
    std::string error;
    if (!decodeReplay(data, size, replay, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return;
    }
    if (replay.frames.size() > replayFrameLimit(replay.fps)) std::abort();
    // Written again (an incomplete recording as a finished one), it reads back the same.
    const std::vector<uint8_t> again = encodeReplay(replay);
    Replay back;
    if (!decodeReplay(again.data(), again.size(), back, error) || !back.complete || !sameContent(back, replay))
        std::abort();

    // The rules over at most a few thousand of its frames.
    MatchWorld world = programStartWorld();
    world.setup = replaySetup(replay);
    replayCarryOver(replay, world.state);
    Playback playback;
    playbackBegin(playback, replay);
    playbackFollow(playback, startMatch(world, playbackSeed(playback)));
    FrameInput input;
    MatchOutcome outcome = MatchOutcome::Quit;
    for (int frame = 0; frame < 3000 && playbackInput(playback, input); ++frame) {
        const FrameReport report = matchFrame(world, input);
        playbackFollow(playback, report);
        if (report.result == FrameResult::TimeUp) {
            outcome = MatchOutcome::TimeUp;
            break;
        }
    }
    playbackAsRecorded(playback, outcome, world.state);
}

void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(data, size);
    // The same bytes with checksums that fit them, so that the checks behind
    // those and the playback are reached too: as version 1, the length and
    // the checksum at the end; as version 2, the checksum of the header and
    // of each block.
    if (size >= 18 && data[8] == 1) {
        std::vector<uint8_t> fixed(data, data + size);
        put32(fixed, 10, static_cast<uint32_t>(size));
        put32(fixed, size - 4, replayChecksum(fixed.data(), size - 4));
        check(fixed.data(), fixed.size());
    }
    if (size >= 28 && data[8] == 2) {
        std::vector<uint8_t> fixed(data, data + size);
        std::size_t at = 22 + 1 + fixed[22];
        if (at < size) at += 1 + fixed[at];
        if (at + 4 <= size) {
            put32(fixed, at, replayChecksum(fixed.data(), at));
            at += 4;
            // Blocks with lengths of one byte: kind, length, content, checksum.
            while (at + 2 <= size && at + 2 + fixed[at + 1] + 4 <= size && fixed[at + 1] < 0x80) {
                const std::size_t end = at + 2 + fixed[at + 1];
                const uint32_t crc = fixed[at] == 'E' ? replayChecksum(fixed.data(), end)
                                                      : crc32(fixed.data() + at, end - at);
                put32(fixed, end, crc);
                at = end + 4;
            }
        }
        check(fixed.data(), fixed.size());
    }
    return 0;
}

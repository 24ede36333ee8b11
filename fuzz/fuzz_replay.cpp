// Reads the input as a replay file; a replay that is accepted must encode
// back to the same bytes, and its frames are then fed to the rules as a
// playback would (without the pictures: nothing is drawn).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "match/match_input.h"
#include "match/match_state.h"
#include "match/replay.h"

namespace {

void check(const uint8_t* data, size_t size) {
    Replay replay;
    std::string error;
    if (!decodeReplay(data, size, replay, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return;
    }
    const std::vector<uint8_t> again = encodeReplay(replay);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(data, size);
    // The same bytes with a length and a checksum that fit them, so that the
    // checks behind those and the playback are reached too.
    if (size >= 18) {
        std::vector<uint8_t> fixed(data, data + size);
        for (int k = 0; k < 4; ++k) fixed[10 + k] = static_cast<uint8_t>(size >> (8 * k));
        const uint32_t crc = replayChecksum(fixed.data(), size - 4);
        for (int k = 0; k < 4; ++k) fixed[size - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
        check(fixed.data(), fixed.size());
    }
    return 0;
}

#include "match/replay.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "common/new_file.h"
#include "common/png.h"

namespace {

constexpr char magic[8] = {'B', 'K', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::size_t headerSize = 14;  // magic, version, file length
constexpr std::size_t fixedSize = 15;   // choices, options, carried state, end
constexpr std::size_t checksumSize = 4;
// Far more than any match gives; keeps a stray huge file from being read whole.
constexpr std::size_t largestFile = 256u * 1024u * 1024u;

// Bits of the options byte and of the paddle flags byte.
enum : uint8_t { ShadowsBit = 1, GoalKickBit = 2, ClockBit = 4, RefereeBit = 8, PaddlesBit = 16 };
enum : uint8_t { Catch1Bit = 1, Carry1Bit = 2, Catch2Bit = 4, Carry2Bit = 8 };

void put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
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

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }
uint64_t get64(const uint8_t* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }

uint8_t flag(bool on, uint8_t bit) { return on ? bit : 0; }

// Bytes of the file read in order; every take is checked against the end.
struct Reader {
    const uint8_t* data;
    std::size_t end;  // the bytes before the checksum
    std::size_t pos;
    const uint8_t* take(std::size_t n) {
        if (n > end - pos) return nullptr;
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
};

bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

}  // namespace

namespace {

// Per player, the frame bit of each action: up, down, left, right, catch.
constexpr int actionBits[3][5] = {{-1, -1, -1, -1, -1}, {0, 3, 1, 2, 4}, {5, 7, 6, 8, 9}};
constexpr uint8_t actionOrder[5] = {action::up, action::down, action::left, action::right, action::grab};

}  // namespace

int replayActionBit(int player, uint8_t actionBit) {
    if (player < 1 || player > 2) return -1;
    for (int k = 0; k < 5; ++k)
        if (actionOrder[k] == actionBit) return actionBits[player][k];
    return -1;
}

uint16_t replayKeysOf(const uint8_t actions[3]) {
    unsigned bits = 0;
    for (int p = 1; p <= 2; ++p)
        for (int k = 0; k < 5; ++k)
            if (actions[p] & actionOrder[k]) bits |= 1u << actionBits[p][k];
    return static_cast<uint16_t>(bits);
}

void replayActionsOf(uint16_t keyBits, uint8_t actions[3]) {
    actions[0] = 0;
    for (int p = 1; p <= 2; ++p) {
        actions[p] = 0;
        for (int k = 0; k < 5; ++k)
            if ((keyBits >> actionBits[p][k]) & 1) actions[p] = static_cast<uint8_t>(actions[p] | actionOrder[k]);
    }
}

uint32_t replayChecksum(const uint8_t* data, std::size_t size) { return crc32(data, size); }

std::vector<uint8_t> encodeReplay(const Replay& r) {
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    put16(out, replayFormatVersion);
    put32(out, 0);  // the file length, filled in below
    put8(out, r.arena);
    put8(out, r.paddle[1]);
    put8(out, r.paddle[2]);
    const Options& o = r.options;
    put8(out, static_cast<uint8_t>(flag(o.showShadows, ShadowsBit) | flag(o.goalKick, GoalKickBit) |
                                   flag(o.showClock, ClockBit) | flag(o.showReferee, RefereeBit) |
                                   flag(o.showPaddles, PaddlesBit)));
    put16(out, r.fps);
    put16(out, r.lastSecond);
    put8(out, r.paddleFrictionCount);
    put8(out, r.ballRollCount);
    put8(out, static_cast<uint8_t>(flag(r.catchHeld[1], Catch1Bit) | flag(r.carrying[1], Carry1Bit) |
                                   flag(r.catchHeld[2], Catch2Bit) | flag(r.carrying[2], Carry2Bit)));
    put8(out, r.flickerPosition);
    put8(out, r.outcome == MatchOutcome::Quit ? 1 : 0);
    put8(out, r.score[1]);
    put8(out, r.score[2]);
    for (int p = 1; p <= 2; ++p) {
        const std::size_t n = r.name[p].size() < 255 ? r.name[p].size() : 255;
        put8(out, static_cast<uint8_t>(n));
        out.insert(out.end(), r.name[p].begin(), r.name[p].begin() + static_cast<std::ptrdiff_t>(n));
    }
    put32(out, static_cast<uint32_t>(r.frames.size()));
    put32(out, static_cast<uint32_t>(r.seeds.size()));
    put32(out, static_cast<uint32_t>(r.randomStates.size()));
    for (uint16_t f : r.frames) put16(out, f);
    for (uint32_t s : r.seeds) put32(out, s);
    for (const ReplayRandomState& s : r.randomStates) {
        put32(out, s.frame);
        put64(out, s.state);
    }
    const auto length = static_cast<uint32_t>(out.size() + checksumSize);
    for (int k = 0; k < 4; ++k) out[10 + k] = static_cast<uint8_t>(length >> (8 * k));
    put32(out, replayChecksum(out.data(), out.size()));
    return out;
}

bool decodeReplay(const uint8_t* data, std::size_t size, Replay& replay, std::string& error) {
    const std::size_t magicSeen = size < sizeof magic ? size : sizeof magic;
    for (std::size_t i = 0; i < magicSeen; ++i)
        if (static_cast<char>(data[i]) != magic[i]) return fail(error, "not a Brummelikasto replay");
    if (size < headerSize) return fail(error, "the replay is cut short within its header");
    const uint16_t version = get16(data + 8);
    if (version != replayFormatVersion)
        return fail(error, "replay format version " + std::to_string(version) +
                               " is not supported (this build reads version " +
                               std::to_string(replayFormatVersion) + ")");
    const uint32_t length = get32(data + 10);
    if (size < length)
        return fail(error, "the replay is cut short (" + std::to_string(size) + " of " + std::to_string(length) +
                               " bytes)");
    if (size > length)
        return fail(error, "the replay has " + std::to_string(size - length) + " bytes past its end");
    if (length < headerSize + fixedSize + 2 + 12 + checksumSize)
        return fail(error, "the replay's length (" + std::to_string(length) + " bytes) is too short for a replay");

    Reader in{data, size - checksumSize, headerSize};
    Replay r;
    const uint8_t* f = in.take(fixedSize);
    r.arena = f[0];
    r.paddle[1] = f[1];
    r.paddle[2] = f[2];
    const uint8_t optionBits = f[3];
    r.options.showShadows = (optionBits & ShadowsBit) ? 1 : 0;
    r.options.goalKick = (optionBits & GoalKickBit) ? 1 : 0;
    r.options.showClock = (optionBits & ClockBit) ? 1 : 0;
    r.options.showReferee = (optionBits & RefereeBit) ? 1 : 0;
    r.options.showPaddles = (optionBits & PaddlesBit) ? 1 : 0;
    r.fps = get16(f + 4);
    r.lastSecond = get16(f + 6);
    r.paddleFrictionCount = f[8];
    r.ballRollCount = f[9];
    const uint8_t paddleBits = f[10];
    r.catchHeld[1] = (paddleBits & Catch1Bit) ? 1 : 0;
    r.carrying[1] = (paddleBits & Carry1Bit) ? 1 : 0;
    r.catchHeld[2] = (paddleBits & Catch2Bit) ? 1 : 0;
    r.carrying[2] = (paddleBits & Carry2Bit) ? 1 : 0;
    r.flickerPosition = f[11];
    const uint8_t end = f[12];
    r.score[1] = f[13];
    r.score[2] = f[14];
    for (int p = 1; p <= 2; ++p) {
        const uint8_t* n = in.take(1);
        const uint8_t* text = n ? in.take(*n) : nullptr;
        if (!text) return fail(error, "the replay is cut short within player " + std::to_string(p) + "'s name");
        r.name[p].assign(reinterpret_cast<const char*>(text), *n);
    }
    const uint8_t* counts = in.take(12);
    if (!counts) return fail(error, "the replay is cut short before its counts");
    const uint32_t frameCount = get32(counts);
    const uint32_t seedCount = get32(counts + 4);
    const uint32_t stateCount = get32(counts + 8);
    // Each count is checked with the ones before it, so that no sum can run
    // past the end of the file.
    const uint64_t need = uint64_t{frameCount} * 2 + uint64_t{seedCount} * 4 + uint64_t{stateCount} * 12;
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
    if (need < left) return fail(error, "the replay has " + std::to_string(left - need) + " stray bytes before its checksum");
    if (replayChecksum(data, size - checksumSize) != get32(data + size - checksumSize))
        return fail(error, "the replay is damaged (its checksum does not match)");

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

    // Values the game could never have written.
    if (r.arena < 1 || r.arena > 4) return fail(error, "the replay names arena " + std::to_string(r.arena) + " (1 to 4)");
    for (int p = 1; p <= 2; ++p)
        if (r.paddle[p] < 1 || r.paddle[p] > 16)
            return fail(error, "the replay gives player " + std::to_string(p) + " paddle " +
                                   std::to_string(r.paddle[p]) + " (1 to 16)");
    if (optionBits > 31 || paddleBits > 15) return fail(error, "the replay has unknown option bits");
    if (r.fps > 1000) return fail(error, "the replay's pace of " + std::to_string(r.fps) + " frames per second is out of range");
    if (r.lastSecond > 59) return fail(error, "the replay's last clock second " + std::to_string(r.lastSecond) + " is out of range");
    if (r.flickerPosition > 50) return fail(error, "the replay's flicker position is out of range");
    if (end > 1) return fail(error, "the replay ends in an unknown way (" + std::to_string(end) + ")");
    r.outcome = end == 1 ? MatchOutcome::Quit : MatchOutcome::TimeUp;
    if (r.frames.empty()) return fail(error, "the replay holds no frame");
    if (r.seeds.empty()) return fail(error, "the replay holds no kick-off");
    for (std::size_t i = 0; i < r.frames.size(); ++i)
        if (replayFrameSecond(r.frames[i]) > 59)
            return fail(error, "the replay's frame " + std::to_string(i + 1) + " has a clock second out of range");
    for (std::size_t i = 0; i < r.randomStates.size(); ++i) {
        const uint32_t at = r.randomStates[i].frame;
        if (at >= r.frames.size() || (i > 0 && at <= r.randomStates[i - 1].frame))
            return fail(error, "the replay's random states are out of order");
    }
    replay = std::move(r);
    return true;
}

bool readReplayFile(const std::string& path, Replay& replay, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "cannot read the replay");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return fail(error, "cannot read the replay");
    if (static_cast<uint64_t>(size) > largestFile) return fail(error, "too large to be a replay");
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return fail(error, "cannot read the replay");
    return decodeReplay(bytes.data(), bytes.size(), replay, error);
}

std::string writeReplayFile(const std::string& folder, const Replay& replay, std::string& error) {
    const std::vector<uint8_t> bytes = encodeReplay(replay);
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
    auto nameOf = [&prefix](int n) { return prefix + "-" + std::to_string(n) + ".bkr"; };
    return writeFirstFreeFile(nameOf, 1, 10000, bytes.data(), bytes.size(), error);
}

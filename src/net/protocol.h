// What two machines say to each other in an online match, as bytes. Every
// decoder takes bytes from the other machine, which is not trusted: it checks
// the size, the magic, the version and every field's range before anything
// is used, and never allocates by what the bytes say.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/shared_state.h"
#include "rules/match_state.h"

inline constexpr uint8_t netProtocolVersion = 1;

// --- Messages (the reliable channel) ---

enum class NetMessageKind : uint8_t {
    Hello = 1,   // each side's first message
    Refuse = 2,  // the other side's hello does not fit: the reason, then the link closes
    Shop = 3,    // the sender's paddle, once chosen in the shop
    Arena = 4,   // the host's arena
    Resume = 5,  // the sender chose to go on from the pause
    Leave = 6,   // the sender left the match (or the online game)
};

enum class NetRefusal : uint8_t {
    Version = 1,  // another protocol version
    Content = 2,  // other rules' tables or data files
    Pace = 3,     // another frame rate
    Busy = 4,     // the host is already playing
};

// Hello: the protocol version and the checksum of the rules' tables and the
// data files (both sides), the sender's name; from the host also the seed,
// the pace, the input delay and the options that hold for the match.
struct NetHello {
    uint8_t version = netProtocolVersion;
    uint8_t fromHost = 0;
    uint32_t contentChecksum = 0;
    uint32_t seed = 0;
    uint8_t fps = 60;
    uint8_t inputDelay = 2;  // 0 to 4
    Options options;         // each field 0 or 1
    uint8_t nameLength = 0;  // at most netNameCapacity
    char name[32] = {};      // CP437
};
inline constexpr std::size_t netNameCapacity = 32;

struct NetMessage {
    NetMessageKind kind = NetMessageKind::Hello;
    NetHello hello;           // Hello
    NetRefusal refusal{};     // Refuse
    uint8_t paddle = 0;       // Shop: 1 to 16
    uint8_t arena = 0;        // Arena: 1 to 4
};

// The bytes of a message; returns their count (0 if out does not hold them).
std::size_t encodeNetMessage(const NetMessage& message, uint8_t* out, std::size_t capacity);
// False for anything that is not a well-formed message of this version. A
// hello of another version is the exception: it decodes to a hello whose
// version is the sender's and whose other fields are the defaults (the
// rest of it is not read), so that the answer can be NetRefusal::Version.
bool decodeNetMessage(const uint8_t* data, std::size_t size, NetMessage& message);

// --- Frame packets (the unreliable channel) ---

// One player's input for one frame as it crosses the network: the five
// action bits, and the pause bit (Esc pressed on that frame).
namespace netinput {
inline constexpr uint8_t actions = 0x1f, pause = 0x20, all = 0x3f;
}

inline constexpr int netMaxPacketInputs = 32;

// Every packet carries the sender's inputs from firstFrame on that the other
// side has not acknowledged (so a lost packet costs nothing), the newest
// frame of the other side's inputs the sender has without a gap (ack), the
// frame the sender is running (for time sync), a time stamp and the echo of
// the other side's latest stamp (for the round trip), and the checksum of a
// confirmed world (checksumFrame < 0: none yet).
// currentFrame is the newest frame the sender has run (-1 before its first);
// a stamp is never 0, and an echo of 0 means no stamp has come yet.
struct NetFramePacket {
    int32_t firstFrame = 0;
    uint8_t inputCount = 0;  // 0 to netMaxPacketInputs
    uint8_t inputs[netMaxPacketInputs] = {};
    int32_t ack = -1;
    int32_t currentFrame = 0;
    uint16_t stamp = 0;
    uint16_t echo = 0;
    int32_t checksumFrame = -1;
    uint32_t checksum = 0;
};

std::size_t encodeNetFramePacket(const NetFramePacket& packet, uint8_t* out, std::size_t capacity);
bool decodeNetFramePacket(const uint8_t* data, std::size_t size, NetFramePacket& packet);

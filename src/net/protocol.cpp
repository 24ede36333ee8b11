// The bytes of the messages and the frame packets. Every datagram begins
// with the magic byte, the protocol version and a kind byte; the fields
// follow in little-endian order.
//
// A message's fields have fixed sizes (a hello's name is as long as its
// length byte says). A frame packet is kept small, since sixty go each way
// every second: the frame the sender runs as an unsigned LEB128 number, the
// other frames as zigzag LEB128 differences from it, the inputs at six bits
// each; the checksum only when there is one.
#include "net/protocol.h"

namespace {

constexpr uint8_t magic = 0xb7;
constexpr uint8_t frameKind = 0x46;  // 'F': a frame packet, no message kind
constexpr std::size_t headerSize = 3;
// Sender flag 1, content checksum 4, seed 4, pace 1, input delay 1, five options 5 and name length
// 1 make 17.
constexpr std::size_t helloFixedSize = 17;  // after the header, before the name
// Frames are counted from 0 and stay far below this (a match is some
// twenty thousand frames).
constexpr int64_t frameLimit = int64_t{1} << 30;
// The count byte of a frame packet: the low six bits are the number of inputs, the top bit tells
// that a checksum follows. Ten inputs with a checksum give 0x8a.
constexpr uint8_t countMask = 0x3f, hasChecksum = 0x80;

// Writes into the caller's buffer. A byte that does not fit is dropped and clears ok for good, so
// the encoders test ok once at the end instead of after each field.
struct Writer {
    uint8_t* out;
    std::size_t capacity;
    std::size_t at = 0;
    bool ok = true;

    void byte(uint8_t v) {
        if (at >= capacity) {
            ok = false;
            return;
        }
        out[at++] = v;
    }
    void u16(uint16_t v) {
        byte(static_cast<uint8_t>(v));
        byte(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) byte(static_cast<uint8_t>(v >> (8 * k)));
    }
    // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xac 0x02.
    // The loop runs at least once, so 0 still takes one byte.
    void varint(uint64_t v) {
        do {
            const uint8_t low = static_cast<uint8_t>(v & 0x7f);
            v >>= 7;
            byte(v ? static_cast<uint8_t>(low | 0x80) : low);
        } while (v);
    }
    // Small differences of either sign stay short: 0, -1, 1, -2 become 0, 1, 2, 3. Adding 1 before
    // negating keeps the lowest int64_t from overflowing.
    void zigzag(int64_t v) { varint(v < 0 ? (static_cast<uint64_t>(-(v + 1)) << 1) | 1 : static_cast<uint64_t>(v) << 1); }
};

// Counterpart of Writer: a read past the end gives 0 and clears ok for good, so several fields can
// be read before ok is tested.
struct Reader {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool ok = true;

    uint8_t byte() {
        if (at >= size) {
            ok = false;
            return 0;
        }
        return data[at++];
    }
    uint16_t u16() {
        // The low byte is read in a statement of its own because C++ does not fix which operand of
        // | is evaluated first.
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(byte()) << (8 * k);
        return v;
    }
    // At most five bytes (35 bits), in the shortest form only.
    uint64_t varint() {
        uint64_t v = 0;
        for (int k = 0; k < 5; ++k) {
            const uint8_t b = byte();
            if (!ok) return 0;
            v |= static_cast<uint64_t>(b & 0x7f) << (7 * k);
            if (!(b & 0x80)) {
                if (k > 0 && b == 0) ok = false;  // an overlong form
                return v;
            }
        }
        ok = false;
        return 0;
    }
    int64_t zigzag() {
        const uint64_t v = varint();
        // Undoes Writer::zigzag: 3 gives -1 - 1 = -2, and 4 gives 2.
        return (v & 1) ? -static_cast<int64_t>(v >> 1) - 1 : static_cast<int64_t>(v >> 1);
    }
    // Bytes left over are as wrong as missing ones: a datagram has to be used up exactly.
    bool done() const { return ok && at == size; }
};

bool flag(uint8_t v) { return v <= 1; }

bool optionsValid(const Options& o) {
    return flag(o.showShadows) && flag(o.goalKick) && flag(o.showClock) && flag(o.showReferee) && flag(o.showPaddles);
}

// The value may be cast from a received byte and match no enumerator, so the known ones are
// listed.
bool refusalKnown(NetRefusal r) {
    switch (r) {
    case NetRefusal::Version:
    case NetRefusal::Content:
    case NetRefusal::Pace:
    case NetRefusal::Busy:
        return true;
    }
    return false;
}

// Used in both directions. The bound on nameLength has to hold before the name is copied, as it
// keeps the copy loops within netNameCapacity.
bool helloValid(const NetHello& h) {
    return flag(h.fromHost) && h.fps >= 1 && h.inputDelay <= 4 && optionsValid(h.options) &&
           h.nameLength <= netNameCapacity;
}

}  // namespace

// Returns the encoded size, or 0 when a field is out of range or the buffer too small. The header
// is written before the fields are checked, so out may have been changed even then.
std::size_t encodeNetMessage(const NetMessage& message, uint8_t* out, std::size_t capacity) {
    Writer w{out, capacity};
    w.byte(magic);
    w.byte(message.kind == NetMessageKind::Hello ? message.hello.version : netProtocolVersion);
    w.byte(static_cast<uint8_t>(message.kind));
    switch (message.kind) {
    case NetMessageKind::Hello: {
        const NetHello& h = message.hello;
        if (!helloValid(h)) return 0;
        w.byte(h.fromHost);
        w.u32(h.contentChecksum);
        w.u32(h.seed);
        w.byte(h.fps);
        w.byte(h.inputDelay);
        w.byte(h.options.showShadows);
        w.byte(h.options.goalKick);
        w.byte(h.options.showClock);
        w.byte(h.options.showReferee);
        w.byte(h.options.showPaddles);
        w.byte(h.nameLength);
        for (std::size_t k = 0; k < h.nameLength; ++k) w.byte(static_cast<uint8_t>(h.name[k]));
        break;
    }
    case NetMessageKind::Refuse:
        if (!refusalKnown(message.refusal)) return 0;
        w.byte(static_cast<uint8_t>(message.refusal));
        break;
    case NetMessageKind::Shop:
        if (message.paddle < 1 || message.paddle > 16) return 0;
        w.byte(message.paddle);
        break;
    case NetMessageKind::Arena:
        if (message.arena < 1 || message.arena > 4) return 0;
        w.byte(message.arena);
        break;
    case NetMessageKind::Resume:
    case NetMessageKind::Leave:
        break;
    default:
        return 0;
    }
    return w.ok ? w.at : 0;
}

// Decodes into a local message and assigns it only on success, so the caller's message is
// unchanged when this returns false.
bool decodeNetMessage(const uint8_t* data, std::size_t size, NetMessage& message) {
    if (data == nullptr || size < headerSize) return false;
    Reader r{data, size};
    if (r.byte() != magic) return false;
    const uint8_t version = r.byte();
    const uint8_t kind = r.byte();
    NetMessage m;
    m.kind = static_cast<NetMessageKind>(kind);
    if (version != netProtocolVersion) {
        // Only a hello of another version is read, and only for its version,
        // so that the answer can be a refusal for the version.
        if (kind != static_cast<uint8_t>(NetMessageKind::Hello) || version == 0) return false;
        m.hello = NetHello{};
        m.hello.version = version;
        message = m;
        return true;
    }
    switch (m.kind) {
    case NetMessageKind::Hello: {
        if (size < headerSize + helloFixedSize) return false;
        NetHello& h = m.hello;
        h.version = version;
        h.fromHost = r.byte();
        h.contentChecksum = r.u32();
        h.seed = r.u32();
        h.fps = r.byte();
        h.inputDelay = r.byte();
        h.options.showShadows = r.byte();
        h.options.goalKick = r.byte();
        h.options.showClock = r.byte();
        h.options.showReferee = r.byte();
        h.options.showPaddles = r.byte();
        h.nameLength = r.byte();
        // The whole size is compared before the name is read: a name of five characters needs
        // exactly 3 + 17 + 5 = 25 bytes.
        if (!r.ok || !helloValid(h) || size != headerSize + helloFixedSize + h.nameLength) return false;
        for (std::size_t k = 0; k < h.nameLength; ++k) h.name[k] = static_cast<char>(r.byte());
        break;
    }
    case NetMessageKind::Refuse:
        m.refusal = static_cast<NetRefusal>(r.byte());
        if (!refusalKnown(m.refusal)) return false;
        break;
    case NetMessageKind::Shop:
        m.paddle = r.byte();
        if (m.paddle < 1 || m.paddle > 16) return false;
        break;
    case NetMessageKind::Arena:
        m.arena = r.byte();
        if (m.arena < 1 || m.arena > 4) return false;
        break;
    case NetMessageKind::Resume:
    case NetMessageKind::Leave:
        break;
    default:
        return false;
    }
    if (!r.done()) return false;
    message = m;
    return true;
}

namespace {

bool frameValid(int64_t f) { return f >= 0 && f < frameLimit; }
// Here -1 stands for no frame yet, which the current frame and the acknowledgement may be.
bool frameOrNoneValid(int64_t f) { return f >= -1 && f < frameLimit; }

// Checked before encoding and again after decoding, so both directions keep the same ranges. The
// sum with inputCount keeps the last input's frame below the limit too.
bool packetValid(const NetFramePacket& p) {
    if (p.inputCount > netMaxPacketInputs) return false;
    if (!frameValid(p.firstFrame) || p.firstFrame + p.inputCount > frameLimit) return false;
    if (!frameOrNoneValid(p.currentFrame) || !frameOrNoneValid(p.ack)) return false;
    if (p.checksumFrame != -1 && !frameValid(p.checksumFrame)) return false;
    for (int k = 0; k < p.inputCount; ++k)
        if (p.inputs[k] & ~netinput::all) return false;
    return true;
}

}  // namespace

std::size_t encodeNetFramePacket(const NetFramePacket& packet, uint8_t* out, std::size_t capacity) {
    if (!packetValid(packet)) return 0;
    Writer w{out, capacity};
    w.byte(magic);
    w.byte(netProtocolVersion);
    w.byte(frameKind);
    const int64_t current = packet.currentFrame;
    // Shifted by one so that a current frame of -1 becomes 0, as varint takes unsigned numbers.
    w.varint(static_cast<uint64_t>(current + 1));
    // With current frame 1000 and first frame 993 the difference -7 becomes 13, a single byte
    // instead of two.
    w.zigzag(packet.firstFrame - current);
    w.byte(static_cast<uint8_t>(packet.inputCount | (packet.checksumFrame >= 0 ? hasChecksum : 0)));
    uint32_t bits = 0;
    int held = 0;
    for (int k = 0; k < packet.inputCount; ++k) {
        // Inputs are packed lowest bits first, so four take three bytes. Inputs 0x01 and 0x02 give
        // bits 0x81 with 12 held: 0x81 goes out in the loop and the remaining four bits in the
        // byte after it.
        bits |= static_cast<uint32_t>(packet.inputs[k]) << held;
        held += 6;
        while (held >= 8) {
            w.byte(static_cast<uint8_t>(bits));
            bits >>= 8;
            held -= 8;
        }
    }
    if (held > 0) w.byte(static_cast<uint8_t>(bits));
    w.zigzag(packet.ack - current);
    w.u16(packet.stamp);
    w.u16(packet.echo);
    if (packet.checksumFrame >= 0) {
        // The sign is turned round against the other differences, current minus checksum frame;
        // the decoder subtracts to match.
        w.zigzag(current - packet.checksumFrame);
        w.u32(packet.checksum);
    }
    return w.ok ? w.at : 0;
}

bool decodeNetFramePacket(const uint8_t* data, std::size_t size, NetFramePacket& packet) {
    if (data == nullptr || size < headerSize) return false;
    Reader r{data, size};
    if (r.byte() != magic || r.byte() != netProtocolVersion || r.byte() != frameKind) return false;
    NetFramePacket p;
    const int64_t current = static_cast<int64_t>(r.varint()) - 1;
    const int64_t first = current + r.zigzag();
    const uint8_t countByte = r.byte();
    // Bit 0x40 of the count byte has to be zero, and the count is bounded before the loop below
    // fills p.inputs.
    if (!r.ok || (countByte & ~(countMask | hasChecksum)) || (countByte & countMask) > netMaxPacketInputs) return false;
    // Ranges are tested on the 64-bit values, before the casts to int32_t could cut them.
    if (!frameOrNoneValid(current) || !frameValid(first)) return false;
    p.currentFrame = static_cast<int32_t>(current);
    p.firstFrame = static_cast<int32_t>(first);
    p.inputCount = countByte & countMask;
    uint32_t bits = 0;
    int held = 0;
    for (int k = 0; k < p.inputCount; ++k) {
        // Fewer than six bits held means one more byte is enough. If the data runs out, the reader
        // supplies zeros and r.ok, tested further down, refuses the packet.
        while (held < 6) {
            bits |= static_cast<uint32_t>(r.byte()) << held;
            held += 8;
        }
        p.inputs[k] = static_cast<uint8_t>(bits & 0x3f);
        bits >>= 6;
        held -= 6;
    }
    // Two inputs use 12 of 16 bits, leaving four of padding. Refusing set ones leaves a single
    // valid form for the same inputs.
    if (bits != 0) return false;  // the padding bits of the last byte are zero
    const int64_t ack = current + r.zigzag();
    p.stamp = r.u16();
    p.echo = r.u16();
    if (!r.ok || !frameOrNoneValid(ack)) return false;
    p.ack = static_cast<int32_t>(ack);
    if (countByte & hasChecksum) {
        const int64_t checksumFrame = current - r.zigzag();
        p.checksum = r.u32();
        if (!r.ok || !frameValid(checksumFrame)) return false;
        p.checksumFrame = static_cast<int32_t>(checksumFrame);
    }
    // packetValid adds what was not tested above: the inputs' allowed bits and the frame of the
    // last input.
    if (!r.done() || !packetValid(p)) return false;
    packet = p;
    return true;
}

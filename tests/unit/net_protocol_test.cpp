// The bytes between the two machines: every message kind and frame packets
// encode and decode back the same; malformed bytes are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/rollback.h"

namespace {

// Runs sample messages and frame packets through the encoders and decoders of net/protocol.h and
// checks what comes out. Builder functions give well-formed values, and the two encoded()
// overloads turn them into a vector that is empty when the encoder writes nothing, which the tests
// read as a refusal. The round-trip tests decode those bytes into a fresh object and compare it
// with the source. The refusal tests start from good bytes and alter them by index, so they depend
// on the exact byte layout and on the values the builders choose.
std::vector<uint8_t> encoded(const NetMessage& m) {
    uint8_t out[128];
    const std::size_t n = encodeNetMessage(m, out, sizeof out);
    return {out, out + n};
}

// The same for a frame packet: an encoder result of 0 gives an empty vector, so one check of
// empty() covers every refusal to encode.
std::vector<uint8_t> encoded(const NetFramePacket& p) {
    uint8_t out[128];
    const std::size_t n = encodeNetFramePacket(p, out, sizeof out);
    return {out, out + n};
}

// The checksum and the seed each have four different bytes, so a wrong byte order or two swapped
// fields would show in the comparison.
NetMessage hostHello() {
    NetMessage m;
    m.kind = NetMessageKind::Hello;
    m.hello.fromHost = 1;
    m.hello.contentChecksum = 0xdeadbeef;
    m.hello.seed = 0x01020304;
    m.hello.fps = 70;
    m.hello.inputDelay = 3;
    m.hello.options.showClock = 0;
    m.hello.options.goalKick = 0;
    const char name[] = "PELAAJA\x8e";
    // The terminator is left out: seven letters and one byte above 0x7f make a length of 8. The
    // name travels as counted bytes, not as a C string, and need not be ASCII.
    m.hello.nameLength = sizeof name - 1;
    std::memcpy(m.hello.name, name, sizeof name - 1);
    return m;
}

// The malformed-packet test patches these bytes by position, so the size of each number matters.
// 12345 + 1 needs two bytes of seven bits, while the first frame (-1) and the ack (-5) are sent as
// offsets from the current frame and take one byte each. A value that changes a size shifts every
// index after it.
NetFramePacket typicalPacket() {
    NetFramePacket p;
    p.currentFrame = 12345;
    p.firstFrame = 12344;
    p.inputCount = 4;
    p.inputs[0] = 0x01;
    p.inputs[1] = 0x11;
    p.inputs[2] = 0x3f;
    p.inputs[3] = 0x20;
    p.ack = 12340;
    p.stamp = 4321;
    p.echo = 65000;
    p.checksumFrame = 12299;
    p.checksum = 0x89abcdef;
    return p;
}

// The lengths are compared before the names, so memcmp runs only over a length both sides share.
// Bytes after the name are not part of the hello and may differ.
bool sameHello(const NetHello& a, const NetHello& b) {
    return a.version == b.version && a.fromHost == b.fromHost && a.contentChecksum == b.contentChecksum &&
           a.seed == b.seed && a.fps == b.fps && a.inputDelay == b.inputDelay &&
           a.options.showShadows == b.options.showShadows && a.options.goalKick == b.options.goalKick &&
           a.options.showClock == b.options.showClock && a.options.showReferee == b.options.showReferee &&
           a.options.showPaddles == b.options.showPaddles && a.nameLength == b.nameLength &&
           std::memcmp(a.name, b.name, a.nameLength) == 0;
}

// Inputs past inputCount are ignored, and the counts must agree before memcmp uses one. A negative
// checksumFrame means the packet has no checksum, so the checksum values are then not compared.
bool samePacket(const NetFramePacket& a, const NetFramePacket& b) {
    return a.firstFrame == b.firstFrame && a.inputCount == b.inputCount &&
           std::memcmp(a.inputs, b.inputs, a.inputCount) == 0 && a.ack == b.ack && a.currentFrame == b.currentFrame &&
           a.stamp == b.stamp && a.echo == b.echo && a.checksumFrame == b.checksumFrame &&
           (a.checksumFrame < 0 || a.checksum == b.checksum);
}

TEST(NetProtocol, EveryMessageKindReadsBackTheSame) {
    std::vector<NetMessage> messages;
    messages.push_back(hostHello());
    NetMessage guest;
    guest.kind = NetMessageKind::Hello;
    messages.push_back(guest);  // the defaults, an empty name
    // The longest name that is allowed; the malformed test below tries one byte more.
    NetMessage full = hostHello();
    full.hello.nameLength = netNameCapacity;
    std::memset(full.hello.name, 0xdb, netNameCapacity);
    messages.push_back(full);
    // Every input delay the settings and --input-delay take, 4 the largest.
    for (uint8_t delay = 0; delay <= netMaxInputDelay; ++delay) {
        NetMessage m = hostHello();
        m.hello.inputDelay = delay;
        messages.push_back(m);
    }
    for (NetRefusal r : {NetRefusal::Version, NetRefusal::Content, NetRefusal::Pace, NetRefusal::Busy}) {
        NetMessage m;
        m.kind = NetMessageKind::Refuse;
        m.refusal = r;
        messages.push_back(m);
    }
    // Both ends of the paddle range and one between; 0 and 17, just outside, are refused in the
    // malformed test.
    for (uint8_t paddle : {1, 9, 16}) {
        NetMessage m;
        m.kind = NetMessageKind::Shop;
        m.paddle = paddle;
        messages.push_back(m);
    }
    // All the arenas from 1 to 4; the malformed test refuses 0 and 5.
    for (uint8_t arena = 1; arena <= 4; ++arena) {
        NetMessage m;
        m.kind = NetMessageKind::Arena;
        m.arena = arena;
        messages.push_back(m);
    }
    for (NetMessageKind kind : {NetMessageKind::Resume, NetMessageKind::Leave}) {
        NetMessage m;
        m.kind = kind;
        messages.push_back(m);
    }
    for (const NetMessage& m : messages) {
        const std::vector<uint8_t> bytes = encoded(m);
        // An assertion, not an expectation: with no bytes there is nothing to decode, so the test
        // ends here.
        ASSERT_FALSE(bytes.empty()) << static_cast<int>(m.kind);
        NetMessage back;
        // A value no sample uses, so a decoder that forgets to store the paddle cannot pass by
        // luck.
        back.paddle = 99;
        ASSERT_TRUE(decodeNetMessage(bytes.data(), bytes.size(), back)) << static_cast<int>(m.kind);
        EXPECT_EQ(back.kind, m.kind);
        switch (m.kind) {
        case NetMessageKind::Hello: EXPECT_TRUE(sameHello(back.hello, m.hello)); break;
        case NetMessageKind::Refuse: EXPECT_EQ(back.refusal, m.refusal); break;
        case NetMessageKind::Shop: EXPECT_EQ(back.paddle, m.paddle); break;
        case NetMessageKind::Arena: EXPECT_EQ(back.arena, m.arena); break;
        // Resume and Leave have no field to compare, so the check of the kind above is enough for
        // them.
        default: break;
        }
    }
}

// Lets a receiver learn the other side's version even when it cannot read the rest of the hello.
// Only a hello gets this: the malformed test refuses a resume of another version.
TEST(NetProtocol, AHelloOfAnotherVersionIsReadForItsVersionOnly) {
    NetMessage m = hostHello();
    m.hello.version = netProtocolVersion + 1;
    std::vector<uint8_t> bytes = encoded(m);
    bytes.resize(bytes.size() + 7, 0x55);  // a later version may be longer
    NetMessage back;
    ASSERT_TRUE(decodeNetMessage(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.kind, NetMessageKind::Hello);
    EXPECT_EQ(back.hello.version, netProtocolVersion + 1);
    // The bytes did hold a seed of 0x01020304 and a name of 8 bytes, so zeros here show that the
    // body was not read.
    EXPECT_EQ(back.hello.seed, 0u);
    EXPECT_EQ(back.hello.nameLength, 0);
}

// Each case copies a good encoding, applies its change and expects the decoder to refuse the
// result. Where a field is set out of range, the length is kept right for it, so that the field
// itself is the reason.
TEST(NetProtocol, MalformedMessagesAreRefused) {
    const std::vector<uint8_t> hello = encoded(hostHello());
    NetMessage shop;
    shop.kind = NetMessageKind::Shop;
    shop.paddle = 3;
    // A shop message is the three header bytes and one value at [3]. The arena and refusal cases
    // reuse it by writing their kind, 4 or 2, at [2].
    const std::vector<uint8_t> shopBytes = encoded(shop);
    NetMessage leave;
    leave.kind = NetMessageKind::Leave;
    const std::vector<uint8_t> leaveBytes = encoded(leave);
    // Hello's body: [3] fromHost, [4..7] content, [8..11] seed, [12] fps,
    // [13] delay, [14..18] options, [19] name length, [20..] name.
    struct Case {
        const char* what;
        std::vector<uint8_t> base;
        // Edits the case's own copy of base, so cases that share an encoding do not affect each
        // other.
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const std::vector<Case> cases = {
        {"empty", hello, [](auto& b) { b.clear(); }},
        {"header only of a hello", hello, [](auto& b) { b.resize(3); }},
        {"truncated hello", hello, [](auto& b) { b.pop_back(); }},
        {"hello one byte too long", hello, [](auto& b) { b.push_back(0); }},
        {"bad magic", hello, [](auto& b) { b[0] ^= 1; }},
        {"version 0", hello, [](auto& b) { b[1] = 0; }},
        {"unknown kind", hello, [](auto& b) { b[2] = 7; }},
        {"kind 0", leaveBytes, [](auto& b) { b[2] = 0; }},
        {"fromHost 2", hello, [](auto& b) { b[3] = 2; }},
        {"fps 0", hello, [](auto& b) { b[12] = 0; }},
        {"input delay 5", hello, [](auto& b) { b[13] = 5; }},
        {"option 2", hello, [](auto& b) { b[16] = 2; }},
        {"name longer than the capacity", hello,
         [](auto& b) {
             // The length byte and the bytes themselves grow together, so the message is
             // consistent and only the capacity limit can refuse it.
             b[19] = netNameCapacity + 1;
             b.resize(20 + netNameCapacity + 1, 'A');
         }},
        {"name length past the end", hello, [](auto& b) { b[19] += 1; }},
        {"paddle 0", shopBytes, [](auto& b) { b[3] = 0; }},
        {"paddle 17", shopBytes, [](auto& b) { b[3] = 17; }},
        {"shop without a paddle", shopBytes, [](auto& b) { b.pop_back(); }},
        {"shop too long", shopBytes, [](auto& b) { b.push_back(1); }},
        {"arena 5", shopBytes, [](auto& b) { b[2] = 4, b[3] = 5; }},
        {"arena 0", shopBytes, [](auto& b) { b[2] = 4, b[3] = 0; }},
        {"refusal 0", shopBytes, [](auto& b) { b[2] = 2, b[3] = 0; }},
        {"refusal 5", shopBytes, [](auto& b) { b[2] = 2, b[3] = 5; }},
        {"leave with a byte", leaveBytes, [](auto& b) { b.push_back(0); }},
        {"resume of another version", leaveBytes, [](auto& b) { b[1] = netProtocolVersion + 1, b[2] = 5; }},
        {"a frame packet as a message", encoded(typicalPacket()), [](auto&) {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.base;
        c.change(bytes);
        NetMessage m;
        EXPECT_FALSE(decodeNetMessage(bytes.data(), bytes.size(), m)) << c.what;
    }
    // And out-of-range fields are not encoded either.
    NetMessage bad = hostHello();
    // One above the largest delay. The encoder keeps the same limits as the decoder, so a bad
    // value is stopped before it is sent.
    bad.hello.inputDelay = 5;
    EXPECT_TRUE(encoded(bad).empty());
    bad = shop;
    bad.paddle = 0;
    EXPECT_TRUE(encoded(bad).empty());
    // This hello takes 20 bytes plus 8 of name, 28 in all. An output buffer that is too small
    // gives 0, not a shortened message.
    uint8_t small[4];
    EXPECT_EQ(encodeNetMessage(hostHello(), small, sizeof small), 0u);
}

TEST(NetProtocol, FramePacketsReadBackTheSame) {
    std::vector<NetFramePacket> packets;
    packets.push_back(typicalPacket());
    NetFramePacket start;  // the first: nothing run, nothing acknowledged, no checksum
    start.currentFrame = -1;
    start.firstFrame = 2;
    start.inputCount = 1;
    packets.push_back(start);
    NetFramePacket full = typicalPacket();
    full.inputCount = netMaxPacketInputs;
    // An input has six bits, and k * 13 outgrows them from k = 5 on (65), so the mask is needed to
    // keep the packet encodable.
    for (int k = 0; k < netMaxPacketInputs; ++k) full.inputs[k] = static_cast<uint8_t>((k * 13) & netinput::all);
    packets.push_back(full);
    // The longest way back: the largest current frame, 2^30 - 1, with an ack of -1 gives an offset
    // of -2^30. It also shows that a packet may have no inputs.
    NetFramePacket far = typicalPacket();
    far.currentFrame = (1 << 30) - 1;
    far.firstFrame = 0;
    far.ack = -1;
    far.checksumFrame = (1 << 30) - 1;
    far.inputCount = 0;
    packets.push_back(far);
    NetFramePacket ahead = typicalPacket();  // the other frames after the current one
    ahead.currentFrame = 0;
    ahead.firstFrame = 1 << 29;
    ahead.ack = 1 << 29;
    ahead.checksumFrame = 1 << 29;
    packets.push_back(ahead);
    for (const NetFramePacket& p : packets) {
        const std::vector<uint8_t> bytes = encoded(p);
        ASSERT_FALSE(bytes.empty());
        NetFramePacket back;
        ASSERT_TRUE(decodeNetFramePacket(bytes.data(), bytes.size(), back));
        EXPECT_TRUE(samePacket(back, p)) << p.currentFrame;
    }
    // A typical packet of a match is some twenty bytes.
    const std::size_t typical = encoded(typicalPacket()).size();
    std::printf("a typical frame packet: %zu bytes\n", typical);
    // The layout takes 15 bytes up to the echo and 4 for the checksum, which leaves at most 5 for
    // the checksum's frame number.
    EXPECT_LE(typical, 24u);
}

TEST(NetProtocol, MalformedFramePacketsAreRefused) {
    const std::vector<uint8_t> typical = encoded(typicalPacket());
    // With no checksum frame the flag at [6] stays clear and the packet ends after the echo, so
    // cases can change the count or the flag alone.
    NetFramePacket noChecksum = typicalPacket();
    noChecksum.checksumFrame = -1;
    const std::vector<uint8_t> plain = encoded(noChecksum);
    // Four inputs fill 24 bits exactly and leave no padding. Three leave the top six bits of [9]
    // unused, and these must be zero.
    NetFramePacket three = typicalPacket();
    three.inputCount = 3;  // 18 bits in three bytes
    const std::vector<uint8_t> threeInputs = encoded(three);
    // typical: [0..2] header, [3..4] current+1, [5] first-current, [6]
    // count|flag, [7..9] inputs, [10] ack-current, [11..14] stamp, echo, ...
    struct Case {
        const char* what;
        std::vector<uint8_t> base;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const std::vector<Case> cases = {
        {"empty", typical, [](auto& b) { b.clear(); }},
        {"header only", typical, [](auto& b) { b.resize(3); }},
        {"truncated", typical, [](auto& b) { b.pop_back(); }},
        {"one byte too long", typical, [](auto& b) { b.push_back(0); }},
        {"without its checksum", typical, [](auto& b) { b.resize(b.size() - 4); }},
        {"checksum flag without a checksum", plain, [](auto& b) { b[6] |= 0x80; }},
        {"bad magic", typical, [](auto& b) { b[0] = 0; }},
        {"other version", typical, [](auto& b) { b[1] = netProtocolVersion + 1; }},
        {"a message kind", typical, [](auto& b) { b[2] = 3; }},
        {"33 inputs", plain,
         [](auto& b) {
             // Three input bytes are there already, and 22 more make the 25 that 33 inputs need.
             // The length is then right, and the count alone is out of range.
             b[6] = 33;
             b.insert(b.begin() + 10, 22, 0);  // 33 * 6 bits = 25 bytes in all
         }},
        {"unknown flag", typical, [](auto& b) { b[6] |= 0x40; }},
        {"padding bits set", threeInputs, [](auto& b) { b[9] |= 0x80; }},
        {"overlong number", typical,
         [](auto& b) {
             // The continuation bit on the last byte and a zero after it spell the same value,
             // 12346, in three bytes instead of two. Only the shortest form is accepted, so a
             // number has just one encoding.
             b[4] |= 0x80;
             b.insert(b.begin() + 5, 0);
         }},
        {"number of six bytes", typical,
         [](auto& b) {
             // Five bytes with the continuation bit set and a sixth to end the number, more than
             // the five that the largest frame needs.
             b[3] = b[4] = 0xff;
             b.insert(b.begin() + 5, {0xff, 0xff, 0xff, 0x01});
         }},
        {"frame of 2^30", typical,
         [](auto& b) {
             // current + 1 = 2^30 + 1 in five bytes
             b.erase(b.begin() + 3, b.begin() + 5);
             // 0x81 gives 1 and the final 0x04 gives 4 * 2^28 = 2^30. The current frame is then
             // 2^30, one above the largest that the round-trip test sends.
             b.insert(b.begin() + 3, {0x81, 0x80, 0x80, 0x80, 0x04});
         }},
    };
    int refused = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.base;
        c.change(bytes);
        NetFramePacket p;
        const bool ok = decodeNetFramePacket(bytes.data(), bytes.size(), p);
        EXPECT_FALSE(ok) << c.what;
        refused += !ok;
    }
    // Guards the table itself: an empty or much shortened list would otherwise pass without
    // testing anything. All 15 cases count when refused.
    EXPECT_GT(refused, 10);
    // Frames below 0 (and an ack below -1), from small current frames.
    NetFramePacket p = typicalPacket();
    // With such small values each number takes one byte, and a small change to an offset reaches
    // below zero.
    p.currentFrame = 3;
    p.firstFrame = 2;
    p.ack = 1;
    p.checksumFrame = -1;
    std::vector<uint8_t> b = encoded(p);
    // These assertions pin the layout before bytes are patched by index; if it moved, the edits
    // below would hit other fields and the refusals would prove nothing.
    ASSERT_EQ(b[3], 4);     // current + 1
    ASSERT_EQ(b[4], 1);     // zigzag(first - current = -1); [5] count, [6..8] inputs, [9] ack
    ASSERT_EQ(b[9], 3);     // zigzag(ack - current = -2)
    NetFramePacket out;
    // Zigzag puts the sign in the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3, so an odd byte v
    // means -(v + 1) / 2. Here 7 means -4.
    b[4] = 7;  // first = 3 - 4 = -1
    EXPECT_FALSE(decodeNetFramePacket(b.data(), b.size(), out));
    b[4] = 1;
    ASSERT_TRUE(decodeNetFramePacket(b.data(), b.size(), out));
    b[9] = 9;  // ack = 3 - 5 = -2
    EXPECT_FALSE(decodeNetFramePacket(b.data(), b.size(), out));
    // The offset -4 gives 3 - 4 = -1, which is valid for an ack and means that nothing has been
    // acknowledged yet. A first frame of -1 was refused above.
    b[9] = 7;  // ack = -1
    EXPECT_TRUE(decodeNetFramePacket(b.data(), b.size(), out));
    EXPECT_EQ(out.ack, -1);
    // The other bytes are offsets, so moving the current frame moves them too: the ack, still 7 on
    // the wire, would become -1 - 4 = -5.
    b[3] = 0;  // current = -1: first = -2
    EXPECT_FALSE(decodeNetFramePacket(b.data(), b.size(), out));

    // Out-of-range fields are not encoded.
    NetFramePacket bad = typicalPacket();
    // 0x40 is the seventh bit, one more than an input has room for. Each check starts again from a
    // good packet, so only one field is wrong at a time.
    bad.inputs[1] = 0x40;
    EXPECT_TRUE(encoded(bad).empty());
    bad = typicalPacket();
    bad.inputCount = netMaxPacketInputs + 1;
    EXPECT_TRUE(encoded(bad).empty());
    bad = typicalPacket();
    bad.ack = -2;
    EXPECT_TRUE(encoded(bad).empty());
    bad = typicalPacket();
    bad.firstFrame = -1;
    EXPECT_TRUE(encoded(bad).empty());
    bad = typicalPacket();
    // -1 is the one negative value allowed here, meaning no checksum; -2 is out of range.
    bad.checksumFrame = -2;
    EXPECT_TRUE(encoded(bad).empty());
    // A decode that fails leaves the packet as it was.
    NetFramePacket kept = typicalPacket();
    // The last byte has its continuation bit set and nothing follows, so the number for the
    // current frame never ends.
    const uint8_t junk[] = {0xb7, netProtocolVersion, 0x46, 0xff};
    EXPECT_FALSE(decodeNetFramePacket(junk, sizeof junk, kept));
    EXPECT_TRUE(samePacket(kept, typicalPacket()));
    // No bytes at all, with a null pointer, must be refused and not read.
    EXPECT_FALSE(decodeNetFramePacket(nullptr, 0, kept));
}

}  // namespace

// Tries the online link (src/net/link.h) between two programs: one
// hosts, one joins, each sends the other numbered messages on the reliable
// channel and numbered frames on the unreliable one, and checks what comes
// back. Prints the counts and the round trip; exits 0 when every message
// arrived in order, 1 otherwise.
//
//   link_probe host PORT [options]
//   link_probe join HOST[:PORT] [options]
//     --messages N   reliable messages each way (default 100)
//     --frames N     unreliable frames each way (default 50), one every 5 ms
//                    once the first message from the other side came
//     --min-frames N how many of the other side's frames must arrive (default 0)
//     --timeout MS   the link's silence time-out (default 5000)
//     --seconds N    gives up after this long (default 60)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/link.h"

namespace {

// A datagram: its kind, then a 16-bit number (little end first).
constexpr uint8_t messageKind = 'M';
constexpr uint8_t frameKind = 'F';
constexpr uint8_t doneKind = 'D';  // the sender has all the messages it waited for

struct Probe {
    uint32_t messages = 100;
    uint32_t frames = 50;
    uint32_t minFrames = 0;
    LinkSettings settings;
    uint32_t seconds = 60;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "link_probe: %s\n", why);
    std::fprintf(stderr,
                 "usage: link_probe host PORT | join HOST[:PORT]  [--messages N] [--frames N] [--timeout MS] [--seconds N]\n");
    std::exit(2);
}

uint32_t number(const char* text, uint32_t limit, const char* what) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || value > limit) usage(what);
    return static_cast<uint32_t>(value);
}

bool send(LinkChannel channel, uint8_t kind, uint32_t n) {
    uint8_t bytes[3] = {kind, static_cast<uint8_t>(n & 0xff), static_cast<uint8_t>(n >> 8)};
    return linkSend(channel, bytes, sizeof bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) usage("say host PORT or join HOST[:PORT]");
    std::string mode = argv[1];
    std::string where = argv[2];
    Probe probe;
    for (int i = 3; i < argc; i += 2) {
        std::string option = argv[i];
        if (i + 1 >= argc) usage("an option without its value");
        const char* value = argv[i + 1];
        if (option == "--messages") probe.messages = number(value, 65535, "--messages takes 0 to 65535");
        else if (option == "--frames") probe.frames = number(value, 65535, "--frames takes 0 to 65535");
        else if (option == "--min-frames") probe.minFrames = number(value, 65535, "--min-frames takes 0 to 65535");
        else if (option == "--timeout") probe.settings.timeoutMs = number(value, 600000, "--timeout takes milliseconds");
        else if (option == "--seconds") probe.seconds = number(value, 3600, "--seconds takes 0 to 3600");
        else usage(("unknown option " + option).c_str());
    }
    std::string error;
    bool started = false;
    if (mode == "host") started = linkHost(static_cast<uint16_t>(number(where.c_str(), 65535, "bad port")), probe.settings, error);
    else if (mode == "join") started = linkJoin(where, probe.settings, error);
    else usage("say host or join");
    if (!started) {
        std::printf("link_probe: %s: cannot start: %s\n", mode.c_str(), error.c_str());
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(probe.seconds);
    uint32_t messagesSent = 0, framesSent = 0;
    uint32_t messagesInOrder = 0, framesReceived = 0, outOfOrder = 0, strange = 0;
    bool doneSent = false, doneReceived = false;
    std::vector<bool> frameSeen(probe.frames, false);
    auto nextFrame = Clock::now();
    uint32_t roundTrip = 0;
    std::optional<Clock::time_point> lingerUntil;  // the joiner, done: waits for the host to close
    while (Clock::now() < deadline) {
        linkService();
        LinkState state = linkState();
        if (state == LinkState::Failed || state == LinkState::Lost) break;
        if (state != LinkState::Open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        while (messagesSent < probe.messages && send(LinkChannel::Messages, messageKind, messagesSent)) messagesSent++;
        // Frames only once the other side surely listens: ENet drops what
        // reaches a host before its side of the connection is complete.
        bool heard = messagesInOrder > 0 || doneReceived;
        if (!heard) nextFrame = Clock::now();
        if (heard && framesSent < probe.frames && Clock::now() >= nextFrame &&
            send(LinkChannel::Frames, frameKind, framesSent)) {
            framesSent++;
            nextFrame += std::chrono::milliseconds(5);
        }
        uint8_t buffer[linkMaxDatagram];
        LinkChannel channel;
        int size;
        while ((size = linkReceive(channel, buffer, sizeof buffer)) >= 0) {
            uint32_t n = size == 3 ? buffer[1] | (buffer[2] << 8) : 0;
            if (size == 3 && channel == LinkChannel::Messages && buffer[0] == messageKind) {
                if (n == messagesInOrder) messagesInOrder++;
                else outOfOrder++;
            } else if (size == 3 && channel == LinkChannel::Messages && buffer[0] == doneKind) {
                doneReceived = true;
            } else if (size == 3 && channel == LinkChannel::Frames && buffer[0] == frameKind && n < probe.frames) {
                if (!frameSeen[n]) framesReceived++;
                frameSeen[n] = true;
            } else {
                strange++;
            }
        }
        if (linkRoundTripMs() > 0) roundTrip = linkRoundTripMs();
        // The host says it is done first; the joiner answers once it has
        // that too, and the host then closes: each knows the other has all.
        bool hosting = mode == "host";
        if (!doneSent && messagesInOrder == probe.messages && framesSent == probe.frames && (hosting || doneReceived))
            doneSent = send(LinkChannel::Messages, doneKind, 0);
        if (doneSent && doneReceived && hosting) break;
        if (doneSent && !lingerUntil) lingerUntil = Clock::now() + std::chrono::seconds(3);
        if (lingerUntil && Clock::now() > *lingerUntil) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    LinkState state = linkState();
    bool good = doneSent && doneReceived && outOfOrder == 0 && strange == 0 && framesReceived >= probe.minFrames;
    std::printf("link_probe: %s: %s; messages %u/%u in order, %u out of order, %u strange; frames %u/%u (at least %u); "
                "round trip %u ms; sent %llu bytes, received %llu bytes, dropped %llu\n",
                mode.c_str(), good ? "passed" : "FAILED", messagesInOrder, probe.messages, outOfOrder, strange,
                framesReceived, probe.frames, probe.minFrames, roundTrip, static_cast<unsigned long long>(linkBytesSent()),
                static_cast<unsigned long long>(linkBytesReceived()), static_cast<unsigned long long>(linkDropped()));
    if (!good && (state == LinkState::Failed || state == LinkState::Lost))
        std::printf("link_probe: %s: the link %s: %s\n", mode.c_str(), state == LinkState::Failed ? "failed" : "was lost",
                    linkError().c_str());
    else if (!good)
        std::printf("link_probe: %s: gave up after %u s\n", mode.c_str(), probe.seconds);
    linkClose();
    return good ? 0 : 1;
}

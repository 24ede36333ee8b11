// The native online link (net/link.h over ENet, platform/net_enet.cpp) between two
// processes on this machine: the link is one per program, so a forked child
// hosts and echoes while the test joins it on 127.0.0.1. Every wait has a
// deadline, and every child is ended and reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/link.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A UDP port on 127.0.0.1 that nothing uses just now.
uint16_t freePort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Services the link until done() or the deadline; true when done() came.
bool serviceUntil(const std::function<bool()>& done, milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        linkService();
        if (done()) return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

bool linkIs(LinkState state) { return linkState() == state; }

const uint8_t closeRequest[] = {'c', 'l', 'o', 's', 'e'};
const uint8_t lastWord[] = {'b', 'y', 'e'};

// The child: hosts on port and sends every datagram back on its channel;
// "close" on the messages closes the link after a last word. Ends by itself after a while.
[[noreturn]] void hostAndEcho(uint16_t port, uint32_t timeoutMs) {
    LinkSettings settings;
    settings.timeoutMs = timeoutMs;
    std::string error;
    if (!linkHost(port, settings, error)) _exit(3);
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && (linkIs(LinkState::Waiting) || linkIs(LinkState::Open))) {
        linkService();
        uint8_t buffer[linkMaxDatagram];
        LinkChannel channel;
        int size;
        while ((size = linkReceive(channel, buffer, sizeof buffer)) >= 0) {
            if (channel == LinkChannel::Messages && size == sizeof closeRequest &&
                std::memcmp(buffer, closeRequest, sizeof closeRequest) == 0) {
                // The last word goes out before the link closes.
                linkSend(LinkChannel::Messages, lastWord, sizeof lastWord);
                linkClose();
                _exit(0);
            }
            linkSend(channel, buffer, static_cast<std::size_t>(size));
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    linkClose();
    _exit(0);
}

// A child process the fixture ends (SIGKILL) and reaps.
struct Child {
    pid_t pid = -1;
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Child() { stop(); }
};

pid_t startHost(uint16_t port, uint32_t timeoutMs = 5000) {
    pid_t pid = fork();
    if (pid == 0) hostAndEcho(port, timeoutMs);
    return pid;
}

pid_t startNetfault(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = NETFAULT_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Joins 127.0.0.1:port and waits until the link opens.
::testing::AssertionResult joinLocal(uint16_t port, uint32_t timeoutMs = 5000, milliseconds limit = milliseconds(10000)) {
    LinkSettings settings;
    settings.timeoutMs = timeoutMs;
    std::string error;
    if (!linkJoin("127.0.0.1:" + std::to_string(port), settings, error))
        return ::testing::AssertionFailure() << "join refused: " << error;
    if (!serviceUntil([] { return !linkIs(LinkState::Connecting); }, limit))
        return ::testing::AssertionFailure() << "still connecting";
    if (!linkIs(LinkState::Open)) return ::testing::AssertionFailure() << "not open: " << linkError();
    return ::testing::AssertionSuccess();
}

// Datagrams as they come back from the echoing host.
struct Received {
    LinkChannel channel;
    std::vector<uint8_t> bytes;
};
void takeAll(std::vector<Received>& into) {
    uint8_t buffer[linkMaxDatagram];
    LinkChannel channel;
    int size;
    while ((size = linkReceive(channel, buffer, sizeof buffer)) >= 0)
        into.push_back({channel, std::vector<uint8_t>(buffer, buffer + size)});
}

std::vector<uint8_t> numbered(uint8_t kind, uint32_t n, std::size_t size = 3) {
    std::vector<uint8_t> bytes(size, 0x5a);
    bytes[0] = kind;
    bytes[1] = static_cast<uint8_t>(n);
    bytes[2] = static_cast<uint8_t>(n >> 8);
    return bytes;
}

class NetLink : public ::testing::Test {
protected:
    void TearDown() override {
        linkClose();
        host.stop();
        relay.stop();
        guest.stop();
    }
    Child host, relay, guest;
};

TEST_F(NetLink, CarriesBothChannelsBothWays) {
    uint16_t port = freePort();
    host.pid = startHost(port);
    ASSERT_TRUE(joinLocal(port));
    // As the game's hello does: one message there and back first, so the
    // host's side of the connection is surely complete before frames go.
    const uint8_t hello[] = {'h'};
    ASSERT_TRUE(linkSend(LinkChannel::Messages, hello, sizeof hello));
    std::vector<Received> got;
    ASSERT_TRUE(serviceUntil([&] { takeAll(got); return !got.empty(); }, milliseconds(5000)));
    got.clear();

    // Twenty on each channel, the last ones as large as a datagram may be.
    uint64_t sentBytes = 0;
    for (uint32_t i = 0; i < 20; i++) {
        std::size_t size = i < 18 ? 3 : linkMaxDatagram;
        ASSERT_TRUE(linkSend(LinkChannel::Messages, numbered('M', i, size).data(), size));
        ASSERT_TRUE(linkSend(LinkChannel::Frames, numbered('F', i, size).data(), size));
        sentBytes += 2 * size;
    }
    std::vector<uint8_t> tooLarge(linkMaxDatagram + 1, 0);
    EXPECT_FALSE(linkSend(LinkChannel::Messages, tooLarge.data(), tooLarge.size()));
    EXPECT_FALSE(linkSend(LinkChannel::Frames, tooLarge.data(), tooLarge.size()));
    EXPECT_EQ(linkBytesSent(), sentBytes + sizeof hello);

    uint32_t messages = 0;
    serviceUntil(
        [&] {
            takeAll(got);
            messages = 0;
            for (const Received& r : got) messages += r.channel == LinkChannel::Messages;
            return messages == 20;
        },
        milliseconds(10000));
    // Unreliable frames on loopback: each came back once, in any order; the
    // messages in the order sent.
    serviceUntil([&] { takeAll(got); return got.size() >= 40; }, milliseconds(1000));
    std::vector<uint32_t> messageOrder;
    std::vector<int> framesSeen(20, 0);
    uint64_t receivedBytes = sizeof hello;
    for (const Received& r : got) {
        receivedBytes += r.bytes.size();
        uint32_t n = r.bytes[1] | (r.bytes[2] << 8);
        ASSERT_LT(n, 20u);
        EXPECT_EQ(r.bytes, numbered(r.channel == LinkChannel::Messages ? 'M' : 'F', n, r.bytes.size()));
        if (r.channel == LinkChannel::Messages) messageOrder.push_back(n);
        else framesSeen[n]++;
    }
    std::vector<uint32_t> inOrder;
    for (uint32_t i = 0; i < 20; i++) inOrder.push_back(i);
    EXPECT_EQ(messageOrder, inOrder);
    EXPECT_EQ(framesSeen, std::vector<int>(20, 1));
    EXPECT_EQ(linkBytesReceived(), receivedBytes);
    EXPECT_EQ(linkDropped(), 0u);

    // A measured round trip, not ENet's first guess of half a second.
    EXPECT_GT(linkRoundTripMs(), 0u);
    EXPECT_LT(linkRoundTripMs(), 500u);

    // A receive buffer too small for a datagram drops it and counts it.
    ASSERT_TRUE(linkSend(LinkChannel::Messages, numbered('M', 7, 100).data(), 100));
    uint8_t small[10];
    LinkChannel channel;
    int size = -1;
    serviceUntil([&] { return linkBytesReceived() > receivedBytes; }, milliseconds(5000));
    size = linkReceive(channel, small, sizeof small);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(linkDropped(), 1u);
}

TEST_F(NetLink, ReliableMessagesKeepTheirOrderThroughLossDuplicatesAndReordering) {
    uint16_t hostPort = freePort();
    uint16_t relayPort = freePort();
    // Long time-outs: with 30 % lost each way ENet's resends back off.
    host.pid = startHost(hostPort, 20000);
    relay.pid = startNetfault({"--listen", "127.0.0.1:" + std::to_string(relayPort), "--to",
                               "127.0.0.1:" + std::to_string(hostPort), "--loss", "30", "--duplicate", "10",
                               "--reorder", "10", "--delay", "5", "--jitter", "3", "--seed", "12", "--seconds", "60"});
    ASSERT_TRUE(joinLocal(relayPort, 20000, milliseconds(30000)));
    constexpr uint32_t count = 100;
    for (uint32_t i = 0; i < count; i++) ASSERT_TRUE(linkSend(LinkChannel::Messages, numbered('M', i).data(), 3));
    std::vector<Received> got;
    serviceUntil([&] { takeAll(got); return got.size() >= count || !linkIs(LinkState::Open); }, milliseconds(40000));
    ASSERT_TRUE(linkIs(LinkState::Open)) << linkError();
    ASSERT_EQ(got.size(), count);
    for (uint32_t i = 0; i < count; i++) {
        EXPECT_EQ(got[i].channel, LinkChannel::Messages);
        EXPECT_EQ(got[i].bytes, numbered('M', i)) << "message " << i;
    }
}

TEST_F(NetLink, RefusesWhatCannotBeJoinedOrHosted) {
    struct Case {
        std::string where;
        std::string reasonHas;
    };
    const Case cases[] = {
        {"", "no host"},
        {":27183", "no host"},
        {"127.0.0.1:", "port"},
        {"127.0.0.1:0", "port"},
        {"127.0.0.1:65536", "port"},
        {"127.0.0.1:12ab", "port"},
        {"127.0.0.1:-5", "port"},
        {"::1", "IPv4"},
        {"[::1]:27183", "IPv4"},
        {"bad host!", "neither a name nor"},
        {"0.0.0.0", "not the address"},
        {"255.255.255.255:4000", "not the address"},
        {std::string(300, 'a'), "too long"},
        {std::string(250, 'a') + ":123456789", "too long"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(linkJoin(c.where, LinkSettings{}, error)) << c.where;
        EXPECT_NE(error.find(c.reasonHas), std::string::npos) << c.where << " -> " << error;
        EXPECT_EQ(linkState(), LinkState::Closed) << c.where;
    }

    std::string error;
    EXPECT_FALSE(linkHost(0, LinkSettings{}, error));
    EXPECT_NE(error.find("port"), std::string::npos) << error;

    // A port another socket holds.
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    error.clear();
    EXPECT_FALSE(linkHost(ntohs(address.sin_port), LinkSettings{}, error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
    EXPECT_EQ(linkState(), LinkState::Closed);
    close(holder);

    // Nobody on the port: the join fails once its time-out is over.
    LinkSettings quick;
    quick.timeoutMs = 800;
    ASSERT_TRUE(linkJoin("127.0.0.1:" + std::to_string(freePort()), quick, error)) << error;
    EXPECT_EQ(linkState(), LinkState::Connecting);
    EXPECT_TRUE(serviceUntil([] { return !linkIs(LinkState::Connecting); }, milliseconds(800 + 3000)));
    EXPECT_EQ(linkState(), LinkState::Failed);
    EXPECT_NE(linkError().find("no answer"), std::string::npos) << linkError();
    EXPECT_FALSE(linkSend(LinkChannel::Messages, closeRequest, sizeof closeRequest));
}

TEST_F(NetLink, TheOtherSideGoingAwayLosesTheLink) {
    struct Case {
        const char* how;
        bool killed;  // SIGKILL, silent; else the host closes the link
        const char* reasonHas;
    };
    const Case cases[] = {
        {"closed", false, "closed the link"},
        {"killed", true, "no answer from the other player"},
    };
    const uint32_t timeoutMs = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        uint16_t port = freePort();
        host.pid = startHost(port, timeoutMs);
        ASSERT_TRUE(joinLocal(port, timeoutMs));
        if (c.killed) {
            // A word both ways first: until the other side has been heard
            // once, the link gives it as long as a connection takes.
            const uint8_t word[] = {'h', 'i'};
            ASSERT_TRUE(linkSend(LinkChannel::Messages, word, sizeof word));
            std::vector<Received> echoed;
            ASSERT_TRUE(serviceUntil([&] { takeAll(echoed); return !echoed.empty(); }, milliseconds(3000)));
            host.stop();
        } else {
            ASSERT_TRUE(linkSend(LinkChannel::Messages, closeRequest, sizeof closeRequest));
        }
        auto start = Clock::now();
        EXPECT_TRUE(serviceUntil([] { return !linkIs(LinkState::Open); }, milliseconds(timeoutMs + 3000)));
        EXPECT_EQ(linkState(), LinkState::Lost);
        EXPECT_NE(linkError().find(c.reasonHas), std::string::npos) << linkError();
        if (!c.killed) {
            EXPECT_LT(Clock::now() - start, milliseconds(timeoutMs)) << "a close is told, not timed out";
            // What came before the close can still be read.
            std::vector<Received> got;
            takeAll(got);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].bytes, std::vector<uint8_t>(lastWord, lastWord + sizeof lastWord));
        }
        EXPECT_FALSE(linkSend(LinkChannel::Messages, closeRequest, sizeof closeRequest));
        linkClose();
        EXPECT_EQ(linkState(), LinkState::Closed);
        host.stop();
    }
}

TEST_F(NetLink, ASecondJoinerIsSentAwayWhileTheFirstPlays) {
    uint16_t port = freePort();
    host.pid = startHost(port);
    // The second joiner is forked before this process opens its link, and
    // joins when told through the pipe; it answers with its state and reason.
    int go[2], answer[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(answer), 0);
    guest.pid = fork();
    if (guest.pid == 0) {
        char byte;
        if (read(go[0], &byte, 1) != 1) _exit(1);
        std::string error;
        std::string report;
        if (!linkJoin("127.0.0.1:" + std::to_string(port), LinkSettings{}, error)) {
            report = "refused " + error;
        } else {
            serviceUntil([] { return linkIs(LinkState::Failed) || linkIs(LinkState::Lost); }, milliseconds(8000));
            report = std::to_string(static_cast<int>(linkState())) + " " + linkError();
        }
        (void)!write(answer[1], report.data(), report.size());
        _exit(0);
    }
    close(go[0]);
    close(answer[1]);

    ASSERT_TRUE(joinLocal(port));
    ASSERT_EQ(write(go[1], "j", 1), 1);
    close(go[1]);
    // Keep the first link busy while the second joiner tries.
    std::string report;
    auto deadline = Clock::now() + milliseconds(10000);
    std::vector<Received> got;
    uint32_t sent = 0;
    while (Clock::now() < deadline) {
        linkService();
        if (linkSend(LinkChannel::Messages, numbered('M', sent).data(), 3)) sent++;
        takeAll(got);
        pollfd readable{answer[0], POLLIN, 0};
        if (poll(&readable, 1, 5) == 1) {
            char buffer[200];
            ssize_t n = read(answer[0], buffer, sizeof buffer);
            if (n > 0) report.assign(buffer, static_cast<std::size_t>(n));
            break;
        }
    }
    close(answer[0]);
    EXPECT_EQ(report, std::to_string(static_cast<int>(LinkState::Failed)) + " the host is already playing with someone else");
    // The first link plays on.
    serviceUntil([&] { takeAll(got); return got.size() >= sent; }, milliseconds(5000));
    EXPECT_TRUE(linkIs(LinkState::Open)) << linkError();
    EXPECT_EQ(got.size(), sent);
}

}  // namespace

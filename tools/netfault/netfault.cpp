// A UDP relay on this machine that spoils the traffic through it, for tests
// of the online link: the joining side sends to --listen, the relay sends on
// to --to and back to whoever last sent to --listen. Each direction loses,
// delays (with jitter), duplicates and reorders datagrams, from a seeded
// random sequence. Only loopback addresses are taken: it is a test tool.
//
//   netfault --listen 127.0.0.1:PORT_A --to 127.0.0.1:PORT_B [--loss PCT]
//            [--delay MS] [--jitter MS] [--duplicate PCT] [--reorder PCT]
//            [--seed N] [--seconds N] [--spare-first N]
//
// --spare-first N passes the first N datagrams of each direction unspoiled
// (only delayed), so that a test's connection is made for certain.
// It ends by itself after --seconds (default 600), or on SIGTERM or SIGINT,
// and then prints what it did in each direction.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Faults {
    uint32_t lossPct = 0;
    uint32_t delayMs = 0;
    uint32_t jitterMs = 0;
    uint32_t duplicatePct = 0;
    uint32_t reorderPct = 0;
    uint64_t seed = 1;
    uint32_t seconds = 600;
    uint64_t spareFirst = 0;
};

struct Pending {
    uint64_t dueUs;
    std::vector<uint8_t> bytes;
};

struct Direction {
    const char* name = "";
    std::deque<Pending> pending;  // kept in the order of dueUs
    uint64_t forwarded = 0;
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t seen = 0;
};

constexpr std::size_t pendingLimit = 4096;  // per direction; beyond it datagrams are dropped
constexpr uint32_t reorderHoldMs = 15;      // how long a reordered datagram is held back beyond the rest

volatile sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

uint64_t randomState = 1;
// splitmix64: the same sequence for a seed on every machine.
uint64_t nextRandom() {
    uint64_t z = (randomState += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
bool chance(uint32_t pct) { return pct > 0 && nextRandom() % 100 < pct; }

uint64_t nowUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "netfault: %s\n", why);
    std::fprintf(stderr,
                 "usage: netfault --listen 127.0.0.1:PORT --to 127.0.0.1:PORT [--loss PCT] [--delay MS] [--jitter MS]\n"
                 "                [--duplicate PCT] [--reorder PCT] [--seed N] [--seconds N] [--spare-first N]\n");
    std::exit(2);
}

bool parseNumber(const char* text, uint64_t limit, uint64_t& value) {
    if (!text || !*text) return false;
    value = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > limit) return false;
    }
    return true;
}

// "127.x.y.z:PORT" or "[::1]:PORT"; anything that is not loopback is refused.
bool parseLoopback(const std::string& text, sockaddr_storage& out, socklen_t& length) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = text.substr(0, colon);
    uint64_t port = 0;
    if (!parseNumber(text.c_str() + colon + 1, 65535, port) || port == 0) return false;
    std::memset(&out, 0, sizeof out);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        auto* six = reinterpret_cast<sockaddr_in6*>(&out);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &six->sin6_addr) != 1) return false;
        if (!IN6_IS_ADDR_LOOPBACK(&six->sin6_addr)) return false;
        length = sizeof *six;
        return true;
    }
    auto* four = reinterpret_cast<sockaddr_in*>(&out);
    four->sin_family = AF_INET;
    four->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &four->sin_addr) != 1) return false;
    if ((ntohl(four->sin_addr.s_addr) >> 24) != 127) return false;
    length = sizeof *four;
    return true;
}

// The loopback address of the same family, any port: where the relay's own
// socket toward the host is bound.
void anyPortLike(const sockaddr_storage& like, sockaddr_storage& out, socklen_t& length) {
    std::memset(&out, 0, sizeof out);
    if (like.ss_family == AF_INET6) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&out);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_loopback;
        length = sizeof *six;
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&out);
        four->sin_family = AF_INET;
        four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *four;
    }
}

int openBound(const sockaddr_storage& address, socklen_t length) {
    int fd = socket(address.ss_family, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Puts one datagram (and perhaps its copy) on the direction's schedule.
void schedule(Direction& direction, const Faults& faults, const uint8_t* bytes, std::size_t size, uint64_t now) {
    const bool spared = direction.seen++ < faults.spareFirst;
    if (!spared && chance(faults.lossPct)) {
        direction.dropped++;
        return;
    }
    int copies = 1;
    if (!spared && chance(faults.duplicatePct)) {
        copies = 2;
        direction.duplicated++;
    }
    for (int i = 0; i < copies; i++) {
        if (direction.pending.size() >= pendingLimit) {
            direction.dropped++;
            continue;
        }
        int64_t delayMs = faults.delayMs;
        if (faults.jitterMs > 0)
            delayMs += static_cast<int64_t>(nextRandom() % (2 * faults.jitterMs + 1)) - faults.jitterMs;
        if (!spared && chance(faults.reorderPct)) {
            delayMs += reorderHoldMs;
            direction.reordered++;
        }
        if (delayMs < 0) delayMs = 0;
        Pending item{now + static_cast<uint64_t>(delayMs) * 1000, std::vector<uint8_t>(bytes, bytes + size)};
        auto at = direction.pending.end();
        while (at != direction.pending.begin() && std::prev(at)->dueUs > item.dueUs) --at;
        direction.pending.insert(at, std::move(item));
    }
}

void deliverDue(Direction& direction, int fd, const sockaddr_storage& to, socklen_t toLength, uint64_t now) {
    while (!direction.pending.empty() && direction.pending.front().dueUs <= now) {
        const Pending& item = direction.pending.front();
        const sockaddr* address = toLength > 0 ? reinterpret_cast<const sockaddr*>(&to) : nullptr;
        if (sendto(fd, item.bytes.data(), item.bytes.size(), 0, address, toLength) >= 0)
            direction.forwarded++;
        else
            direction.dropped++;
        direction.pending.pop_front();
    }
}

void report(const Direction& d) {
    std::printf("netfault: %s: forwarded %llu, dropped %llu, duplicated %llu, reordered %llu\n", d.name,
                static_cast<unsigned long long>(d.forwarded), static_cast<unsigned long long>(d.dropped),
                static_cast<unsigned long long>(d.duplicated), static_cast<unsigned long long>(d.reordered));
}

}  // namespace

int main(int argc, char** argv) {
    Faults faults;
    std::string listenText, toText;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) usage(("no value after " + option).c_str());
        i++;
        uint64_t number = 0;
        auto numberOption = [&](uint64_t limit) {
            if (!parseNumber(value, limit, number)) usage(("bad value for " + option).c_str());
            return number;
        };
        if (option == "--listen") listenText = value;
        else if (option == "--to") toText = value;
        else if (option == "--loss") faults.lossPct = static_cast<uint32_t>(numberOption(100));
        else if (option == "--delay") faults.delayMs = static_cast<uint32_t>(numberOption(60000));
        else if (option == "--jitter") faults.jitterMs = static_cast<uint32_t>(numberOption(60000));
        else if (option == "--duplicate") faults.duplicatePct = static_cast<uint32_t>(numberOption(100));
        else if (option == "--reorder") faults.reorderPct = static_cast<uint32_t>(numberOption(100));
        else if (option == "--seed") faults.seed = numberOption(UINT64_MAX / 10);
        else if (option == "--seconds") faults.seconds = static_cast<uint32_t>(numberOption(86400));
        else if (option == "--spare-first") faults.spareFirst = numberOption(1000000);
        else usage(("unknown option " + option).c_str());
    }
    sockaddr_storage listenAddress{}, hostAddress{}, upstreamAddress{};
    socklen_t listenLength = 0, hostLength = 0, upstreamLength = 0;
    if (listenText.empty() || toText.empty()) usage("both --listen and --to are needed");
    if (!parseLoopback(listenText, listenAddress, listenLength))
        usage("--listen must be a loopback address with a port (127.0.0.0/8 or [::1])");
    if (!parseLoopback(toText, hostAddress, hostLength))
        usage("--to must be a loopback address with a port (127.0.0.0/8 or [::1])");
    randomState = faults.seed;

    int listenFd = openBound(listenAddress, listenLength);
    if (listenFd < 0) {
        std::fprintf(stderr, "netfault: cannot listen on %s: %s\n", listenText.c_str(), std::strerror(errno));
        return 1;
    }
    anyPortLike(hostAddress, upstreamAddress, upstreamLength);
    // Connected, so that only the host's answers come in on it.
    int upstreamFd = openBound(upstreamAddress, upstreamLength);
    if (upstreamFd >= 0 && connect(upstreamFd, reinterpret_cast<const sockaddr*>(&hostAddress), hostLength) != 0) {
        close(upstreamFd);
        upstreamFd = -1;
    }
    if (upstreamFd < 0) {
        std::fprintf(stderr, "netfault: cannot open a socket toward %s: %s\n", toText.c_str(), std::strerror(errno));
        return 1;
    }
    struct sigaction action{};
    action.sa_handler = requestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Direction toHost;
    toHost.name = "to host";
    Direction toClient;
    toClient.name = "to client";
    sockaddr_storage client{};
    socklen_t clientLength = 0;
    const uint64_t endUs = nowUs() + static_cast<uint64_t>(faults.seconds) * 1000000;
    std::vector<uint8_t> buffer(65536);
    std::printf("netfault: relaying %s -> %s\n", listenText.c_str(), toText.c_str());
    std::fflush(stdout);

    while (!stopRequested) {
        uint64_t now = nowUs();
        if (now >= endUs) break;
        deliverDue(toHost, upstreamFd, hostAddress, 0, now);
        if (clientLength > 0) deliverDue(toClient, listenFd, client, clientLength, now);
        uint64_t nextUs = std::min<uint64_t>(endUs, now + 100000);
        for (const Direction* d : {&toHost, &toClient})
            if (!d->pending.empty()) nextUs = std::min(nextUs, d->pending.front().dueUs);
        int waitMs = static_cast<int>((nextUs > now ? nextUs - now + 999 : 0) / 1000);
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {upstreamFd, POLLIN, 0}};
        if (poll(fds, 2, waitMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        now = nowUs();
        if (fds[0].revents & POLLIN) {
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            ssize_t got = recvfrom(listenFd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got >= 0) {
                client = from;
                clientLength = fromLength;
                schedule(toHost, faults, buffer.data(), static_cast<std::size_t>(got), now);
            }
        }
        if (fds[1].revents & POLLIN) {
            ssize_t got = recv(upstreamFd, buffer.data(), buffer.size(), 0);
            if (got >= 0) schedule(toClient, faults, buffer.data(), static_cast<std::size_t>(got), now);
        }
    }
    report(toHost);
    report(toClient);
    close(listenFd);
    close(upstreamFd);
    return 0;
}

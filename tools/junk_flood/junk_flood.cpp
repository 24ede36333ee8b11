// A third party's junk for tests of the online link: datagrams of 8 to 47
// bytes (half of them shaped like ENet's for peer number 0, the player's),
// from one socket of its own to a port on 127.0.0.1, at a steady rate, until
// a count or a time is reached. Only the loopback address is taken.
//
//   junk_flood PORT RATE_PER_SECOND SECONDS
//
// Prints how many it sent and the rate it kept.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: junk_flood PORT RATE_PER_SECOND SECONDS\n");
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    const long rate = std::strtol(argv[2], nullptr, 10);
    const long seconds = std::strtol(argv[3], nullptr, 10);
    if (port < 1 || port > 65535 || rate < 1000 || rate > 2000000 || seconds < 1 || seconds > 120) {
        std::fprintf(stderr, "junk_flood: PORT 1-65535, RATE 1000-2000000, SECONDS 1-120\n");
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    using Clock = std::chrono::steady_clock;
    const long perMs = rate / 1000;
    const uint64_t limit = static_cast<uint64_t>(rate) * static_cast<uint64_t>(seconds);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    auto next = start;
    uint64_t sent = 0;
    uint32_t n = 1;
    uint8_t junk[48];
    while (Clock::now() < end && sent < limit) {
        for (long k = 0; k < perMs; ++k) {
            n = n * 1103515245u + 12345u;
            for (std::size_t b = 0; b < sizeof junk; ++b) junk[b] = static_cast<uint8_t>(n >> (b % 24));
            if (k % 2 == 0) junk[0] = junk[1] = 0;
            sendto(fd, junk, 8 + n % 40, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ++sent;
        }
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
    }
    const double spent = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("junk_flood: %llu datagrams in %.1f s, %.0f a second\n", static_cast<unsigned long long>(sent), spent,
                static_cast<double>(sent) / spent);
    close(fd);
    return 0;
}

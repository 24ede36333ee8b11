// The computer player's measured strength: full matches between the levels
// and two reference players, run at full speed without drawing, with fixed
// seeds, random arenas and paddles, each pairing from both sides.
//
//   tournament [--matches N] [--threads T] [--seed S] [A-B ...]
//
// Players: helppo, normaali, vaikea (the computer's levels), chaser, driver,
// and idle, who never touches a key.
// For each pairing A-B it prints the matches, A's mean goal difference with
// a 95 % interval, A's wins, draws and losses, the goals per match, and the
// share of frames in which the ball lay still.
//
// The two reference players, the chaser and the driver, are described in
// src/ai/reference.h.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ai/computer.h"
#include "ai/reference.h"
#include "rules/match_state.h"
#include "rules/tables.h"

namespace {

enum class Kind { Easy, Normal, Hard, Chaser, Driver, Idle };

struct PlayerName {
    const char* name;
    Kind kind;
};
constexpr PlayerName playerNames[] = {
    {"helppo", Kind::Easy}, {"normaali", Kind::Normal}, {"vaikea", Kind::Hard},
    {"chaser", Kind::Chaser}, {"driver", Kind::Driver}, {"idle", Kind::Idle},
};

const char* nameOf(Kind kind) {
    for (const PlayerName& p : playerNames)
        if (p.kind == kind) return p.name;
    return "?";
}

bool kindOf(const std::string& name, Kind& kind) {
    for (const PlayerName& p : playerNames)
        if (name == p.name) {
            kind = p.kind;
            return true;
        }
    return false;
}

struct Side {
    Kind kind;
    int player;
    ComputerPlayer computer;
    Chaser chaser;
};

uint8_t actionsOf(Side& side, const MatchWorld& w) {
    if (side.kind == Kind::Idle) return 0;
    if (side.kind == Kind::Chaser) return chaserActions(side.chaser, w, side.player);
    if (side.kind == Kind::Driver) return driverActions(w, side.player);
    return computerActions(side.computer, w);
}

void beginSide(Side& side, Kind kind, int player, uint32_t seed) {
    side.kind = kind;
    side.player = player;
    side.chaser = Chaser{};
    ComputerLevel level = ComputerLevel::Normal;
    if (kind == Kind::Easy) level = ComputerLevel::Easy;
    if (kind == Kind::Hard) level = ComputerLevel::Hard;
    computerBegin(side.computer, player, level, seed);
}

struct Result {
    int goalsA = 0, goalsB = 0;
    long stillFrames = 0, frames = 0;
};

uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// One full match: A plays player aSide.
Result playMatch(Kind a, Kind b, int aSide, uint32_t seed) {
    MatchWorld w = programStartWorld();
    w.setup.arena = static_cast<uint8_t>(1 + mix(seed) % arenaCount);
    w.setup.paddle[1] = static_cast<uint8_t>(1 + mix(seed + 1) % paddleCount);
    w.setup.paddle[2] = static_cast<uint8_t>(1 + mix(seed + 2) % paddleCount);
    Side side[3];
    beginSide(side[aSide], a, aSide, mix(seed + 3));
    beginSide(side[3 - aSide], b, 3 - aSide, mix(seed + 4));
    startMatch(w, mix(seed + 5));
    Result r;
    for (uint32_t frame = 0;; ++frame) {
        FrameInput in;
        in.second = static_cast<uint8_t>((frame / 60) % 60);
        in.kickOffSeed = mix(seed * 7919u + frame);
        in.actions[1] = actionsOf(side[1], w);
        in.actions[2] = actionsOf(side[2], w);
        const FrameReport report = matchFrame(w, in);
        if (report.result == FrameResult::TimeUp) break;
        ++r.frames;
        const BallState& ball = w.state.ball;
        if (ball.vx == 0 && ball.vy == 0 && !w.state.paddle[1].carrying && !w.state.paddle[2].carrying) ++r.stillFrames;
    }
    r.goalsA = w.state.score[aSide];
    r.goalsB = w.state.score[3 - aSide];
    return r;
}

void printPairing(Kind a, Kind b, const std::vector<Result>& results) {
    const double n = static_cast<double>(results.size());
    double sum = 0, sumSq = 0, goals = 0, still = 0, frames = 0;
    int wins = 0, draws = 0, losses = 0;
    for (const Result& r : results) {
        const double d = r.goalsA - r.goalsB;
        sum += d;
        sumSq += d * d;
        goals += r.goalsA + r.goalsB;
        still += static_cast<double>(r.stillFrames);
        frames += static_cast<double>(r.frames);
        wins += r.goalsA > r.goalsB;
        draws += r.goalsA == r.goalsB;
        losses += r.goalsA < r.goalsB;
    }
    const double mean = sum / n;
    const double var = n > 1 ? (sumSq - n * mean * mean) / (n - 1) : 0;
    const double half = 1.96 * std::sqrt(var / n);
    char difference[64];
    std::snprintf(difference, sizeof difference, "%+6.2f [%+6.2f, %+6.2f]", mean, mean - half, mean + half);
    std::printf("| %-8s - %-8s | %5d | %-28s | %4d %4d %4d | %6.2f | %8.1f %% |\n", nameOf(a), nameOf(b),
                static_cast<int>(n), difference, wins, draws, losses, goals / n, 100.0 * still / frames);
}

}  // namespace

int main(int argc, char** argv) {
    int matches = 200;
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    uint32_t seed = 1;
    std::vector<std::pair<Kind, Kind>> pairings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](int& out) {
            if (i + 1 >= argc) return false;
            out = std::atoi(argv[++i]);
            return out > 0;
        };
        int v = 0;
        if (arg == "--matches" && value(v)) {
            matches = v;
        } else if (arg == "--threads" && value(v)) {
            threads = v;
        } else if (arg == "--seed" && value(v)) {
            seed = static_cast<uint32_t>(v);
        } else if (const std::size_t dash = arg.find('-'); dash != std::string::npos && dash > 0) {
            Kind a, b;
            if (!kindOf(arg.substr(0, dash), a) || !kindOf(arg.substr(dash + 1), b)) {
                std::fprintf(stderr, "tournament: unknown player in %s (helppo, normaali, vaikea, chaser, driver, idle)\n",
                             arg.c_str());
                return 2;
            }
            pairings.emplace_back(a, b);
        } else {
            std::fprintf(stderr, "usage: tournament [--matches N] [--threads T] [--seed S] [A-B ...]\n");
            return 2;
        }
    }
    if (pairings.empty())
        pairings = {{Kind::Hard, Kind::Normal}, {Kind::Normal, Kind::Easy}, {Kind::Hard, Kind::Easy},
                    {Kind::Easy, Kind::Chaser}, {Kind::Hard, Kind::Driver}};

    std::printf("| pairing             | games | mean goal difference [95 %%]  | won drawn lost | goals  | ball still |\n");
    std::printf("|---------------------|-------|------------------------------|----------------|--------|------------|\n");
    for (const auto& pairing : pairings) {
        const Kind a = pairing.first, b = pairing.second;
        std::vector<Result> results(static_cast<std::size_t>(matches));
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int k; (k = next++) < matches;)
                    results[static_cast<std::size_t>(k)] = playMatch(a, b, k % 2 == 0 ? 1 : 2, seed * 100003u + static_cast<uint32_t>(k));
            });
        for (std::thread& t : pool) t.join();
        printPairing(a, b, results);
        std::fflush(stdout);
    }
    return 0;
}

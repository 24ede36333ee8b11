// The computer player's measured strength: full matches between the levels
// and the reference players, run at full speed without drawing, with fixed
// seeds, random arenas and paddles, each pairing from both sides.
//
//   tournament [--matches N] [--threads T] [--seed S] [--slow-log US] [A-B ...]
//
// Players: helppo, normaali, vaikea, sopiva (the computer's levels), casual
// and good (the models of people), chaser, driver, and idle, who never
// touches a key. N matches are played with A as player 1 and N with A as
// player 2 (200 each unless told).
//
// For each pairing A-B it prints three rows, both sides together and A as
// player 1 and as player 2: A's mean goal difference with a 95 % interval,
// A's wins, draws and losses, the goals per match, the share of each side's
// goals that came within 2 seconds of a kick-off, each side's key changes
// per second (a frame whose five actions differ from the frame before), each
// side's median carry in seconds, the share of frames with the ball lying
// still, and the slowest single decision of a computer side, in thread CPU
// time (one that seems slow is timed again, up to seven times, from copies
// of the same state, and the fastest time counts). Figures of the two sides
// are written A/B.
//
// With --slow-log US it also writes to stderr, for each pairing, the most
// frames a computer side simulated in one decision, how many plans its
// budget left unweighed and how many ran longer than it counted, and every
// decision that took at least US microseconds with the work it did and the
// state it did it in.
//
// The reference players are described in src/ai/reference.h.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

enum class Kind { Easy, Normal, Hard, Suitable, Casual, Good, Chaser, Driver, Idle };

struct PlayerName {
    const char* name;
    Kind kind;
};
constexpr PlayerName playerNames[] = {
    {"helppo", Kind::Easy},   {"normaali", Kind::Normal}, {"vaikea", Kind::Hard},
    {"sopiva", Kind::Suitable}, {"casual", Kind::Casual}, {"good", Kind::Good},
    {"chaser", Kind::Chaser}, {"driver", Kind::Driver},   {"idle", Kind::Idle},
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
    Person person;
};

long threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000L + t.tv_nsec;
}

// How long the computer sides took, and the work they did.
struct Timing {
    long slowest = 0;     // ns
    int mostFrames = 0;   // frames simulated in one decision
    long unweighed = 0;   // plans the budget left unweighed
    long overBound = 0;   // plans that simulated more than the budget counted for them
    long logFrom = 0;     // ns; decisions this slow are written to stderr (0: none)
    uint32_t seed = 0;    // of the match, for the log
};

// A slow decision, the work it did and the state it did it in.
constexpr int maxTimings = 8;

void logSlow(const Side& side, const ComputerPlayer& before, const MatchWorld& w, const long (&times)[maxTimings], int timed,
             long took, uint32_t seed) {
    const ComputerWork& work = side.computer.work;
    const ComputerPlayer& c = side.computer;
    const BallState& b = w.state.ball;
    char line[512];
    int n = std::snprintf(line, sizeof line, "slow: match %u player %d %s frame %u: %ld us (timed", seed, side.player,
                          nameOf(side.kind), before.frame, took / 1000);
    for (int k = 0; k < timed; ++k) n += std::snprintf(line + n, sizeof line - n, " %ld", times[k] / 1000);
    std::snprintf(line + n, sizeof line - n,
                  "); simulated %d frames, weighed %d plans (%d of %d)%s%s%s; strength %.2f, %s, since kick-off %d, "
                  "ball %d,%d moving %d,%d%s\n",
                  work.frames, work.plans, c.planDone, c.planCount, work.began ? ", began a change" : "",
                  work.decided ? ", decided" : "", work.unweighed ? ", plans left unweighed" : "", c.strength,
                  c.carrying ? "carrying" : "not carrying", c.sinceKickOff, b.x, b.y, b.vx, b.vy,
                  w.state.goalScored ? ", after a goal" : "");
    std::fputs(line, stderr);
}

uint8_t actionsOf(Side& side, const MatchWorld& w, Timing& timing) {
    switch (side.kind) {
        case Kind::Idle: return 0;
        case Kind::Chaser: return chaserActions(side.chaser, w, side.player);
        case Kind::Driver: return driverActions(w, side.player);
        case Kind::Casual:
        case Kind::Good: return personActions(side.person, w);
        default: break;
    }
    // A decision that seems slow (over 40 us) is timed again from copies of
    // the same state: the same work, so the fastest time is the computer's
    // own, while the slower ones show that the machine took the time (an
    // interrupt, a page fault, the host busy with other guests). It is timed
    // three times in all; one still over 80 us (the budget's work takes
    // about 50 us on a busy machine) may have met a spell of such work that
    // lasts a millisecond or two, so it is timed up to five times more, a
    // millisecond apart.
    const ComputerPlayer before = side.computer;
    long times[maxTimings] = {};
    long start = threadNanoseconds();
    const uint8_t actions = computerActions(side.computer, w);
    times[0] = threadNanoseconds() - start;
    long took = times[0];
    int timed = 1;
    for (; took > (timed < 3 ? 40000 : 80000) && timed < maxTimings; ++timed) {
        if (timed >= 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ComputerPlayer again = before;
        start = threadNanoseconds();
        computerActions(again, w);
        times[timed] = threadNanoseconds() - start;
        took = std::min(took, times[timed]);
    }
    timing.slowest = std::max(timing.slowest, took);
    timing.mostFrames = std::max<int>(timing.mostFrames, side.computer.work.frames);
    timing.unweighed += side.computer.work.unweighed;
    timing.overBound += side.computer.work.overBound;
    if (timing.logFrom > 0 && took >= timing.logFrom) logSlow(side, before, w, times, timed, took, timing.seed);
    return actions;
}

void beginSide(Side& side, Kind kind, int player, uint32_t seed) {
    side.kind = kind;
    side.player = player;
    side.chaser = Chaser{};
    personBegin(side.person, kind == Kind::Good ? PersonKind::Good : PersonKind::Casual, player, seed);
    ComputerLevel level = ComputerLevel::Normal;
    if (kind == Kind::Easy) level = ComputerLevel::Easy;
    if (kind == Kind::Hard) level = ComputerLevel::Hard;
    if (kind == Kind::Suitable) level = ComputerLevel::Suitable;
    computerBegin(side.computer, player, level, seed);
}

// One side's figures over a match; [0] is A, [1] is B.
struct SideFigures {
    int goals = 0, quickGoals = 0;
    long keyChanges = 0;
    std::vector<int> carries;
};

struct Result {
    int aSide = 1;
    SideFigures side[2];
    long stillFrames = 0, frames = 0;
    Timing timing;
};

uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

bool holds(const MatchState& m, int player) { return m.paddle[player].carrying && ballInContactBox(m, player); }

// One full match: A plays player aSide.
Result playMatch(Kind a, Kind b, int aSide, uint32_t seed, long logFrom) {
    MatchWorld w = programStartWorld();
    w.setup.arena = static_cast<uint8_t>(1 + mix(seed) % arenaCount);
    w.setup.paddle[1] = static_cast<uint8_t>(1 + mix(seed + 1) % paddleCount);
    w.setup.paddle[2] = static_cast<uint8_t>(1 + mix(seed + 2) % paddleCount);
    Side side[3];
    beginSide(side[aSide], a, aSide, mix(seed + 3));
    beginSide(side[3 - aSide], b, 3 - aSide, mix(seed + 4));
    startMatch(w, mix(seed + 5));
    Result r;
    r.aSide = aSide;
    r.timing.logFrom = logFrom;
    r.timing.seed = seed;
    auto figures = [&](int player) -> SideFigures& { return r.side[player == aSide ? 0 : 1]; };
    uint8_t before[3] = {};
    int carry[3] = {};
    long sinceKickOff = 0;
    for (uint32_t frame = 0;; ++frame) {
        FrameInput in;
        in.second = static_cast<uint8_t>((frame / 60) % 60);
        in.kickOffSeed = mix(seed * 7919u + frame);
        in.actions[1] = actionsOf(side[1], w, r.timing);
        in.actions[2] = actionsOf(side[2], w, r.timing);
        const FrameReport report = matchFrame(w, in);
        if (report.result == FrameResult::TimeUp) break;
        ++r.frames;
        ++sinceKickOff;
        for (int p = 1; p <= 2; ++p) {
            if (frame > 0 && in.actions[p] != before[p]) ++figures(p).keyChanges;
            before[p] = in.actions[p];
            if (holds(w.state, p)) {
                ++carry[p];
            } else if (carry[p] > 0) {
                figures(p).carries.push_back(carry[p]);
                carry[p] = 0;
            }
        }
        for (int e = 0; e < report.eventCount; ++e) {
            const MatchEvent& event = report.events[e];
            if (event.kind == MatchEventKind::Goal) {
                ++figures(event.player).goals;
                if (sinceKickOff <= 120) ++figures(event.player).quickGoals;
            }
            if (event.kind == MatchEventKind::KickOff) sinceKickOff = 0;
        }
        const BallState& ball = w.state.ball;
        // A paddle holds the ball only while the ball is in its catch: the flag
        // alone stays up as long as the key is held.
        if (ball.vx == 0 && ball.vy == 0 && !holds(w.state, 1) && !holds(w.state, 2)) ++r.stillFrames;
    }
    return r;
}

double median(std::vector<int> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void printRow(const std::string& label, const std::vector<const Result*>& results) {
    const double n = static_cast<double>(results.size());
    if (results.empty()) return;
    double sum = 0, sumSq = 0, goals = 0, still = 0, frames = 0;
    double quick[2] = {}, scored[2] = {}, changes[2] = {};
    std::vector<int> carries[2];
    long slowest = 0;
    int wins = 0, draws = 0, losses = 0;
    for (const Result* r : results) {
        const int ga = r->side[0].goals, gb = r->side[1].goals;
        const double d = ga - gb;
        sum += d;
        sumSq += d * d;
        goals += ga + gb;
        still += static_cast<double>(r->stillFrames);
        frames += static_cast<double>(r->frames);
        wins += ga > gb;
        draws += ga == gb;
        losses += ga < gb;
        slowest = std::max(slowest, r->timing.slowest);
        for (int s = 0; s < 2; ++s) {
            quick[s] += r->side[s].quickGoals;
            scored[s] += r->side[s].goals;
            changes[s] += static_cast<double>(r->side[s].keyChanges);
            carries[s].insert(carries[s].end(), r->side[s].carries.begin(), r->side[s].carries.end());
        }
    }
    const double mean = sum / n;
    const double var = n > 1 ? (sumSq - n * mean * mean) / (n - 1) : 0;
    const double half = 1.96 * std::sqrt(std::max(0.0, var) / n);
    char difference[64], quickText[32], keysText[32], carryText[32], slowText[16];
    std::snprintf(difference, sizeof difference, "%+6.2f [%+6.2f, %+6.2f]", mean, mean - half, mean + half);
    auto share = [&](int s) { return scored[s] > 0 ? 100.0 * quick[s] / scored[s] : 0.0; };
    std::snprintf(quickText, sizeof quickText, "%3.0f/%3.0f %%", share(0), share(1));
    const double seconds = frames / 60.0;
    std::snprintf(keysText, sizeof keysText, "%4.1f/%4.1f", changes[0] / seconds, changes[1] / seconds);
    std::snprintf(carryText, sizeof carryText, "%4.2f/%4.2f", median(carries[0]) / 60.0, median(carries[1]) / 60.0);
    if (slowest > 0) std::snprintf(slowText, sizeof slowText, "%5.0f us", slowest / 1000.0);
    else std::snprintf(slowText, sizeof slowText, "%8s", "-");
    std::printf("| %-22s | %5d | %-28s | %4d %4d %4d | %6.2f | %-11s | %-9s | %-9s | %6.1f %% | %-8s |\n", label.c_str(),
                static_cast<int>(n), difference, wins, draws, losses, goals / n, quickText, keysText, carryText,
                100.0 * still / frames, slowText);
}

void printPairing(Kind a, Kind b, const std::vector<Result>& results) {
    std::vector<const Result*> all, first, second;
    for (const Result& r : results) {
        all.push_back(&r);
        (r.aSide == 1 ? first : second).push_back(&r);
    }
    const std::string name = std::string(nameOf(a)) + " - " + nameOf(b);
    printRow(name, all);
    printRow("  as player 1", first);
    printRow("  as player 2", second);
}

}  // namespace

int main(int argc, char** argv) {
    int matches = 200;
    int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 6u));
    uint32_t seed = 1;
    long logFrom = 0;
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
        } else if (arg == "--slow-log" && value(v)) {
            logFrom = 1000L * v;
        } else if (const std::size_t dash = arg.find('-'); dash != std::string::npos && dash > 0) {
            Kind a, b;
            if (!kindOf(arg.substr(0, dash), a) || !kindOf(arg.substr(dash + 1), b)) {
                std::fprintf(stderr,
                             "tournament: unknown player in %s (helppo, normaali, vaikea, sopiva, casual, good, "
                             "chaser, driver, idle)\n",
                             arg.c_str());
                return 2;
            }
            pairings.emplace_back(a, b);
        } else {
            std::fprintf(stderr, "usage: tournament [--matches N] [--threads T] [--seed S] [--slow-log US] [A-B ...]\n");
            return 2;
        }
    }
    if (pairings.empty())
        pairings = {{Kind::Casual, Kind::Easy},     {Kind::Normal, Kind::Casual},   {Kind::Normal, Kind::Good},
                    {Kind::Hard, Kind::Good},       {Kind::Hard, Kind::Normal},     {Kind::Hard, Kind::Easy},
                    {Kind::Easy, Kind::Good},       {Kind::Hard, Kind::Casual},     {Kind::Hard, Kind::Idle},
                    {Kind::Suitable, Kind::Casual}, {Kind::Suitable, Kind::Good}, {Kind::Suitable, Kind::Idle}};

    std::printf("| pairing                | games | mean goal difference [95 %%]  | won drawn lost | goals  | "
                "within 2 s | keys / s  | carry s   | ball still | slowest  |\n");
    std::printf("|------------------------|-------|------------------------------|----------------|--------|"
                "-------------|-----------|-----------|----------|----------|\n");
    for (const auto& pairing : pairings) {
        const Kind a = pairing.first, b = pairing.second;
        const int total = 2 * matches;
        std::vector<Result> results(static_cast<std::size_t>(total));
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int k; (k = next++) < total;)
                    results[static_cast<std::size_t>(k)] =
                        playMatch(a, b, k % 2 == 0 ? 1 : 2, seed * 100003u + static_cast<uint32_t>(k), logFrom);
            });
        for (std::thread& t : pool) t.join();
        printPairing(a, b, results);
        std::fflush(stdout);
        if (logFrom > 0) {
            int mostFrames = 0;
            long unweighed = 0, overBound = 0;
            for (const Result& r : results) {
                mostFrames = std::max(mostFrames, r.timing.mostFrames);
                unweighed += r.timing.unweighed;
                overBound += r.timing.overBound;
            }
            std::fprintf(stderr,
                         "work: %s - %s: at most %d simulated frames in a decision, %ld plans left unweighed, %ld "
                         "plans longer than counted\n",
                         nameOf(a), nameOf(b), mostFrames, unweighed, overBound);
        }
    }
    return 0;
}

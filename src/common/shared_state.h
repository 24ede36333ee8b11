// Program-wide state shared by the front end and the match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Five on/off flags, 1 = on; all on at start-up.
struct Options {
    uint8_t showShadows = 1;  // "VARJOT"
    uint8_t goalKick = 1;     // "MAALIPOTKU"
    uint8_t showClock = 1;    // "KELLO"
    uint8_t showReferee = 1;  // "TUOMARI"
    uint8_t showPaddles = 1;  // "MAILAT"
};
extern Options options;

// The choices of the shop and the arena selection, handed to the next match.
extern uint8_t chosenArena;      // 1 to 4
extern uint8_t chosenPaddle[3];  // chosenPaddle[1], chosenPaddle[2]: 1 to 16

// Who plays each side: a person at the keys, or the computer at a level.
enum class Controller : uint8_t { Person = 0, Easy = 1, Normal = 2, Hard = 3, Suitable = 4 };
// playerController[1], playerController[2]: set on the extras screen or the
// command line, kept for the whole run.
extern Controller playerController[3];
// A controller's name on the command line and in the settings file:
// "ihminen", "kone:helppo", "kone:normaali", "kone:vaikea" or "kone:sopiva";
// and back,
// false for a name that is none of them.
const char* controllerName(Controller controller);
bool controllerNamed(std::string_view name, Controller& controller);
// Every controller's name, listed: "ihminen, kone:helppo, ... or kone:vaikea".
std::string controllerNameList();

// The keys (set-1 codes, by their place on the keyboard) that play a
// player's five match actions and pause the match.
struct PlayerKeys {
    uint8_t up, down, left, right, grab, pause;
};
// playerKeys[1], playerKeys[2]: at start the arrows and P, W A S D and Tab,
// Esc pausing; the players may choose others.
extern PlayerKeys playerKeys[3];
// The original keys of player 1 or 2.
constexpr PlayerKeys originalKeys(int player) {
    if (player == 1) return {72, 80, 75, 77, 25, 1};
    return {17, 31, 30, 32, 15, 1};
}

// playerName[1] and playerName[2] (index 0 unused): CP437 texts.
extern std::string playerName[3];

// A data file that failed to load and that the player has not been told of
// yet; empty when there is none. The front end notes it when a paddle sprite
// fails and stops with its name at the next picture load.
extern std::string unreportedFailedFile;

// Notes the named file as failed; the first name noted is kept until reported.
void noteFailedFile(std::string_view fileName);

// The name shown for player 1 or 2: "KONE" for the computer while the
// player's name is still the one it starts with.
std::string shownName(int player);

// Start-up defaults: all options on, names "PELAAJA1" and "PELAAJA2".
void resetSharedState();

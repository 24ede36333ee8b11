// Program-wide state shared by the front end and the match.
#pragma once

#include <cstdint>
#include <string>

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

// playerName[1] and playerName[2] (index 0 unused): CP437 texts.
extern std::string playerName[3];

// The last failed file operation nobody has collected; 0 when there is none.
// The font and sprite loaders only set it; the picture loader collects it.
extern int pendingFileError;
// Name of the file whose operation failed, for the message shown on the stop.
extern std::string pendingFileErrorName;

// Records a failed read of the named file (keeps the first name until collected).
void recordFileError(const std::string& fileName);

// Start-up defaults: all options on, names "PELAAJA1" and "PELAAJA2".
void resetSharedState();

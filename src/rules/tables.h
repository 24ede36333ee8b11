// The arena and paddle tables. Numbers are 1-based everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ArenaStats {
    uint8_t slickness;     // "LIUKKAUS"
    uint8_t ballRolling;   // "PALLON VIERIMINEN"
    uint8_t wallBounce;    // "SEINIEN KIMMOISUUS"
    uint8_t shotAccuracy;  // "LAUKAUKSEN ONNISTUMINEN"
};

struct PaddleStats {
    uint8_t speed;         // "NOPEUS"
    uint8_t carrySpeed;    // "KULJETUSNOPEUS"
    uint8_t acceleration;  // "KIIHTYVYYS"
    uint8_t shotSpeed;     // "LAUKAUKSEN NOPEUS"
};

inline constexpr int arenaCount = 4;
inline constexpr int paddleCount = 16;

ArenaStats arenaStats(int arena);
PaddleStats paddleStats(int paddle);
// CP437 texts.
std::string_view arenaName(int arena);
std::string_view paddleName(int paddle);
std::string_view paddleDescription1(int paddle);
std::string_view paddleDescription2(int paddle);

std::string_view arenaTopBackdrop(int arena);     // "btausta1.pcx" ...
std::string_view arenaBottomBackdrop(int arena);  // "btausta2.pcx" ...
std::string arenaThumbnailFile(int arena);        // "RATA1.BOO" ...
std::string paddleSpriteFile(int paddle);         // "LAUTA1.BOO" ...


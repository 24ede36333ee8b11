// The arena and paddle tables.
#include "rules/tables.h"

#include <array>

#include "common/cp437.h"

namespace {

// Holds the fixed arena and paddle data and answers lookups by 1-based number. Each accessor turns
// its number into a row index through the shared clamp in tableIndex and then returns one field of
// that row, while the two file name builders use the clamped index itself. The tables are
// constexpr and nothing here changes at run time, so calls need no set-up and can come in any
// order.
struct ArenaRow {
    std::string_view name;
    // Filled by position from four bare numbers of the same type, so reordering the fields of
    // ArenaStats would shift their meanings without a compile error.
    ArenaStats stats;
    // Stored per row because the first letter differs between arenas and can't be worked out from
    // the number.
    std::string_view topBackdrop;
    std::string_view bottomBackdrop;
};

// Initialised by position like ArenaRow. The array length is paddleCount: an extra row fails to
// compile, but a missing one leaves an empty row with zero stats at the end.
struct PaddleRow {
    std::string_view name;
    // The two descriptions are consecutive lines of one text, and a sentence may run from the
    // first into the second, so edit them together.
    std::string_view description1;
    std::string_view description2;
    PaddleStats stats;
};

// Slickness, ball rolling, wall bounce, shot accuracy.
constexpr std::array<ArenaRow, arenaCount> arenas{{
    {"JALKAPALLOSTADION"_cp437, {4, 4, 2, 6}, "btausta1.pcx"_cp437, "btausta2.pcx"_cp437},
    {"JÄÄHALLI"_cp437, {8, 6, 5, 3}, "itausta1.pcx"_cp437, "itausta2.pcx"_cp437},
    {"SISÄHALLI"_cp437, {2, 7, 8, 7}, "stausta1.pcx"_cp437, "stausta2.pcx"_cp437},
    {"METSÄAUKEA"_cp437, {3, 2, 1, 4}, "htausta1.pcx"_cp437, "htausta2.pcx"_cp437},
}};

// Speed, carry speed, acceleration, shot speed.
constexpr std::array<PaddleRow, paddleCount> paddles{{
    {"PERUSMAILA"_cp437,
     "KÄTEVÄ PERUSMAILA, KAIKILLA OSA-ALUEILLA"_cp437,
     "KOHTALAINEN. HIENO MAALAUS."_cp437,
     {5, 4, 4, 4}},
    {"SININEN KOSTAJA"_cp437,
     "TÄMÄ KIIHTYY NOLLASTA SATAAN NOPEAMMIN"_cp437,
     "KUIN FORMULAT... MAINIO KIKKAILUMAILA!"_cp437,
     {5, 3, 8, 2}},
    {"SUOMI-MAILA"_cp437,
     "AH, ISÄNMAALLISEN PELAAJAN UNELMA: AIDOT"_cp437,
     "SUOMIVÄRIT! TOSIN HIDAS KUIN MIKÄ..."_cp437,
     {3, 3, 5, 7}},
    {"PUNAINEN MESSIAS"_cp437,
     "JOS ET TÄLLÄ PÄÄSE VASTUSTAJAN OHI NIIN"_cp437,
     "ET PÄÄSE MILLÄÄN... NIMENSÄ MUKAINEN."_cp437,
     {8, 5, 3, 3}},
    {"WINBESILLI"_cp437,
     "KAIKKIEN WINDOZE-FRIIKKIEN MÄRKÄ UNI!"_cp437,
     "ESIKUVANSA MUKAINEN: HIDAS KUIN MIKÄ."_cp437,
     {3, 3, 3, 6}},
    {"SININEN KUOLEMA"_cp437,
     "JES, VAALEANSININEN VÄRI YHDISTETTYNÄ"_cp437,
     "PELOTTAVAAN NIMEEN. UNELMA!"_cp437,
     {6, 3, 7, 3}},
    {"PETO"_cp437,
     "SUNNUNTAIPELAAJAN YKKÖSMAILA, NOPEA"_cp437,
     "JOKA ALUEELLA, HUONO LAUKAUS."_cp437,
     {5, 5, 3, 4}},
    {"UFO"_cp437,
     "NIMESTÄÄN HUOLIMATTA EI KOVINKAAN HÄMY,"_cp437,
     "KUITENKIN USKOMATTOMAN KOVA LAUKAUS."_cp437,
     {8, 4, 2, 4}},
    {"DOSSIILI"_cp437,
     "NOPEA KUIN MIKÄ, NIMESTÄÄN HUOLIMATTA"_cp437,
     "EI KANNATA VÄHEKSYÄ, YKKÖSMAILA!"_cp437,
     {8, 2, 3, 5}},
    {"LEVIATHAN"_cp437,
     "NIMI KERTOO KAIKEN, TÄLLÄ MAILALLA"_cp437,
     "VASTUSTAJA SUORASTAAN MURSKAUTUU!"_cp437,
     {5, 3, 3, 8}},
    {"HARMAGEDDON"_cp437,
     "OIKEA TAISTELUMAILA, VASTUSTAJAT KUMARTAVAT"_cp437,
     "TÄTÄ MAILAA PELONSEKAISESSA KUNNIOITUKSESSA!"_cp437,
     {4, 3, 6, 8}},
    {"LUUVITONEN"_cp437,
     "RUMA KUIN MIKÄ! JOKA TAPAUKSESSA TÄSSÄ"_cp437,
     "MAILA JOKA EROTTUU JOUKOSTA"_cp437,
     {7, 5, 4, 3}},
    {"MAASTOMAILA"_cp437,
     "TÄLLÄ MAILALLA LÄHTEE LAUKAUS"_cp437,
     "KUIN TYKIN SUUSTA!"_cp437,
     {6, 2, 4, 6}},
    {"RUUTULIPPUMAILA"_cp437,
     "AINAKIN ERITTÄIN ONNISTUNUT MAALAUS!"_cp437,
     "PERUSMAILA, EI EROTU MASSASTA."_cp437,
     {4, 5, 3, 4}},
    {"REVANSSIMAILA"_cp437,
     "VIOLETTI, LILA VAI MIKÄ ONKAAN... JOKA"_cp437,
     "TAPAUKSESSA ERINOMAINEN VALINTA!"_cp437,
     {6, 6, 2, 3}},
    {"PUUSILMÄ"_cp437,
     "JOUKON ERIKOISIN MAILA, JOS ET"_cp437,
     "MUUTEN ONNISTU NIIN KOKEILE TÄTÄ."_cp437,
     {6, 1, 3, 7}},
}};

// Numbers outside the table fall back to the nearest valid one, so a bad
// selection can never read past the tables.
std::size_t tableIndex(int number, int count) {
    // With a count of 16, 0 becomes 1 and gives index 0, while 17 becomes 16 and gives index 15.
    if (number < 1) number = 1;
    if (number > count) number = count;
    // The count must be at least 1: a count of 0 would bring the number down to 0 here, and the
    // cast would turn -1 into a huge index.
    return static_cast<std::size_t>(number - 1);
}
std::size_t arenaIndex(int arena) { return tableIndex(arena, arenaCount); }
std::size_t paddleIndex(int paddle) { return tableIndex(paddle, paddleCount); }

}  // namespace

ArenaStats arenaStats(int arena) { return arenas[arenaIndex(arena)].stats; }
PaddleStats paddleStats(int paddle) { return paddles[paddleIndex(paddle)].stats; }

// The view points into constant data with static storage, so callers may keep it for the whole
// run.
std::string_view arenaName(int arena) { return arenas[arenaIndex(arena)].name; }
std::string_view paddleName(int paddle) { return paddles[paddleIndex(paddle)].name; }
std::string_view paddleDescription1(int paddle) { return paddles[paddleIndex(paddle)].description1; }
std::string_view paddleDescription2(int paddle) { return paddles[paddleIndex(paddle)].description2; }

std::string_view arenaTopBackdrop(int arena) { return arenas[arenaIndex(arena)].topBackdrop; }
std::string_view arenaBottomBackdrop(int arena) { return arenas[arenaIndex(arena)].bottomBackdrop; }

// Adding 1 to the clamped index restores the 1-based number, so arena 9 gives "RATA4.BOO" and the
// file matches the row the other lookups use.
std::string arenaThumbnailFile(int arena) { return "RATA" + std::to_string(arenaIndex(arena) + 1) + ".BOO"; }
std::string paddleSpriteFile(int paddle) { return "LAUTA" + std::to_string(paddleIndex(paddle) + 1) + ".BOO"; }

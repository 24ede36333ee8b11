/*
 * Checks the arena and paddle lookups against values written out by hand, so a changed name, stat
 * or file name fails a test. The row tests walk a local list and compare field by field, with
 * arenas and paddles numbered from 1. The other tests hold rules for the tables as a whole: CP437
 * text made of a small character set, stats from 1 to 8, and numbers off either end answered with
 * the nearest row. The tests share no state, so they can run in any order.
 */
#include "rules/tables.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp437.h"

namespace {

struct ArenaRow {
    int arena;
    std::string_view name;
    // The rows fill this by position while the checks read it by field name, so reordering the
    // fields of ArenaStats changes what each number in a row means.
    ArenaStats stats;
    std::string_view top, bottom, thumbnail;
};

TEST(ArenaTable, EveryArenaHasItsNameStatsAndFiles) {
    const ArenaRow rows[] = {
        {1, "JALKAPALLOSTADION"_cp437, {4, 4, 2, 6}, "btausta1.pcx", "btausta2.pcx", "RATA1.BOO"},
        {2, "JÄÄHALLI"_cp437, {8, 6, 5, 3}, "itausta1.pcx", "itausta2.pcx", "RATA2.BOO"},
        {3, "SISÄHALLI"_cp437, {2, 7, 8, 7}, "stausta1.pcx", "stausta2.pcx", "RATA3.BOO"},
        {4, "METSÄAUKEA"_cp437, {3, 2, 1, 4}, "htausta1.pcx", "htausta2.pcx", "RATA4.BOO"},
    };
    for (const ArenaRow& row : rows) {
        // EXPECT checks let the loop go on after a mismatch, and this trace tells which arena a
        // failure belongs to.
        SCOPED_TRACE(row.arena);
        EXPECT_EQ(arenaName(row.arena), row.name);
        const ArenaStats stats = arenaStats(row.arena);
        EXPECT_EQ(stats.slickness, row.stats.slickness);
        EXPECT_EQ(stats.ballRolling, row.stats.ballRolling);
        EXPECT_EQ(stats.wallBounce, row.stats.wallBounce);
        EXPECT_EQ(stats.shotAccuracy, row.stats.shotAccuracy);
        EXPECT_EQ(arenaTopBackdrop(row.arena), row.top);
        EXPECT_EQ(arenaBottomBackdrop(row.arena), row.bottom);
        EXPECT_EQ(arenaThumbnailFile(row.arena), row.thumbnail);
    }
}

TEST(ArenaTable, NamesAreCp437Bytes) {
    EXPECT_EQ(arenaName(2), std::string_view("J\x8E\x8EHALLI"));
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the A
    // of AUKEA would join it as \x8EA. In JÄÄHALLI the H is no hex digit, so no split is needed.
    EXPECT_EQ(arenaName(4), std::string_view("METS\x8E" "AUKEA"));
}

struct PaddleRow {
    int paddle;
    std::string_view name;
    PaddleStats stats;
};

TEST(PaddleTable, EveryPaddleHasItsNameAndStats) {
    const PaddleRow rows[] = {
        {1, "PERUSMAILA"_cp437, {5, 4, 4, 4}},       {2, "SININEN KOSTAJA"_cp437, {5, 3, 8, 2}},
        {3, "SUOMI-MAILA"_cp437, {3, 3, 5, 7}},      {4, "PUNAINEN MESSIAS"_cp437, {8, 5, 3, 3}},
        {5, "WINBESILLI"_cp437, {3, 3, 3, 6}},       {6, "SININEN KUOLEMA"_cp437, {6, 3, 7, 3}},
        {7, "PETO"_cp437, {5, 5, 3, 4}},             {8, "UFO"_cp437, {8, 4, 2, 4}},
        {9, "DOSSIILI"_cp437, {8, 2, 3, 5}},         {10, "LEVIATHAN"_cp437, {5, 3, 3, 8}},
        {11, "HARMAGEDDON"_cp437, {4, 3, 6, 8}},     {12, "LUUVITONEN"_cp437, {7, 5, 4, 3}},
        {13, "MAASTOMAILA"_cp437, {6, 2, 4, 6}},     {14, "RUUTULIPPUMAILA"_cp437, {4, 5, 3, 4}},
        {15, "REVANSSIMAILA"_cp437, {6, 6, 2, 3}},   {16, "PUUSILMÄ"_cp437, {6, 1, 3, 7}},
    };
    for (const PaddleRow& row : rows) {
        SCOPED_TRACE(row.paddle);
        EXPECT_EQ(paddleName(row.paddle), row.name);
        const PaddleStats stats = paddleStats(row.paddle);
        EXPECT_EQ(stats.speed, row.stats.speed);
        EXPECT_EQ(stats.carrySpeed, row.stats.carrySpeed);
        EXPECT_EQ(stats.acceleration, row.stats.acceleration);
        EXPECT_EQ(stats.shotSpeed, row.stats.shotSpeed);
        // The number goes in without padding: paddle 1 gives LAUTA1.BOO and paddle 16 gives
        // LAUTA16.BOO.
        EXPECT_EQ(paddleSpriteFile(row.paddle), "LAUTA" + std::to_string(row.paddle) + ".BOO");
    }
}

TEST(PaddleTable, DescriptionsAreTwoSeparateLines) {
    // The sentence runs on from the first line into the second, so the two must be shown together
    // and in this order.
    EXPECT_EQ(paddleDescription1(1), "KÄTEVÄ PERUSMAILA, KAIKILLA OSA-ALUEILLA"_cp437);
    EXPECT_EQ(paddleDescription2(1), "KOHTALAINEN. HIENO MAALAUS."_cp437);
    EXPECT_EQ(paddleDescription1(11), "OIKEA TAISTELUMAILA, VASTUSTAJAT KUMARTAVAT"_cp437);
    EXPECT_EQ(paddleDescription2(11), "TÄTÄ MAILAA PELONSEKAISESSA KUNNIOITUKSESSA!"_cp437);
    EXPECT_EQ(paddleDescription1(16), "JOUKON ERIKOISIN MAILA, JOS ET"_cp437);
    EXPECT_EQ(paddleDescription2(16), "MUUTEN ONNISTU NIIN KOKEILE TÄTÄ."_cp437);
    EXPECT_EQ(paddleDescription2(15), "TAPAUKSESSA ERINOMAINEN VALINTA!"_cp437);
    EXPECT_EQ(paddleSpriteFile(16), "LAUTA16.BOO");
}

// Upper-case letters with Ä and Ö, space and the marks the font can draw.
bool drawable(std::string_view text) {
    for (char ch : text) {
        // Where plain char is signed, the byte 0x8E reads as -114 and would never equal 0x8E
        // (142), so Ä and Ö would be refused.
        auto c = static_cast<unsigned char>(ch);
        bool ok = (c >= 'A' && c <= 'Z') || c == 0x8E || c == 0x99 || c == ' ' || c == ',' || c == '.' ||
                  c == '!' || c == '-' || c == ':';
        if (!ok) return false;
    }
    // An empty text has no bad character but still fails, which catches a blank table entry.
    return !text.empty();
}

TEST(Tables, TextsUseOnlyDrawableCharactersAndStatsStayWithinOneToEight) {
    // Both ends are included because the numbers start at 1, so the last arena is arenaCount
    // itself.
    for (int arena = 1; arena <= arenaCount; ++arena) {
        SCOPED_TRACE(arena);
        EXPECT_TRUE(drawable(arenaName(arena)));
        const ArenaStats s = arenaStats(arena);
        for (int v : {s.slickness, s.ballRolling, s.wallBounce, s.shotAccuracy}) {
            EXPECT_GE(v, 1);
            EXPECT_LE(v, 8);  // a wall bounce of 8 still leaves a divisor of 1
        }
    }
    for (int paddle = 1; paddle <= paddleCount; ++paddle) {
        SCOPED_TRACE(paddle);
        EXPECT_TRUE(drawable(paddleName(paddle)));
        EXPECT_TRUE(drawable(paddleDescription1(paddle)));
        EXPECT_TRUE(drawable(paddleDescription2(paddle)));
        const PaddleStats s = paddleStats(paddle);
        for (int v : {s.speed, s.carrySpeed, s.acceleration, s.shotSpeed}) {
            EXPECT_GE(v, 1);
            EXPECT_LE(v, 8);
        }
    }
}

TEST(Tables, NumbersOutsideTheTablesNeverReadPastThem) {
    // Numbers below 1 give the first row and numbers above the count give the last: 0 reads as 1,
    // arena 5 as 4, paddle 17 as 16.
    EXPECT_EQ(arenaName(0), arenaName(1));
    EXPECT_EQ(arenaName(5), arenaName(4));
    EXPECT_EQ(paddleName(0), paddleName(1));
    EXPECT_EQ(paddleName(17), paddleName(16));
    // Far past the end still means the last row. Paddle 16 has speed 6 and paddle 1 has 5, so
    // falling back to the first row would show.
    EXPECT_EQ(paddleStats(255).speed, paddleStats(16).speed);
}

}  // namespace

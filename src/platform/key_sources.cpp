#include "platform/key_sources.h"

#include "common/shared_state.h"

#include "platform/backend.h"

namespace {

struct PadState {
    PadControls controls;
    PadControls stale;  // held across a change of screen: ignored until let go
    uint8_t held[7] = {};
    int heldCount = 0;
};

struct Sources {
    uint8_t count[3][128] = {};  // per source and key: how many of its inputs hold the key
    bool delivered[128] = {};    // the last byte handed on for the key was a press
    PadState pad[3];             // pad[1], pad[2]
    bool inMatch = false;
};

Sources sources;

bool padsHold(uint8_t code) { return sources.count[1][code] != 0 || sources.count[2][code] != 0; }

void press(uint8_t code) {
    sources.delivered[code] = true;
    platformDeliverKeyByte(code);
}

void release(uint8_t code) {
    sources.delivered[code] = false;
    platformDeliverKeyByte(static_cast<uint8_t>(code | 0x80));
}

PadControls effective(const PadState& pad) {
    const PadControls& c = pad.controls;
    const PadControls& s = pad.stale;
    PadControls e;
    e.up = c.up && !s.up;
    e.down = c.down && !s.down;
    e.left = c.left && !s.left;
    e.right = c.right && !s.right;
    e.south = c.south && !s.south;
    e.east = c.east && !s.east;
    e.start = c.start && !s.start;
    return e;
}

bool contains(const uint8_t* codes, int n, uint8_t code) {
    for (int i = 0; i < n; ++i)
        if (codes[i] == code) return true;
    return false;
}

// Hands on the difference between the keys the pad held and the ones its
// controls hold now: releases first, then presses.
void update(int player) {
    PadState& pad = sources.pad[player];
    uint8_t now[7];
    const int n = padKeyCodes(player, effective(pad), sources.inMatch, now);
    for (int i = 0; i < pad.heldCount; ++i)
        if (!contains(now, n, pad.held[i])) sourceReleaseKey(player, pad.held[i]);
    for (int i = 0; i < n; ++i)
        if (!contains(pad.held, pad.heldCount, now[i])) sourcePressKey(player, now[i]);
    for (int i = 0; i < n; ++i) pad.held[i] = now[i];
    pad.heldCount = n;
}

void clearStaleOfReleased(PadState& pad, const PadControls& c) {
    PadControls& s = pad.stale;
    s.up = s.up && c.up;
    s.down = s.down && c.down;
    s.left = s.left && c.left;
    s.right = s.right && c.right;
    s.south = s.south && c.south;
    s.east = s.east && c.east;
    s.start = s.start && c.start;
}

}  // namespace

void sourcePressKey(int source, uint8_t code) {
    code &= 0x7F;
    if (code == 0 || source < 0 || source > 2) return;
    if (sources.count[source][code] < 255) ++sources.count[source][code];
    // The keyboard's presses always pass, as they would without pads.
    if (source == keyboardSource || !sources.delivered[code]) press(code);
}

void sourceReleaseKey(int source, uint8_t code) {
    code &= 0x7F;
    if (code == 0 || source < 0 || source > 2) return;
    if (source == keyboardSource) {
        if (sources.count[0][code] > 0) --sources.count[0][code];
        // As without pads: a keyboard release lets go the key unless a pad holds it.
        if (!padsHold(code)) release(code);
        return;
    }
    if (sources.count[source][code] == 0) return;
    --sources.count[source][code];
    if (sources.count[0][code] == 0 && !padsHold(code) && sources.delivered[code]) release(code);
}

int padKeyCodes(int player, const PadControls& c, bool inMatch, uint8_t codes[7]) {
    int n = 0;
    auto add = [&](bool on, uint8_t code) {
        if (on && !contains(codes, n, code)) codes[n++] = code;
    };
    if (player < 1 || player > 2) return 0;
    if (inMatch) {
        // The player's own keys, as chosen.
        const PlayerKeys& k = playerKeys[player];
        add(c.up, k.up);
        add(c.down, k.down);
        add(c.left, k.left);
        add(c.right, k.right);
        add(c.south, k.grab);
        add(c.start, k.pause);
    } else {
        add(c.up, 72);
        add(c.down, 80);
        add(c.left, 75);
        add(c.right, 77);
        add(c.south, 28);
        add(c.east, 1);
        add(c.start, 1);
    }
    return n;
}

void padSetControls(int player, const PadControls& controls) {
    if (player < 1 || player > 2) return;
    PadState& pad = sources.pad[player];
    clearStaleOfReleased(pad, controls);
    pad.controls = controls;
    update(player);
}

void padReleaseAll(int player) {
    if (player < 1 || player > 2) return;
    PadState& pad = sources.pad[player];
    pad.controls = PadControls{};
    pad.stale = PadControls{};
    update(player);
}

void padsSetMatchRunning(bool running) {
    if (running == sources.inMatch) return;
    sources.inMatch = running;
    for (int player = 1; player <= 2; ++player) {
        PadState& pad = sources.pad[player];
        pad.stale = pad.controls;
        update(player);
    }
}

void resetKeySources() { sources = Sources{}; }


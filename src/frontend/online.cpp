// Online play: two machines, one player at each. The host waits for a
// player (natively on a UDP port, in the browser in a room of the signalling
// service), the guest joins; both say hello and check that they run the same
// game; both shop at once, the host chooses the arena, and the match runs by
// rollback (match/online_match.cpp). The host is player 1 (top), the guest player 2.
#include "frontend/online.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data_files.h"
#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/key_codes.h"
#include "common/log.h"
#include "common/png.h"
#include "common/random.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/kept_settings.h"
#include "assets/loading.h"
#include "frontend/replay_view.h"
#include "frontend/screens.h"
#include "match/match_input.h"
#include "match/match_loop.h"
#include "match/online_match.h"
#include "rules/tables.h"
#include "net/protocol.h"
#include "net/peer.h"
#include "net/rollback.h"
#include "net/link.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

struct OnlineStart {
    bool pending = false;
    bool host = false;
    int port = 0;
    std::string address;
    int inputDelay = -1;
    bool startApart = false;
    int pinAt = -1;
};

OnlineStart start;

// --- The link before the match ---

// The other side: what each has said, and the link (net/peer.h).
Peer peer;

void send(const NetMessage& message) { peerSay(peer, message); }

void pump() { peerPump(peer, platformElapsedMs()); }

bool gone() { return peerGone(peer); }

// A pass of a screen before the match: false once the other side is gone.
bool pass() {
    pump();
    return !gone();
}

// A fresh press of Esc: one that began after the wait began.
struct EscWatch {
    bool wasUp = !keyDown(scan::esc);
    bool pressed() {
        if (!keyDown(scan::esc)) {
            wasUp = true;
            return false;
        }
        return wasUp;
    }
};

// This side left the online game from a wait's menu (the other side is told).
bool leftHere = false;

const std::string_view waitItems[] = {"JATKA ODOTUSTA"_cp437, "POIS PELISTÄ"_cp437};

void waitMenuPass() {
    pump();
    if (gone()) closeMenuWith(2);
}

// The same menu on the shop's and the arena's screens, where nothing is
// waited for.
const std::string_view choosingItems[] = {"TAKAISIN PELIIN"_cp437, "POIS PELISTÄ"_cp437};

// A fresh Esc during a wait before the match opens a menu over the screen:
// wait on, or leave (told to the other side). True when the wait is over
// for this side: it left, or the other side went meanwhile.
bool leftFromWait(EscWatch& esc, const std::string_view* items = waitItems) {
    if (!esc.pressed()) return false;
    const std::vector<uint8_t> screen(pageData(Page::Screen), pageData(Page::Screen) + pageSize);
    const uint8_t choice = runMenuOf(100, 80, items, 2, 1, 1, 0, waitMenuPass);
    if (choice == 2) {
        if (!gone()) {
            NetMessage leave;
            leave.kind = NetMessageKind::Leave;
            send(leave);
            leftHere = true;
        }
        return true;
    }
    std::memcpy(pageData(Page::Screen), screen.data(), pageSize);
    // The Enter that closed the menu is not the shop's or the arena's.
    while (keyDown(scan::enter)) platformPoll();
    forgetKeyPresses();
    esc = EscWatch{};
    return false;
}

// --- Screens ---

// A message box whose first line is made wide enough for the others (the
// box takes the first line's width).
void drawBox(std::string_view line1, std::string_view line2 = "", std::string_view line3 = "") {
    std::string first(line1);
    const int wanted = std::max(messageBoxLineWidth(line2), messageBoxLineWidth(line3));
    while (messageBoxLineWidth(first) < wanted && first.size() < 60) first = " " + first + " ";
    drawMessageBox(first, line2, line3);
}

void drawTitleScreen() {
    loadPictureOrStop("kauppa.pcx", Page::Screen);
    drawShadowedText(centredX(159, textWidth("VERKKOPELI"_cp437)), 40, "VERKKOPELI"_cp437, 47, Page::Screen);
}

// A message box that stays until a confirm key, with the link looked after.
void tellAndWait(std::string_view line1, std::string_view line2 = "", std::string_view line3 = "") {
    drawBox(line1, line2, line3);
    platformTouchScreen(TouchScreen::ConfirmKey);
    platformWait(300);
    while (!(keyDown(scan::esc) || keyDown(scan::space) || keyDown(scan::enter))) {
        linkService();
        platformPoll();
    }
    while (keyDown(scan::esc) || keyDown(scan::space) || keyDown(scan::enter)) platformPoll();
}

std::string_view refusalText(NetRefusal r) {
    switch (r) {
        case NetRefusal::Version: return "TOISELLA ON ERI VERSIO PELISTÄ."_cp437;
        case NetRefusal::Content: return "PELIN TIEDOSTOT EIVÄT TÄSMÄÄ."_cp437;
        case NetRefusal::Pace: return "PELIT PYÖRIVÄT ERI NOPEUDELLA."_cp437;
        case NetRefusal::Busy: return "ISÄNTÄ PELAA JO TOISEN KANSSA."_cp437;
    }
    return "YHTEYS EPÄONNISTUI."_cp437;
}

// What the player is told of each kind of failure: the first line, and one
// or two more. In the browser the players meet through the signalling
// service, which a page played offline cannot reach.
struct FailureText {
    LinkFailure failure;
    std::string_view line1;
    std::string_view line2;
    std::string_view line3;
};

constexpr FailureText failureTexts[] = {
    {LinkFailure::Unreachable, "PALVELIMEEN EI SAADA YHTEYTTÄ."_cp437,
     "VERKKOPELI TARVITSEE VERKKOYHTEYDEN."_cp437, ""},
    {LinkFailure::UnknownRoom, "HUONETTA EI LÖYDY."_cp437, "KOODI ON VÄÄRÄ TAI VANHENTUNUT."_cp437, ""},
    {LinkFailure::RoomFull, "HUONEESSA ON JO TOINEN PELAAJA."_cp437, "PYYDÄ ISÄNNÄLTÄ UUSI KOODI."_cp437, ""},
    {LinkFailure::NoPath, "PELAAJAT EIVÄT TAVOITA TOISIAAN."_cp437, "SUORA YHTEYS EI ONNISTU:"_cp437,
     "TARVITAAN TURN-PALVELIN."_cp437},
    {LinkFailure::OtherLeft, "TOINEN PELAAJA LÄHTI."_cp437, "", ""},
    {LinkFailure::Busy, "PALVELIN ON KIIREINEN."_cp437, "YRITÄ HETKEN PÄÄSTÄ UUDELLEEN."_cp437, ""},
    {LinkFailure::Expired, "HUONE VANHENTUI."_cp437, "KUKAAN EI LIITTYNYT AJOISSA."_cp437, ""},
};

// A message box over the online title picture, without what stood before.
void tellOverTitle(std::string_view line1, std::string_view line2 = "", std::string_view line3 = "") {
    drawTitleScreen();
    tellAndWait(line1, line2, line3);
}

// The link could not be made.
void tellConnectionFailed() {
    const LinkFailure failure = linkFailure();
    for (const FailureText& t : failureTexts)
        if (t.failure == failure) return tellOverTitle(t.line1, t.line2, t.line3);
    if (linkUsesRooms())
        tellOverTitle("YHTEYS EPÄONNISTUI."_cp437, "VERKKOPELI TARVITSEE VERKKOYHTEYDEN."_cp437);
    else
        tellOverTitle("YHTEYS EPÄONNISTUI."_cp437);
}

// A link that was open is lost: the second line says how, when known.
void tellLinkLost() {
    const LinkFailure failure = linkFailure();
    if (failure == LinkFailure::OtherLeft)
        tellOverTitle("YHTEYS KATKESI"_cp437, "TOINEN PELAAJA SULKI PELIN."_cp437);
    else if (failure == LinkFailure::Silent)
        tellOverTitle("YHTEYS KATKESI"_cp437, "TOINEN PELAAJA EI VASTAA."_cp437);
    else
        tellOverTitle("YHTEYS KATKESI"_cp437);
}

// Why the online game ended before or after the match, on the screen.
void tellWhyGone() {
    if (leftHere) {
        logNote("online: this side left");
        return;
    }
    static constexpr const char* reasons[] = {"", "another protocol version", "other rules or data files",
                                              "another frame rate", "the host is playing"};
    const int reason = static_cast<int>(peer.heard.refusal);
    logError(peer.heard.refused ? std::string("online: the two games do not fit together: ") +
                                (reason >= 1 && reason <= 4 ? reasons[reason] : "")
             : peer.heard.left  ? "online: the other side left"
                          : "online: the connection was lost (" + linkError() + ")");
    if (peer.heard.refused)
        tellOverTitle("PELI EI ONNISTU:"_cp437, refusalText(peer.heard.refusal));
    else if (peer.heard.left)
        tellOverTitle("TOINEN PELAAJA LÄHTI."_cp437);
    else
        tellLinkLost();
}

// Until the link is open: the host waits for a player, the guest for the
// connection. Esc gives up. False when it did not open.
bool waitForLink(bool hosting, const std::string& where, int port) {
    drawTitleScreen();
    std::string shownCode;
    EscWatch esc;
    bool drawn = false;
    for (;;) {
        linkService();
        const LinkState state = linkState();
        if (state == LinkState::Open) return true;
        if (state == LinkState::Failed || state == LinkState::Lost) {
            logError("online: " + linkError());
            tellConnectionFailed();
            return false;
        }
        const std::string code = linkRoomCode();
        if (!drawn || code != shownCode) {
            shownCode = code;
            drawn = true;
            drawTitleScreen();
            std::string second;
            if (!hosting)
                second = where;
            else if (!code.empty())
                second = "HUONE " + code;
            else
                second = "PORTTI " + std::to_string(port);
            drawBox(hosting ? "ODOTETAAN TOISTA PELAAJAA..."_cp437 : "YHDISTETÄÄN..."_cp437, second,
                           "ESC: PERUUTA"_cp437);
        }
        if (esc.pressed()) return false;
        platformPoll();
    }
}

// A CRC of what must be the same on both machines for them to run the same
// match: the rules' tables, the data files a match reads, and a short match
// run by the rules themselves.
uint32_t contentChecksum() {
    uint32_t crc = 0;
    for (int a = 1; a <= arenaCount; ++a) {
        const ArenaStats s = arenaStats(a);
        const uint8_t b[] = {s.slickness, s.ballRolling, s.wallBounce, s.shotAccuracy};
        crc = crc32(b, sizeof b, crc);
    }
    for (int p = 1; p <= paddleCount; ++p) {
        const PaddleStats s = paddleStats(p);
        const uint8_t b[] = {s.speed, s.carrySpeed, s.acceleration, s.shotSpeed};
        crc = crc32(b, sizeof b, crc);
    }
    std::vector<uint8_t> bytes;
    auto file = [&](std::string_view name) {
        if (readDataFile(name, bytes)) crc = crc32(bytes.data(), bytes.size(), crc);
    };
    for (int p = 1; p <= paddleCount; ++p) file(paddleSpriteFile(p));
    for (int a = 1; a <= arenaCount; ++a) {
        file(arenaTopBackdrop(a));
        file(arenaBottomBackdrop(a));
    }
    MatchWorld world = programStartWorld();
    world.setup.paddle[1] = 3;
    world.setup.paddle[2] = 11;
    startMatch(world, 12345);
    NetSessionSetup probe;
    for (int64_t f = 0; f < 600; ++f) {
        const uint8_t a1 = static_cast<uint8_t>((f / 37) % 2 ? action::down | action::grab : action::left);
        const uint8_t a2 = static_cast<uint8_t>((f / 23) % 2 ? action::up : action::right | action::grab);
        matchFrame(world, netFrameInput(probe, f, a1, a2));
    }
    const uint32_t w = worldChecksum(world);
    const uint8_t b[] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
                         static_cast<uint8_t>(w >> 24)};
    return crc32(b, sizeof b, crc);
}

NetHello ownHello(bool hosting, int local, uint32_t seed, int inputDelay) {
    NetHello h;
    h.fromHost = hosting ? 1 : 0;
    h.contentChecksum = contentChecksum();
    h.seed = seed;
    h.fps = static_cast<uint8_t>(platformConfig().fps);  // 1 to 255 (playOnline)
    h.inputDelay = static_cast<uint8_t>(inputDelay);
    h.options = options;
    const std::string& name = playerName[local];
    h.nameLength = static_cast<uint8_t>(name.size() < netNameCapacity ? name.size() : netNameCapacity);
    for (std::size_t i = 0; i < h.nameLength; ++i) h.name[i] = name[i];
    return h;
}

// Hello both ways. False when the other side is gone or the two do not fit
// (the refusal is sent, and told on this screen).
bool shakeHands(const NetHello& own, bool hosting) {
    NetMessage hello;
    hello.kind = NetMessageKind::Hello;
    hello.hello = own;
    send(hello);
    const uint64_t since = platformElapsedMs();
    EscWatch esc;
    while (!peer.heard.hello) {
        pump();
        if (gone() || leftFromWait(esc)) return false;
        // The link itself tells a silent side; this only ends a wait for a
        // side that answers but never says hello.
        if (platformElapsedMs() - since > 20000) {
            peer.lost = true;
            return false;
        }
        platformPoll();
    }
    const NetHello& other = peer.heard.helloMessage;
    NetRefusal refusal{};
    if (other.version != netProtocolVersion)
        refusal = NetRefusal::Version;
    else if (other.contentChecksum != own.contentChecksum)
        refusal = NetRefusal::Content;
    else if (other.fromHost == (hosting ? 1 : 0))
        refusal = NetRefusal::Busy;
    else if (!hosting && other.fps != own.fps)
        refusal = NetRefusal::Pace;
    if (refusal == NetRefusal{}) return true;
    NetMessage no;
    no.kind = NetMessageKind::Refuse;
    no.refusal = refusal;
    send(no);
    peer.heard.refused = true;
    peer.heard.refusal = refusal;
    return false;
}

// The waiting line over whatever is on the screen, until until() holds or
// the other side is gone.
bool waitOnScreen(std::string_view line1, std::string_view line2, bool (*until)()) {
    drawBox(line1, line2, "");
    EscWatch esc;
    while (!until()) {
        if (!pass() || leftFromWait(esc)) return false;
        platformPoll();
    }
    return true;
}

// Shows the box for a moment, with the link looked after.
void showAWhile(std::string_view line1, std::string_view line2, uint32_t ms) {
    // Over the screen's own picture, without the box that stood before.
    copyPage(Page::Work, Page::Screen);
    drawBox(line1, line2, "");
    const uint64_t since = platformElapsedMs();
    while (platformElapsedMs() - since < ms) {
        pump();
        platformPoll();
    }
}

// The desync report: the frame, both checksums and this side's replay, as
// a text file beside the replays.
void saveDesyncReport(const OnlineMatch& m, bool hosting) {
    std::string folder = recordFolder();
    if (folder.empty()) folder = ".";
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    const std::string path = folder + "/desync-" + stamp + (hosting ? "-host" : "-guest") + ".txt";
    std::string text = "Brummelikasto online match: the two machines' worlds went apart.\n";
    text += "side: " + std::string(hosting ? "host (player 1)" : "guest (player 2)") + "\n";
    text += "frame: " + std::to_string(m.desyncFrame) + "\n";
    char sums[64];
    std::snprintf(sums, sizeof sums, "this side: %08x\nother side: %08x\n", m.localChecksum, m.remoteChecksum);
    text += sums;
    text += "replay: " + (lastRecordedReplayPath().empty() ? std::string("(none)") : lastRecordedReplayPath()) + "\n";
    text += "The other side's report names its replay of the same match.\n";
    std::string error;
    if (writeFileAtomically(path, text, error))
        logError("online: the worlds went apart at frame " + std::to_string(m.desyncFrame) + "; report: " + path);
    else
        logError("online: the worlds went apart; the report could not be saved: " + error);
}

// The figures of the match on the console, for the players and the tests.
void noteFigures(const OnlineMatch& m) {
    const double seconds = m.elapsedMs > 0 ? m.elapsedMs / 1000.0 : 1.0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "online: %lld frames confirmed, %llu rollbacks (%llu frames, at most %d), %.0f bytes/s sent, "
                  "%.0f received, round trip %u ms, %llu packets dropped",
                  static_cast<long long>(m.confirmedFrames), static_cast<unsigned long long>(m.stats.rollbacks),
                  static_cast<unsigned long long>(m.stats.framesRolledBack), m.stats.maxRollback,
                  static_cast<double>(m.bytesSent) / seconds, static_cast<double>(m.bytesReceived) / seconds,
                  linkRoundTripMs(), static_cast<unsigned long long>(m.stats.packetsDropped));
    logNote(line);
}

// The shop's and the arena's pass: the link looked after, and a fresh Esc
// opens the menu to go on choosing or leave.
EscWatch choosingEsc;
bool choosingPass() { return pass() && !leftFromWait(choosingEsc, choosingItems); }

bool peerChosePaddle() { return peer.heard.paddle != 0; }
bool peerChoseArena() { return peer.heard.arena != 0; }

// Both shop, the host chooses the arena, the match, and how it ended.
void playOnlineMatch(bool hosting, const NetHello& own) {
    const int local = hosting ? 1 : 2;
    const int other = 3 - local;
    const NetHello& theirs = peer.heard.helloMessage;
    const NetHello& hostHello = hosting ? own : theirs;
    playerName[other] = std::string(theirs.name, theirs.nameLength);
    options = hostHello.options;

    fadeToBlack();
    choosingEsc = EscWatch{};
    if (!runPaddleShop(local, choosingPass)) return tellWhyGone();
    NetMessage shop;
    shop.kind = NetMessageKind::Shop;
    shop.paddle = chosenPaddle[local];
    send(shop);
    if (!waitOnScreen("ODOTETAAN TOISTA PELAAJAA..."_cp437, "", peerChosePaddle)) return tellWhyGone();
    chosenPaddle[other] = peer.heard.paddle;
    showAWhile(playerName[other] + " VALITSI", paddleName(peer.heard.paddle), 1500);

    fadeToBlack();
    if (hosting) {
        choosingEsc = EscWatch{};
        if (!runArenaSelection(choosingPass)) return tellWhyGone();
        NetMessage arena;
        arena.kind = NetMessageKind::Arena;
        arena.arena = chosenArena;
        send(arena);
    } else {
        drawTitleScreen();
        if (!waitOnScreen(playerName[other] + " VALITSEE AREENAA...", "", peerChoseArena)) return tellWhyGone();
        chosenArena = peer.heard.arena;
    }
    for (int p = 1; p <= 2; ++p) loadPaddleSpriteOrStopLater(p, chosenPaddle[p]);
    fadeToBlack();

    OnlineMatch match;
    match.setup.localPlayer = local;
    // One delay for both: the session takes the other side's first frames
    // as empty by its own delay. Each side said its own; the larger holds.
    match.setup.inputDelay = std::max(own.inputDelay, theirs.inputDelay);
    match.setup.seed = hostHello.seed;
    match.setup.fps = hostHello.fps;
    match.startApart = start.startApart;
    match.pinAt = start.pinAt;
    match.peer = &peer;
    const MatchOutcome outcome = runOnlineMatch(match);
    noteFigures(match);
    switch (match.end) {
        case OnlineEnd::TimeUp:
            linkClose();
            if (outcome == MatchOutcome::TimeUp) runFinalScore();
            break;
        case OnlineEnd::LeftHere: logNote("online: this side left the match"); break;
        case OnlineEnd::LeftThere:
            logNote("online: the other side left the match");
            drawTitleScreen();
            tellAndWait("TOINEN PELAAJA LÄHTI PELISTÄ."_cp437);
            break;
        case OnlineEnd::Lost:
            logError("online: the connection was lost (" + linkError() + ")");
            tellLinkLost();
            break;
        case OnlineEnd::Desync:
            saveDesyncReport(match, hosting);
            drawTitleScreen();
            tellAndWait("PELIT ERKANIVAT TOISISTAAN!"_cp437, "OTTELU KESKEYTETTIIN."_cp437,
                        "RAPORTTI ON TALLESSA."_cp437);
            break;
    }
}

// What an online game changes for its time and gives back after: the names,
// options, choices and players of this machine.
struct Kept {
    std::string name[3];
    Options options;
    Controller controller[3];
    std::string folder;
};

Kept keepOwn() {
    Kept k;
    for (int p = 1; p <= 2; ++p) {
        k.name[p] = playerName[p];
        k.controller[p] = playerController[p];
    }
    k.options = options;
    k.folder = recordFolder();
    return k;
}

void giveBack(const Kept& k) {
    for (int p = 1; p <= 2; ++p) {
        playerName[p] = k.name[p];
        playerController[p] = k.controller[p];
    }
    options = k.options;
    recordMatchesInto(k.folder);
}

// Online matches are always recorded: in the --record folder, or in the
// game's own folder of replays.
void recordOnlineMatch() {
    if (!recordFolder().empty()) return;
    const std::string folder = defaultReplayFolder();
    std::string error;
    if (!folder.empty() && prepareRecordFolder(folder, error))
        recordMatchesInto(folder);
    else
        logError("online: the match is not recorded: " + (folder.empty() ? std::string("no folder") : error));
}

LinkSettings linkSettings() {
    LinkSettings s;
    s.signalling = keptSettings().signalling;
    s.iceServers = keptSettings().iceServers;
    return s;
}

int inputDelaySetting() {
    if (start.inputDelay >= 0) return start.inputDelay;
    return keptSettings().inputDelay;
}

int portSetting(int port) { return port != 0 ? port : keptSettings().port; }

// --- The address entry ---

// The key's letter in an address or room code: A to Z, 0 to 9, the dot,
// the colon (on the ; key) and the hyphen; 0 for other keys.
char addressLetter(const KeyCode& key) {
    if (key.name.size() == 1) return key.name[0];
    if (key.name.size() == 6 && key.name.substr(0, 5) == "DIGIT") return key.name[5];
    if (key.name == "PERIOD") return '.';
    if (key.name == "SEMICOLON") return ':';
    if (key.name == "MINUS") return '-';
    return 0;
}

constexpr std::size_t addressLimit = 40;

void drawAddress(std::string_view heading, const std::string& text) {
    drawTitleScreen();
    drawBox(heading, text + "_", "ENTER: LIITY   ESC: PERUUTA"_cp437);
}

// The address typed in the name entry's way: every key down adds its
// letter, a quarter of a second between changes. False on Esc.
bool enterAddress(std::string_view heading, std::string& text) {
    drawAddress(heading, text);
    platformTouchScreen(linkUsesRooms() ? TouchScreen::CodeEntry : TouchScreen::NameEntry);
    platformWait(300);
    EscWatch esc;
    for (;;) {
        platformPoll();
        bool changed = false;
        for (const KeyCode& key : keyCodes) {
            const char c = addressLetter(key);
            if (c != 0 && keyDown(key.code) && text.size() < addressLimit) {
                text += c;
                changed = true;
            }
        }
        if (keyDown(scan::backspace) && !text.empty()) {
            text.pop_back();
            changed = true;
        }
        if (changed) {
            drawAddress(heading, text);
            platformWait(250);
        }
        if (keyDown(scan::enter) && !text.empty()) {
            while (keyDown(scan::enter)) platformPoll();
            return true;
        }
        if (esc.pressed()) return false;
    }
}

}  // namespace

void playOnline(bool hosting, int port, const std::string& where) {
    peerBegin(peer);
    leftHere = false;
    // The two games must run at one pace, which the hello carries in a byte:
    // another one (0, unpaced, or above 255) would go unnoticed.
    if (const int fps = platformConfig().fps; fps < 1 || fps > 255) {
        logError("online: online play needs --fps from 1 to 255, not " + std::to_string(fps));
        drawTitleScreen();
        tellAndWait("VERKKOPELI EI ONNISTU:"_cp437, "NOPEUDEN (--FPS) PITÄÄ OLLA 1-255."_cp437);
        fadeToBlack();
        return;
    }
    std::string error;
    port = portSetting(port);
    const bool opened = hosting ? linkHost(static_cast<uint16_t>(port), linkSettings(), error)
                                : linkJoin(where, linkSettings(), error);
    if (!opened) {
        logError("online: " + error);
        tellConnectionFailed();
        fadeToBlack();
        return;
    }
    const Kept kept = keepOwn();
    if (waitForLink(hosting, where, port)) {
        const int local = hosting ? 1 : 2;
        const uint32_t seed = platformTimeOfDayMs() * 2654435761u ^ static_cast<uint32_t>(randomBelow(menuRandom, 65536));
        const NetHello own = ownHello(hosting, local, seed, inputDelaySetting());
        playerController[1] = Controller::Person;
        playerController[2] = Controller::Person;
        recordOnlineMatch();
        if (shakeHands(own, hosting))
            playOnlineMatch(hosting, own);
        else
            tellWhyGone();
    }
    linkClose();
    giveBack(kept);
    fadeToBlack();
}

void setOnlineStartApart(bool apart) { start.startApart = apart; }

void setOnlinePinnedAt(int frame) { start.pinAt = frame; }

void startOnlineAfterGreeting(bool host, int port, const std::string& address, int inputDelay) {
    start.pending = host || !address.empty();
    start.host = host;
    start.port = port;
    start.address = address;
    start.inputDelay = inputDelay;
}

void runPendingOnline() {
    if (!start.pending) {
        // A page opened with an invitation ("#room=CODE") joins that room.
        const std::string room = linkRoomFromAddress();
        if (room.empty()) return;
        start.host = false;
        start.address = room;
    }
    start.pending = false;
    fadeToBlack();
    playOnline(start.host, start.port, start.address);
}

void runOnlineScreen() {
    enum Row : uint8_t { Host = 1, Join, Back };
    const std::string_view rows[] = {"ISÄNNÖI PELI"_cp437, "LIITY PELIIN"_cp437, "POIS"_cp437};
    menuSelection = 1;
    for (;;) {
        drawTitleScreen();
        const bool browser = linkUsesRooms();
        const std::string hostValue = browser ? "HUONE" : "PORTTI " + std::to_string(portSetting(0));
        drawText(centredX(245, textWidth(hostValue)), 72, hostValue, 8, Page::Screen);
        const std::string joinValue = browser ? "KOODI" : keptSettings().joinAddress;
        drawText(centredX(245, textWidth(joinValue)), 82, joinValue, 8, Page::Screen);
        const uint8_t item = runMenuOf(20, 70, rows, 3, 0, Back);
        if (item == Host) {
            fadeToBlack();
            playOnline(true, 0, "");
            // The match's pause menu moved the shared bar: back on this row.
            menuSelection = Host;
        } else if (item == Join) {
            std::string address = browser ? std::string() : keptSettings().joinAddress;
            if (!enterAddress(browser ? "HUONEEN KOODI:"_cp437 : "OSOITE (NIMI TAI IP:PORTTI):"_cp437, address))
                continue;
            if (!browser) keepJoinAddress(address);
            fadeToBlack();
            playOnline(false, 0, address);
            menuSelection = Join;
        } else {
            fadeToBlack();
            return;
        }
    }
}

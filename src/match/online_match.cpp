// The online match: the frames come from the rollback session, the link is
// pumped through the peer every pass, and a pause stops both sides.
#include "match/online_match.h"

#include <string>

#include "assets/font.h"
#include "common/cp437.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "display/stores.h"
#include "input/keyboard.h"
#include "match/match_core.h"
#include "match/match_input.h"
#include "net/link.h"
#include "net/protocol.h"
#include "platform/platform.h"

namespace {

// After the last frame, how long the other side is given to acknowledge it.
constexpr uint32_t finishLimitMs = 1500;
// A pause takes effect at the frame both sides have reached; when it has
// not after this long (the other side is far behind, or stuck), the menu
// opens on this side alone, so that the player can always leave.
constexpr uint32_t pauseWaitMs = 500;

struct OnlineLoop {
    NetSession session;
    Peer* peer = nullptr;
    bool pauseWasDown = false;
    uint64_t pauseAskedMs = 0;  // a fresh press of Esc or a pause key that has not yet paused; 0: none
    uint8_t rolledBack[60] = {};  // frames run again, per step, for the F2 line
    int rolledBackAt = 0;
};

OnlineLoop online;

uint64_t elapsedMs() { return platformElapsedMs(); }

void pumpPeer() { peerPump(*online.peer, elapsedMs()); }

// Leaving: the message goes on the reliable channel, and for a second also
// on the frames channel every few frames, so that it arrives before this
// side closes the link even where a third of everything is lost.
void tellLeaving() {
    peerSend(NetMessageKind::Leave);
    const uint64_t since = platformElapsedMs();
    uint64_t last = 0;
    while (platformElapsedMs() - since < 1000 && linkState() == LinkState::Open) {
        if (platformElapsedMs() - last >= 50) {
            last = platformElapsedMs();
            peerSend(NetMessageKind::Leave, LinkChannel::Frames);
        }
        linkService();
        platformPoll();
    }
}

// The pause menu's pass: the link is kept alive, and the other side's
// choice closes the menu (1: go on, 2: leave).
void onlinePausePass() {
    pumpPeer();
    peerSendFrames(*online.peer, elapsedMs(), false);
    if (online.peer->heard.resumed) closeMenuWith(1);
    if (online.peer->heard.left || online.peer->lost) closeMenuWith(2);
}

// The pause menu, with the link kept up. False when the match ends from it,
// and how.
bool stayAfterMenu(OnlineEnd& end) {
    online.peer->heard.resumed = false;
    const uint8_t choice = matchPauseMenu(onlinePausePass);
    if (online.peer->heard.left)
        end = OnlineEnd::LeftThere;
    else if (online.peer->lost)
        end = OnlineEnd::Lost;
    else if (choice == 2)
        end = OnlineEnd::LeftHere;
    else
        return true;
    return false;
}

// This side's input of the next frame: the actions of either player's keys
// (one person plays a side), and a fresh press of Esc or a pause key.
uint8_t localOnlineInput() {
    uint8_t input = static_cast<uint8_t>(liveActions(1) | liveActions(2));
    const bool pauseDown = keyDown(scan::esc) || keyDown(playerKeys[1].pause) || keyDown(playerKeys[2].pause);
    if (pauseDown && !online.pauseWasDown) {
        input |= netinput::pause;
        if (online.pauseAskedMs == 0) online.pauseAskedMs = elapsedMs();
    }
    online.pauseWasDown = pauseDown;
    return input;
}

// The frames run again per step, over the last second, for the F2 line.
void noteRolledBack(const NetStep& step) {
    online.rolledBack[online.rolledBackAt] = static_cast<uint8_t>(step.rolledBack);
    online.rolledBackAt = (online.rolledBackAt + 1) % 60;
}

// While F2 is held: the round trip and the frames run again, in the game's
// font at the top of the picture.
void drawLinkLine() {
    if (!keyDown(scanCodeNamed("F2"))) return;
    int lastSecond = 0;
    for (uint8_t n : online.rolledBack) lastSecond += n;
    std::string line = "PING " + std::to_string(linkRoundTripMs()) + " MS  KELATTU " + std::to_string(lastSecond) + " / S  (";
    line += "ENINTÄÄN "_cp437;
    line += std::to_string(online.session.stats.maxRollback) + ")";
    drawText(3, 3, line, 0, Page::Work);
    drawText(2, 2, line, 15, Page::Work);
}

MatchOutcome endOnline(OnlineMatch& result, OnlineEnd end, MatchOutcome outcome, uint64_t startMs) {
    result.end = end;
    result.stats = online.session.stats;
    result.confirmedFrames = netSessionConfirmedFrame(online.session) + 1;
    result.elapsedMs = platformElapsedMs() - startMs;
    result.bytesSent = linkBytesSent();
    result.bytesReceived = linkBytesReceived();
    matchWorld = netSessionWorld(online.session);
    peerEndMatch(*online.peer);
    netSessionEnd(online.session);
    if (end == OnlineEnd::LeftHere) tellLeaving();
    return matchEnd(outcome);
}

}  // namespace

MatchOutcome runOnlineMatch(OnlineMatch& result) {
    matchBeginLive();
    matchWorld = programStartWorld();
    matchWorld.setup = setupFromChoices();
    matchLoadBackdrops();
    const uint32_t seed = netFirstKickOffSeed(result.setup);
    // Both machines show the same flicker, and so record the same file.
    matchScreen = MatchScreen{};
    const FrameReport start = startMatch(matchWorld, seed);
    if (result.startApart) matchWorld.setup.reserved[0] = 1;
    matchBegin(start, result.setup.fps, seed);
    online = OnlineLoop{};
    online.peer = result.peer;
    netSessionBegin(online.session, result.setup, matchWorld);
    peerStartMatch(*online.peer, online.session);
    online.pauseWasDown = true;  // the key that started the match does not pause it
    const uint64_t startMs = platformElapsedMs();
    Peer& peer = *online.peer;
    bool over = false;
    uint64_t overSinceMs = 0;

    for (;;) {
        pumpPeer();
        if (peer.heard.left) return endOnline(result, OnlineEnd::LeftThere, MatchOutcome::Quit, startMs);
        if (peer.lost && !over) return endOnline(result, OnlineEnd::Lost, MatchOutcome::Quit, startMs);
        const bool pinned = result.pinAt >= 0 && netSessionFrame(online.session) >= result.pinAt;
        const NetStep step = pinned ? NetStep{}
                                    : netSessionAdvance(online.session, over ? 0 : localOnlineInput(),
                                                        static_cast<uint32_t>(elapsedMs()));
        for (int k = 0; k < step.runCount; ++k) matchShowFrame(step.runs[k].report, step.runs[k].frame + 1);
        for (int k = 0; k < step.confirmedCount; ++k) {
            const NetFrame& f = step.confirmed[k];
            matchKeepFrame(f.input, f.report, f.frame + 1);
            if (platformLoggingEvents())
                platformLogEvent("confirmed " + std::to_string(f.frame) + " " + std::to_string(f.checksum));
            if (f.report.result == FrameResult::TimeUp && !over) {
                over = true;
                overSinceMs = elapsedMs();
            }
        }
        if (step.desync) {
            result.desyncFrame = step.desyncFrame;
            result.localChecksum = step.localChecksum;
            result.remoteChecksum = step.remoteChecksum;
            return endOnline(result, OnlineEnd::Desync, MatchOutcome::Quit, startMs);
        }
        peerSendFrames(peer, elapsedMs(), true);
        // The last frame is confirmed here; the other side is given a moment
        // to confirm it too before the link goes.
        if (over && (netSessionPeerHasAll(online.session) || peer.lost || elapsedMs() - overSinceMs > finishLimitMs))
            return endOnline(result, OnlineEnd::TimeUp, MatchOutcome::TimeUp, startMs);

        drawMatchFrame(netSessionWorld(online.session), matchScreen);
        noteRolledBack(step);
        drawLinkLine();
        matchPresent();

        OnlineEnd end = OnlineEnd::LeftHere;
        if (!step.paused && online.pauseAskedMs != 0 && elapsedMs() - online.pauseAskedMs > pauseWaitMs) {
            // The pause has not come: this side's menu alone. Going on
            // goes back to the wait (the pause still comes when the other
            // side reaches it); leaving is told as from a pause.
            online.pauseAskedMs = 0;
            if (!stayAfterMenu(end)) return endOnline(result, end, MatchOutcome::Quit, startMs);
            online.pauseWasDown = true;
            continue;
        }
        if (step.paused) {
            online.pauseAskedMs = 0;
            if (!stayAfterMenu(end)) return endOnline(result, end, MatchOutcome::Quit, startMs);
            if (!peer.heard.resumed) peerResume(peer);
            netSessionResume(online.session);
            online.pauseWasDown = true;
        }
    }
}

// One match on the screen: the pitch of the chosen arena, then frame after
// frame of inputs, rules, picture and pause key until time runs out or a
// player leaves.
#include "match/match_loop.h"

#include <cerrno>
#include <cstring>

#include "ai/computer.h"
#include "assets/font.h"
#include "audio/match_sounds.h"
#include "audio/mixer.h"
#include "common/cp437.h"
#include "common/extras.h"
#include "common/log.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "assets/loading.h"
#include "match/match_input.h"
#include "rules/tables.h"
#include "net/protocol.h"
#include "platform/net_link.h"
#include "platform/platform.h"

MatchWorld matchWorld = programStartWorld();
MatchScreen matchScreen;

namespace {

struct MatchLoop {
    InputSource source[3] = {InputSource::Keys, InputSource::Keys, InputSource::Keys};
    ComputerPlayer computer[3];
    // Recording
    std::string folder;
    Recorder recorder;
    std::string lastWritten;
    QuitHandler outerQuit = nullptr;  // the program's quit handler, during a recorded match
    // Playing back
    const Replay* replay = nullptr;
    Playback playback;
    bool leftByViewer = false;
    bool asRecorded = false;
    // Sound: the frames heard, counted from the kick-off of the match.
    MatchSounds sounds;
    int64_t frame = 0;
    bool muteKeyWasDown = false;
};

const std::string_view pauseItems[] = {"TAKAISIN PELIIN"_cp437, "POIS PELISTÄ"_cp437};

// M mutes and unmutes the sound during a match.
constexpr uint8_t muteKey = scanCodeNamed("M");

MatchLoop loop;

bool playing() { return loop.replay != nullptr; }

MatchSetup setupFromChoices() {
    MatchSetup setup;
    setup.arena = chosenArena;
    setup.paddle[1] = chosenPaddle[1];
    setup.paddle[2] = chosenPaddle[2];
    setup.options = options;
    setSetupName(setup, 1, shownName(1));
    setSetupName(setup, 2, shownName(2));
    return setup;
}

// The next frame's input from each player's source; false when a replay
// has run out of frames.
bool nextInput(FrameInput& input) {
    FrameInput recorded;
    if (playing() && !playbackInput(loop.playback, recorded)) return false;
    if (playing()) {
        input = recorded;
    } else {
        input = FrameInput{};
        input.second = liveSecond();
        input.kickOffSeed = liveKickOffSeed();
    }
    for (int p = 1; p <= 2; ++p) {
        switch (loop.source[p]) {
            case InputSource::Keys: input.actions[p] = liveActions(p); break;
            case InputSource::Replay: input.actions[p] = recorded.actions[p]; break;
            case InputSource::Computer: input.actions[p] = computerActions(loop.computer[p], matchWorld); break;
        }
    }
    return true;
}

// The headless event log's line for each event of the frame.
void logEvents(const FrameReport& report, int64_t frame) {
    if (!platformLoggingEvents()) return;
    static constexpr const char* names[] = {"goal", "wall", "paddle", "catch", "shot", "kickoff", "second", "timeup"};
    for (int i = 0; i < report.eventCount; ++i) {
        const MatchEvent& e = report.events[i];
        platformLogEvent(std::to_string(frame) + " " + names[static_cast<int>(e.kind)] + " " +
                         std::to_string(e.player) + " " + std::to_string(e.value));
    }
}

void hear(const FrameReport& report) {
    logEvents(report, loop.frame);
    matchSoundsFollow(loop.sounds, loop.frame, report);
}

void follow(const FrameInput& input, const FrameReport& report) {
    recorderFrame(loop.recorder, input, report);
    if (playing()) playbackFollow(loop.playback, report);
    matchScreenFollow(matchScreen, report);
    ++loop.frame;
    hear(report);
}

void followMuteKey() {
    const bool down = keyDown(muteKey);
    if (down && !loop.muteKeyWasDown) soundMuted = !soundMuted;
    loop.muteKeyWasDown = down;
}

// The replay file of the match is finished; a write that failed is told on
// the console and, after a match on the screen, in a message box.
void finishRecording(MatchOutcome outcome, bool onScreen) {
    if (!loop.recorder.active) return;
    platformSetQuitHandler(loop.outerQuit);
    std::string error;
    const std::string path = recorderEnd(loop.recorder, outcome, matchWorld.state, error);
    if (!path.empty()) {
        loop.lastWritten = path;
        return;
    }
    const bool kept = loop.recorder.file.frames > 0;
    logError("cannot save the replay: " + error + (kept ? " (the match up to then stays readable)" : ""));
    if (!onScreen) return;
    const int failure = loop.recorder.file.failure;
    // The first line is the widest: the box takes its width.
    showMessageBox("UUSINNAN TALLENNUS KESKEYTYI:"_cp437,
                   failure == ENOSPC || failure == EFBIG || failure == EDQUOT ? "LEVY ON TÄYNNÄ."_cp437
                                                                               : "KIRJOITUS EPÄONNISTUI."_cp437,
                   kept ? "OTTELUN ALKU ON TALLESSA."_cp437 : "");
}

// Closing the game during a recorded match (the window, SIGTERM, SIGINT, the
// end of a headless script) finishes its replay, then quits as before.
void closeDuringMatch() {
    finishRecording(MatchOutcome::Closed, false);
    if (loop.outerQuit) loop.outerQuit();
}

MatchOutcome endMatch(MatchOutcome outcome) {
    platformSetMatchRunning(false);
    finishRecording(outcome, true);
    if (playing()) {
        loop.asRecorded = !loop.leftByViewer && playbackAsRecorded(loop.playback, outcome, matchWorld.state);
        loop.replay = nullptr;
    }
    fadeToBlack();
    return outcome;
}

// Each side's source: the replay being played back, or the computer or the
// keys as chosen.
void chooseSources(uint32_t seed) {
    for (int p = 1; p <= 2; ++p) {
        if (playing()) {
            loop.source[p] = InputSource::Replay;
        } else if (playerController[p] != Controller::Person) {
            loop.source[p] = InputSource::Computer;
            computerBegin(loop.computer[p], p, static_cast<ComputerLevel>(playerController[p]), seed + static_cast<uint32_t>(p));
        } else {
            loop.source[p] = InputSource::Keys;
        }
    }
}

// A person against the computer: the arrow to the person's paddle, and
// "SINÄ" by it for the first seconds, so that the person finds it at the
// first kick-off, when the picture shows the ball and not the paddles.
void markThePerson() {
    constexpr uint16_t youSeconds = 3;
    matchScreen.arrow[1] = matchScreen.arrow[2] = false;
    matchScreen.youPlayer = 0;
    matchScreen.youFrames = 0;
    if (playing() || !extras.arrowsAgainstComputer) return;
    for (int p = 1; p <= 2; ++p)
        if (loop.source[p] == InputSource::Keys && loop.source[3 - p] == InputSource::Computer) {
            matchScreen.arrow[p] = true;
            matchScreen.youPlayer = static_cast<uint8_t>(p);
            const int fps = platformConfig().fps > 0 ? platformConfig().fps : 60;
            matchScreen.youFrames = static_cast<uint16_t>(youSeconds * fps);
        }
}

}  // namespace

MatchOutcome runMatch() {
    matchWorld.setup = setupFromChoices();
    loadPictureOrStop(arenaTopBackdrop(chosenArena), Page::BackdropTop);
    loadPictureOrStop(arenaBottomBackdrop(chosenArena), Page::BackdropBottom);
    uint32_t seed = liveKickOffSeed();
    if (playing()) {
        playbackBegin(loop.playback, *loop.replay);
        seed = playbackSeed(loop.playback);
    }
    chooseSources(seed);
    markThePerson();
    const FrameReport start = startMatch(matchWorld, seed);
    if (playing()) playbackFollow(loop.playback, start);
    matchScreenFollow(matchScreen, start);
    matchSoundsBegin(loop.sounds);
    loop.frame = 0;
    hear(start);
    if (!loop.folder.empty()) {
        recorderBegin(loop.recorder, matchWorld, matchScreen.flickerPosition, platformConfig().fps, seed, loop.folder);
        loop.outerQuit = platformQuitHandler();
        platformSetQuitHandler(closeDuringMatch);
    }
    platformSetMatchRunning(true);

    for (;;) {
        FrameInput input;
        // A replay ends with its last recorded frame.
        if (!nextInput(input)) return endMatch(MatchOutcome::Quit);
        const FrameReport report = matchFrame(matchWorld, input);
        follow(input, report);
        if (report.result == FrameResult::TimeUp) return endMatch(MatchOutcome::TimeUp);
        // The kick-off positions are not shown: the next frame moves on from them.
        if (report.result == FrameResult::Restart) continue;
        drawMatchFrame(matchWorld, matchScreen);
        copyPage(Page::Work, Page::Screen);
        platformPaceFrame();
        followMuteKey();

        if (keyDown(playerKeys[1].pause) || keyDown(playerKeys[2].pause) || (playing() && keyDown(scan::esc))) {
            if (playing()) {
                // Watching a replay, Esc leaves it.
                loop.leftByViewer = true;
                return endMatch(MatchOutcome::Quit);
            }
            platformSetMatchRunning(false);
            recorderFlush(loop.recorder);
            const uint8_t choice = runMenuOf(100, 80, pauseItems, 2, 1, 1);
            if (choice == 2) return endMatch(MatchOutcome::Quit);
            platformSetMatchRunning(true);
        }
    }
}

namespace {

// --- Online ---

constexpr uint32_t silenceLimitMs = 5000;
// After the last frame, how long the other side is given to acknowledge it.
constexpr uint32_t finishLimitMs = 1500;

struct OnlineLoop {
    NetSession session;
    OnlineSaid* said = nullptr;  // repeated until the other side's first frame packet
    bool remoteLeft = false;
    bool remoteResumed = false;
    // This side went on from the pause at this frame: the resume is repeated
    // on the frames channel until the other side's inputs past it confirm a
    // frame (it went on too); -1 while none is owed.
    int64_t resumedAt = -1;
    uint64_t lastResumeMs = 0;
    bool lost = false;
    uint32_t lastPacketMs = 0;
    bool pauseWasDown = false;
    uint8_t rolledBack[60] = {};  // frames run again, per step, for the F2 line
    int rolledBackAt = 0;
    uint8_t buffer[linkMaxDatagram];
};

OnlineLoop online;

uint32_t nowMs() { return static_cast<uint32_t>(platformElapsedMs()); }

// Sends the session's packet, at most once a millisecond tick (the menus
// and waits poll more often than frames are shown).
void sendFramePacket(bool force) {
    const uint32_t now = nowMs();
    if (!force && now - online.lastPacketMs < 15) return;
    online.lastPacketMs = now;
    const std::size_t n = netSessionPacket(online.session, online.buffer, sizeof online.buffer, now);
    if (n > 0) linkSend(LinkChannel::Frames, online.buffer, n);
}

void repeatResume();

// Takes in what the link brought: frame packets for the session, and the
// messages of a match (the other side's resume and leave).
void pumpLink() {
    linkService();
    if (online.said && online.session.stats.packetsReceived == 0) onlineSaidRepeat(*online.said);
    repeatResume();
    LinkChannel channel;
    int n;
    while ((n = linkReceive(channel, online.buffer, sizeof online.buffer)) >= 0) {
        NetMessage message;
        if (channel == LinkChannel::Frames && !decodeNetMessage(online.buffer, static_cast<std::size_t>(n), message)) {
            netSessionReceive(online.session, online.buffer, static_cast<std::size_t>(n), nowMs());
            continue;
        }
        if (!decodeNetMessage(online.buffer, static_cast<std::size_t>(n), message)) continue;
        if (message.kind == NetMessageKind::Leave) online.remoteLeft = true;
        if (message.kind == NetMessageKind::Resume) online.remoteResumed = true;
    }
    if (linkState() != LinkState::Open || netSessionSilentMs(online.session, nowMs()) > silenceLimitMs)
        online.lost = true;
}

void sendMessage(NetMessageKind kind, LinkChannel channel = LinkChannel::Messages) {
    NetMessage message;
    message.kind = kind;
    uint8_t bytes[64];
    const std::size_t n = encodeNetMessage(message, bytes, sizeof bytes);
    if (n > 0) linkSend(channel, bytes, n);
}

void repeatResume() {
    if (online.resumedAt < 0) return;
    if (netSessionConfirmedFrame(online.session) > online.resumedAt) {
        online.resumedAt = -1;
        return;
    }
    if (platformElapsedMs() - online.lastResumeMs < 50) return;
    online.lastResumeMs = platformElapsedMs();
    sendMessage(NetMessageKind::Resume, LinkChannel::Frames);
}

// Leaving: the message goes on the reliable channel, and for a second also
// on the frames channel every few frames, so that it arrives before this
// side closes the link even where a third of everything is lost.
void tellLeaving() {
    sendMessage(NetMessageKind::Leave);
    const uint64_t since = platformElapsedMs();
    uint64_t last = 0;
    while (platformElapsedMs() - since < 1000 && linkState() == LinkState::Open) {
        if (platformElapsedMs() - last >= 50) {
            last = platformElapsedMs();
            sendMessage(NetMessageKind::Leave, LinkChannel::Frames);
        }
        linkService();
        platformPoll();
    }
}

// The pause menu's pass: the link is kept alive, and the other side's
// choice closes the menu (1: go on, 2: leave).
void onlinePausePass() {
    pumpLink();
    sendFramePacket(false);
    if (online.remoteResumed) closeMenuWith(1);
    if (online.remoteLeft || online.lost) closeMenuWith(2);
}

// This side's input of the next frame: the actions of either player's keys
// (one person plays a side), and a fresh press of Esc or a pause key.
uint8_t localOnlineInput() {
    uint8_t input = static_cast<uint8_t>(liveActions(1) | liveActions(2));
    const bool pauseDown = keyDown(scan::esc) || keyDown(playerKeys[1].pause) || keyDown(playerKeys[2].pause);
    if (pauseDown && !online.pauseWasDown) input |= netinput::pause;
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

void logConfirmed(const NetFrame& f) {
    logEvents(f.report, f.frame + 1);
    if (platformLoggingEvents())
        platformLogEvent("confirmed " + std::to_string(f.frame) + " " + std::to_string(f.checksum));
}

MatchOutcome endOnline(OnlineMatch& result, OnlineEnd end, MatchOutcome outcome, uint64_t startMs) {
    result.end = end;
    result.stats = online.session.stats;
    result.confirmedFrames = netSessionConfirmedFrame(online.session) + 1;
    result.elapsedMs = platformElapsedMs() - startMs;
    result.bytesSent = linkBytesSent();
    result.bytesReceived = linkBytesReceived();
    matchWorld = netSessionWorld(online.session);
    netSessionEnd(online.session);
    if (end == OnlineEnd::LeftHere) tellLeaving();
    return endMatch(outcome);
}

}  // namespace

void onlineSaidKeep(OnlineSaid& said, const uint8_t* bytes, std::size_t size) {
    if (said.count >= 4 || size > sizeof said.bytes[0]) return;
    std::memcpy(said.bytes[said.count], bytes, size);
    said.size[said.count++] = size;
}

void onlineSaidRepeat(OnlineSaid& said) {
    const uint64_t now = platformElapsedMs();
    if (now - said.lastRepeatMs < 100) return;
    said.lastRepeatMs = now;
    for (int k = 0; k < said.count; ++k) linkSend(LinkChannel::Frames, said.bytes[k], said.size[k]);
}

MatchOutcome runOnlineMatch(OnlineMatch& result) {
    loop.replay = nullptr;
    matchWorld = programStartWorld();
    matchWorld.setup = setupFromChoices();
    loadPictureOrStop(arenaTopBackdrop(chosenArena), Page::BackdropTop);
    loadPictureOrStop(arenaBottomBackdrop(chosenArena), Page::BackdropBottom);
    const uint32_t seed = netFirstKickOffSeed(result.setup);
    // Both machines show the same flicker, and so record the same file.
    matchScreen = MatchScreen{};
    const FrameReport start = startMatch(matchWorld, seed);
    if (result.startApart) matchWorld.setup.reserved[0] = 1;
    matchScreenFollow(matchScreen, start);
    matchSoundsBegin(loop.sounds);
    loop.frame = 0;
    hear(start);
    if (!loop.folder.empty()) {
        recorderBegin(loop.recorder, matchWorld, matchScreen.flickerPosition, result.setup.fps, seed, loop.folder);
        loop.outerQuit = platformQuitHandler();
        platformSetQuitHandler(closeDuringMatch);
    }
    online = OnlineLoop{};
    online.said = &result.said;
    netSessionBegin(online.session, result.setup, matchWorld);
    online.pauseWasDown = true;  // the key that started the match does not pause it
    const uint64_t startMs = platformElapsedMs();
    platformSetMatchRunning(true);
    bool over = false;
    uint32_t overSinceMs = 0;

    for (;;) {
        pumpLink();
        if (online.remoteLeft) return endOnline(result, OnlineEnd::LeftThere, MatchOutcome::Quit, startMs);
        if (online.lost && !over) return endOnline(result, OnlineEnd::Lost, MatchOutcome::Quit, startMs);
        const NetStep step = netSessionAdvance(online.session, over ? 0 : localOnlineInput(), nowMs());
        for (int k = 0; k < step.runCount; ++k) {
            matchScreenFollow(matchScreen, step.runs[k].report);
            matchSoundsFollow(loop.sounds, step.runs[k].frame + 1, step.runs[k].report);
        }
        for (int k = 0; k < step.confirmedCount; ++k) {
            const NetFrame& f = step.confirmed[k];
            recorderFrame(loop.recorder, f.input, f.report);
            logConfirmed(f);
            if (f.report.result == FrameResult::TimeUp && !over) {
                over = true;
                overSinceMs = nowMs();
            }
        }
        if (step.desync) {
            result.desyncFrame = step.desyncFrame;
            result.localChecksum = step.localChecksum;
            result.remoteChecksum = step.remoteChecksum;
            return endOnline(result, OnlineEnd::Desync, MatchOutcome::Quit, startMs);
        }
        sendFramePacket(true);
        // The last frame is confirmed here; the other side is given a moment
        // to confirm it too before the link goes.
        if (over && (netSessionPeerHasAll(online.session) || online.lost || nowMs() - overSinceMs > finishLimitMs))
            return endOnline(result, OnlineEnd::TimeUp, MatchOutcome::TimeUp, startMs);

        drawMatchFrame(netSessionWorld(online.session), matchScreen);
        noteRolledBack(step);
        drawLinkLine();
        copyPage(Page::Work, Page::Screen);
        platformPaceFrame();
        followMuteKey();

        if (step.paused) {
            platformSetMatchRunning(false);
            recorderFlush(loop.recorder);
            online.remoteResumed = false;
            const uint8_t choice = runMenuOf(100, 80, pauseItems, 2, 1, 1, 0, onlinePausePass);
            if (online.remoteLeft) return endOnline(result, OnlineEnd::LeftThere, MatchOutcome::Quit, startMs);
            if (online.lost) return endOnline(result, OnlineEnd::Lost, MatchOutcome::Quit, startMs);
            if (choice == 2) return endOnline(result, OnlineEnd::LeftHere, MatchOutcome::Quit, startMs);
            if (!online.remoteResumed) {
                sendMessage(NetMessageKind::Resume);
                online.resumedAt = netSessionConfirmedFrame(online.session);
            }
            netSessionResume(online.session);
            online.pauseWasDown = true;
            platformSetMatchRunning(true);
        }
    }
}

void recordMatchesInto(const std::string& folder) { loop.folder = folder; }

const std::string& recordFolder() { return loop.folder; }

const std::string& lastRecordedReplayPath() { return loop.lastWritten; }

void playBackReplay(const Replay& replay) {
    loop.replay = &replay;
    loop.leftByViewer = false;
    loop.asRecorded = false;
    options = replay.options;
    playerName[1] = replay.name[1];
    playerName[2] = replay.name[2];
    chosenArena = replay.arena;
    for (int p = 1; p <= 2; ++p) {
        chosenPaddle[p] = replay.paddle[p];
        loadPaddleSpriteOrStopLater(p, replay.paddle[p]);
    }
    replayCarryOver(replay, matchWorld.state);
    matchScreen.flickerPosition = replay.flickerPosition;
}

bool playbackLeftByViewer() { return loop.leftByViewer; }

bool playbackEndedAsRecorded() { return loop.asRecorded; }

void resetMatchLoop() {
    loop = MatchLoop{};
    matchWorld = programStartWorld();
    matchScreen = MatchScreen{};
}

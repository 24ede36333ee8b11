// One match on the screen: the pitch of the chosen arena, then frame after
// frame of rules, picture and pause key until time runs out or a player leaves.
#include "match/match_loop.h"

#include "assets/pcx.h"
#include "common/cp437.h"
#include "dialogs/dialogs.h"
#include "display/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "match/match_input.h"
#include "match/match_screen.h"
#include "match/match_state.h"
#include "match/tables.h"
#include "platform/platform.h"

namespace {

MatchOutcome endMatch(MatchOutcome outcome) {
    platformSetMatchRunning(false);
    matchInputEnd(outcome);
    fadeToBlack();
    return outcome;
}

}  // namespace

MatchOutcome runMatch() {
    matchInputBegin();
    resetMatch();
    loadPicture(arenaTopBackdrop(chosenArena), Page::BackdropTop);
    loadPicture(arenaBottomBackdrop(chosenArena), Page::BackdropBottom);
    kickOff();
    platformSetMatchRunning(true);

    for (;;) {
        // A replay ends with its last recorded frame.
        if (matchInputExhausted()) return endMatch(MatchOutcome::Quit);
        const FrameResult result = matchFrame();
        if (result == FrameResult::TimeUp) return endMatch(MatchOutcome::TimeUp);
        if (result == FrameResult::Restart) {
            // The kick-off positions are not shown: the next frame moves on from them.
            kickOff();
            continue;
        }
        drawMatchFrame();
        copyPage(Page::Work, Page::Screen);
        platformPaceFrame();

        if (keyDown(scan::esc)) {
            if (playingBack()) {
                // Watching a replay, Esc leaves it.
                matchInputLeftByViewer();
                return endMatch(MatchOutcome::Quit);
            }
            platformSetMatchRunning(false);
            const uint8_t choice =
                runMenu(100, 80, "TAKAISIN PELIIN"_cp437, "POIS PELISTÄ"_cp437, "", "", "", 1);
            if (choice == 2) return endMatch(MatchOutcome::Quit);
            platformSetMatchRunning(true);
            matchInputResumed();
        }
    }
}

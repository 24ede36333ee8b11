// One match on the screen: the pitch of the chosen arena, then frame after
// frame of rules, picture and pause key until time runs out or a player leaves.
#include "match/match_loop.h"

#include "assets/pcx.h"
#include "common/cp437.h"
#include "dialogs/dialogs.h"
#include "display/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "match/match_screen.h"
#include "match/match_state.h"
#include "match/tables.h"
#include "platform/platform.h"

MatchOutcome runMatch() {
    resetMatch();
    loadPicture(arenaTopBackdrop(chosenArena), Page::BackdropTop);
    loadPicture(arenaBottomBackdrop(chosenArena), Page::BackdropBottom);
    kickOff();

    for (;;) {
        const FrameResult result = matchFrame();
        if (result == FrameResult::TimeUp) {
            fadeToBlack();
            return MatchOutcome::TimeUp;
        }
        if (result == FrameResult::Restart) {
            // The kick-off positions are not shown: the next frame moves on from them.
            kickOff();
            continue;
        }
        drawMatchFrame();
        copyPage(Page::Work, Page::Screen);
        platformPaceFrame();

        if (keyDown(scan::esc)) {
            const uint8_t choice =
                runMenu(100, 80, "TAKAISIN PELIIN"_cp437, "POIS PELISTÄ"_cp437, "", "", "", 1);
            if (choice == 2) {
                fadeToBlack();
                return MatchOutcome::Quit;
            }
        }
    }
}

// The program's main line: start-up, the greeting, the main menu and the
// exit sequence.
#include <string>
#include <vector>

#include "assets/font.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/language.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/kept_settings.h"
#include "assets/loading.h"
#include "frontend/online.h"
#include "frontend/screens.h"
#include "match/match_loop.h"
#include "match/match_screen.h"
#include "platform/platform.h"

namespace {

enum MainMenuItem : uint8_t { PlayItem = 1, OptionsItem = 2, RulesItem = 3, CreditsItem = 4, QuitItem = 5 };

// The logo until a fresh key press, then the two greeting boxes.
void showLogoAndGreeting() {
    loadPictureOrStop("logo.pcx", Page::Screen);
    waitForFreshKeyPress();
    clearScreen();
    // Not shown: the load only sets the palette the boxes are drawn in.
    loadPictureOrStop("kauppa.pcx", Page::BackdropTop);
    showMessageBox("TOIVOTTAVASTI SINULLA ON KONE ISOLLA"_cp437, "K:LLA PYÖRITTÄMÄÄN TÄTÄ..."_cp437, "");
    platformWait(300);
    showMessageBox("NIIN.. JA PELIKAVERI SIINÄ KONEEN"_cp437, "VIERELLÄ SILLÄ TÄMÄ ON AITO"_cp437,
                   "KAKSINPELI!"_cp437);
    platformWait(500);
}

// The lines of the settings file that were skipped, as the box lists
// them: "6, 9-11 JA 18", as many as fit in width.
std::string skippedLines(const std::vector<SettingsProblem>& problems, int width, int& count) {
    std::vector<std::string> items;
    for (const SettingsProblem& p : problems) {
        std::string item = std::to_string(p.line);
        if (p.lastLine > p.line) item += "-" + std::to_string(p.lastLine);
        if (items.empty() || items.back() != item) items.push_back(item);
    }
    count = static_cast<int>(items.size());
    for (std::size_t shown = items.size(); shown > 0; --shown) {
        std::string list;
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) list += i + 1 == shown && shown == items.size() ? " JA " : ", ";
            list += items[i];
        }
        if (shown < items.size()) list += " YM.";
        const std::string line = (count == 1 ? "RIVI " : "RIVIT ") + list + " OHITETTIIN.";
        if (messageBoxLineWidth(line) <= width || shown == 1) return line;
    }
    return "";
}

// What the settings file could not give, told once after the greeting in
// the game's own box (the console has the reasons): a player who started the
// game from the desktop sees no console.
void tellSettingsProblems() {
    const std::vector<SettingsProblem>& problems = keptSettingsProblems();
    if (problems.empty()) return;
    // The key that closed the greeting must not close this box unread.
    while (keyDown(scan::esc) || keyDown(scan::space) || keyDown(scan::enter)) platformPoll();
    clearScreen();
    if (problems.front().line == 0) {
        // The first line is the widest: the box takes its width.
        showMessageBox("ASETUSTIEDOSTOA EI VOITU LUKEA,"_cp437, "JOTEN PELI KÄYTTÄÄ OLETUKSIA."_cp437, "");
    } else {
        const std::string_view first = "ASETUSTIEDOSTOA EI VOITU LUKEA KOKONAAN:"_cp437;
        int count = 0;
        const std::string lines = skippedLines(problems, messageBoxLineWidth(first), count);
        showMessageBox(first, lines, count == 1 ? "SILLE KÄYTETÄÄN OLETUSTA."_cp437 : "NIILLE KÄYTETÄÄN OLETUKSIA."_cp437);
    }
    platformWait(300);
}

void drawTitle() {
    drawText(120, 2, "BRUMMELIKASTO"_cp437, 0, Page::Screen);
    drawText(120, 1, "BRUMMELIKASTO"_cp437, 47, Page::Screen);
    // The way to the extras screen and what is there, at the foot of the
    // menu screen in white over its shadow.
    drawShadowedText(3, 190, extrasHint, extrasHintColour, Page::Screen);
}

// Fade, both shops, fade, arena, fade, the match; the final score after a
// match that ran out of time. Esc in the shop goes back to the main menu,
// in the arena selection back to the shop.
void playSequence() {
    for (;;) {
        fadeToBlack();
        if (!runPaddleShop()) {
            fadeToBlack();
            return;
        }
        fadeToBlack();
        if (runArenaSelection()) break;
    }
    fadeToBlack();
    if (runMatch() == MatchOutcome::TimeUp) runFinalScore();
}

// A full-screen picture until a confirm key, then the fade.
void showPictureUntilConfirmed(std::string_view name) {
    loadPictureOrStop(name, Page::Screen);
    waitForConfirmKey();
    fadeToBlack();
}

[[noreturn]] void exitSequence() {
    fadeToBlack();
    setTextMode();
    removeKeyboard();
    platformExit(0);
}

}  // namespace

// The keyboard handler, defaults, the ball's flicker pattern, and the files
// loaded while the loading line stands on the text console.
void startUp() {
    installKeyboard();
    resetSharedState();
    applyKeptSettings();
    // Drawn before the generator is first reseeded: the same in every run.
    makeFlickerPattern();
    platformConsoleClear();
    platformConsoleWrite("");
    platformConsoleWrite("Odotteles hetki kun ladataan krafiikkaa..."_cp437);
    FileLoad load = loadFont();
    const FileLoad assets = loadStartupAssets();
    if (load.failedFile.empty()) load = assets;
    setGraphicsMode();
    // A file that failed stops the program before anything is drawn; the
    // font is named before the sprites.
    if (!load.failedFile.empty()) stopOnMissingFile(load.failedFile);
}

void runGame() {
    startUp();
    showLogoAndGreeting();
    tellSettingsProblems();
    runPendingOnline();
    for (;;) {
        loadPictureOrStop("kauppa.pcx", Page::Screen);
        drawTitle();
        uint8_t item = runMenu(100, 70, "ALOITA PELI"_cp437, "ASETUKSET"_cp437, "SÄÄNNÖT"_cp437, "TEKIJÄT"_cp437,
                               "POIS"_cp437, 1, QuitItem, scan::f1);
        switch (item) {
            case 0:
                fadeToBlack();
                runExtrasScreen();
                break;
            case PlayItem:
                playSequence();
                break;
            case OptionsItem:
                runOptionsMenu();
                break;
            case RulesItem:
                showPictureUntilConfirmed(language == Language::English ? "ohjeet-en.pcx" : "ohjeet.pcx");
                break;
            case CreditsItem:
                showPictureUntilConfirmed(language == Language::English ? "credits-en.pcx" : "credits.pcx");
                break;
            case QuitItem:
                // Shown over the main menu; never quitting goes back without a fade.
                if (runMenu(110, 80, "EI IKINÄ POIS!"_cp437, "POIS HETI!"_cp437, "", "", "", 1, 1) == 2)
                    exitSequence();
                break;
            default:
                break;
        }
    }
}

void quitAtOnce() {
    setTextMode();
    removeKeyboard();
    platformExit(0);
}

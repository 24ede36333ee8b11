// The extras screen, "LISÄÄ": what the game offers beyond its own menus:
// who plays each side (a person, or the computer at a level), each player's
// keys, the arrows to paddles outside the picture, the sound's volume
// ("POIS", off, or 1/4 to 4/4), the language of the texts ("KIELI"), and online play ("VERKKOPELI"). Drawn like the options menus, on the shop
// picture in the game's panels.
#include <iterator>
#include <string>
#include <string_view>

#include "assets/font.h"
#include "audio/mixer.h"
#include "common/cp437.h"
#include "common/extras.h"
#include "common/language.h"
#include "common/shared_state.h"
#include "dialogs/dialogs.h"
#include "display/palette.h"
#include "display/stores.h"
#include "frontend/kept_settings.h"
#include "assets/loading.h"
#include "frontend/online.h"
#include "frontend/screens.h"
#include "platform/platform.h"

namespace {

constexpr int16_t menuX = 20, menuY = 70;
constexpr int16_t valueColumn = 245;

// The value of an item, centred on the value column at the item's row: a
// person in 8, the computer in 47.
void drawValue(std::string_view text, bool lit, int item) {
    const int16_t y = static_cast<int16_t>(menuY + 2 + 10 * (item - 1));
    drawText(centredX(valueColumn, textWidth(text)), y, text, lit ? 47 : 8, Page::Screen);
}

Controller nextController(Controller c) {
    switch (c) {
        case Controller::Person: return Controller::Easy;
        case Controller::Easy: return Controller::Normal;
        case Controller::Normal: return Controller::Hard;
        case Controller::Hard: return Controller::Suitable;
        case Controller::Suitable: return Controller::Person;
    }
    return Controller::Person;
}

// The volume's text: off, or the step of the most.
std::string volumeText(uint8_t volume) {
    if (volume == 0) return "POIS";
    return std::to_string(volume) + "/" + std::to_string(soundMaxVolume);
}

}  // namespace

std::string controllerText(Controller c) {
    switch (c) {
        case Controller::Person: return "IHMINEN";
        case Controller::Easy: return "KONE: HELPPO";
        case Controller::Normal: return "KONE: NORMAALI";
        case Controller::Hard: return "KONE: VAIKEA";
        case Controller::Suitable: return "KONE: SOPIVA";
    }
    return "";
}

void runExtrasScreen() {
    enum Row : uint8_t { Player1 = 1, Player2, Keys1, Keys2, Arrows, Sound, Texts, Online, Back };
    const std::string_view rows[] = {"PELAAJA 1"_cp437, "PELAAJA 2"_cp437, "NÄPPÄIMET 1"_cp437,
                                     "NÄPPÄIMET 2"_cp437, "NUOLET"_cp437,    "ÄÄNET"_cp437,
                                     "KIELI"_cp437,      "VERKKOPELI"_cp437, "POIS"_cp437};
    constexpr int rowCount = static_cast<int>(std::size(rows));
    // The screens reached from here share the bar's row with every menu:
    // back from them the bar stands where it was.
    uint8_t row = 1;
    for (;;) {
        menuSelection = row;
        loadPictureOrStop("kauppa.pcx", Page::Screen);
        drawShadowedText(centredX(159, textWidth("LISÄÄ"_cp437)), 40, "LISÄÄ"_cp437, 47, Page::Screen);
        for (int p = 1; p <= 2; ++p)
            drawValue(controllerText(playerController[p]), playerController[p] != Controller::Person, p);
        drawValue(extras.arrows ? "KYLLÄ"_cp437 : "EI", extras.arrows, Arrows);
        drawValue(volumeText(soundVolume), soundVolume != 0, Sound);
        // Each language by its own name.
        drawValue(language == Language::English ? "ENGLISH" : "SUOMI", false, Texts);
        const uint8_t item = runMenuOf(menuX, menuY, rows, rowCount, 0, Back);
        row = item;
        switch (item) {
            case Player1:
            case Player2:
                playerController[item] = nextController(playerController[item]);
                keepController(item);
                break;
            case Keys1:
            case Keys2:
                fadeToBlack();
                runKeysScreen(item == Keys1 ? 1 : 2);
                break;
            case Arrows:
                extras.arrows = !extras.arrows;
                keepArrows();
                break;
            case Sound:
                soundVolume = static_cast<uint8_t>((soundVolume + 1) % (soundMaxVolume + 1));
                keepSoundVolume(soundVolume);
                break;
            case Texts:
                language = language == Language::English ? Language::Finnish : Language::English;
                platformTextsLanguage(languageName(language));
                keepLanguage();
                break;
            case Online:
                fadeToBlack();
                runOnlineScreen();
                break;
            default:
                fadeToBlack();
                return;
        }
    }
}

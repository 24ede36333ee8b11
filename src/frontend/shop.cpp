// The paddle shop: each player in turn picks one of the sixteen paddles.
#include <algorithm>
#include <string>
#include <vector>

#include "assets/data_files.h"
#include "assets/font.h"
#include "assets/sprites.h"
#include "ai/computer.h"
#include "common/cp437.h"
#include "common/rounding.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "display/palette.h"
#include "display/stores.h"
#include "assets/loading.h"
#include "frontend/screens.h"
#include "rules/tables.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t shopSwitchZoom = 30;

void drawShadowed(int16_t x, int16_t y, std::string_view text, uint8_t colour) {
    drawShadowedText(x, y, text, colour, Page::BackdropTop);
}

// The heading of the choosing player, and that player's paddle sprite for the
// paddle on offer.
void headingPass(int player) {
    std::string number = "LAUTA " + std::to_string(chosenPaddle[player]) + "/16";
    drawShadowed(1, 1, number, 47);
    drawText(120, 2, "BRUMMELIKASTO"_cp437, 0, Page::BackdropTop);
    drawText(120, 1, "BRUMMELIKASTO"_cp437, 47, Page::BackdropTop);
    drawShadowed(265, 1, shownName(player), 47);
    loadPaddleSpriteOrStopLater(player, chosenPaddle[player]);
}

// Name, description, labels and stat bars of the paddle on offer.
void drawPaddleTexts(int paddle) {
    std::string_view name = paddleName(paddle);
    int16_t x = centredX(159, textWidth(name));
    drawShadowed(x, 15, name, 15);
    drawShadowed(60, 179, paddleDescription1(paddle), 15);
    drawShadowed(60, 189, paddleDescription2(paddle), 15);
    drawShadowed(10, 55, "NOPEUS"_cp437, 15);
    drawShadowed(10, 85, "KULJETUSNOPEUS"_cp437, 15);
    drawShadowed(10, 115, "KIIHTYVYYS"_cp437, 15);
    drawShadowed(10, 145, "LAUKAUKSEN NOPEUS"_cp437, 15);
    PaddleStats stats = paddleStats(paddle);
    drawStatBar(stats.speed, 67);
    drawStatBar(stats.carrySpeed, 97);
    drawStatBar(stats.acceleration, 127);
    drawStatBar(stats.shotSpeed, 157);
}

// The colour a paddle's picture shows most (black and the see-through
// colour aside), from its 30 x 8 pixels.
template <class Pixel>
uint8_t mainColour(Pixel&& pixel) {
    int counts[256] = {};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 30; ++c) ++counts[pixel(c, r)];
    counts[0] = counts[255] = 0;
    return static_cast<uint8_t>(std::max_element(counts, counts + 256) - counts);
}

// A paddle's main colour read from its sprite file; 0 when it cannot be read.
uint8_t paddleMainColour(int paddle) {
    std::vector<uint8_t> bytes;
    if (!readDataFile(paddleSpriteFile(paddle), bytes) || bytes.size() < 2 + 240) return 0;
    return mainColour([&bytes](int c, int r) { return bytes[2 + 30 * r + c]; });
}

// Whether two palette colours are near enough to be taken for each other.
bool coloursNear(uint8_t a, uint8_t b) {
    const DacEntry x = getDacEntry(a), y = getDacEntry(b);
    const int dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b;
    return dr * dr + dg * dg + db * db < 15 * 15;  // 0-63 steps
}

// Two paddles look alike on the pitch when their main colours are near.
bool paddlesLookAlike(int a, int b) { return a == b || coloursNear(paddleMainColour(a), paddleMainColour(b)); }

// The paddle the computer takes: the one its level wants, unless it looks
// like the one the person took first (0: none); then the nearest in the
// shop's order that looks different.
int computerPaddle(int player, int otherPaddle) {
    const int wanted = computerPaddleChoice(static_cast<ComputerLevel>(playerController[player]));
    if (otherPaddle == 0 || !paddlesLookAlike(wanted, otherPaddle)) return wanted;
    for (int d = 1; d < paddleCount; ++d)
        for (int paddle : {wanted + d, wanted - d})
            if (paddle >= 1 && paddle <= paddleCount && !paddlesLookAlike(paddle, otherPaddle)) return paddle;
    return wanted;
}

// The shop's keys for the choosing player: a person's own left, right and
// catch keys beside the arrows and Enter, each press seen even when it was
// let go within the frame, or the computer's, which browses to the paddle
// it wants and takes it after a moment on it, so that the person sees which
// one it took.
struct ShopKeys {
    bool left, right, enter;
};

constexpr int computerLookFrames = 60;

// Down now, or pressed and let go since the last frame; either of two keys
// (both presses are taken).
bool pressedOrDown(uint8_t code) {
    const bool pressed = takeKeyPress(code);
    return pressed || keyDown(code);
}
bool eitherPressedOrDown(uint8_t a, uint8_t b) {
    const bool first = pressedOrDown(a);
    const bool second = pressedOrDown(b);
    return first || second;
}

ShopKeys shopKeys(int player, int onOffer, bool busy, int& looked, int wanted) {
    if (playerController[player] == Controller::Person) {
        looked = 0;
        const PlayerKeys& own = playerKeys[player];
        return {eitherPressedOrDown(scan::left, own.left), eitherPressedOrDown(scan::right, own.right),
                eitherPressedOrDown(scan::enter, own.grab)};
    }
    if (busy) return {false, false, false};
    if (onOffer != wanted) return {onOffer > wanted, onOffer < wanted, false};
    return {false, false, ++looked > computerLookFrames};
}

// The match's touch controls: who plays each side, the keys they press and
// the label in the colour the side's paddle shows most; when the two look
// alike, player 2's label in white (yellow beside a white one) instead.
void tellTouchPlayers() {
    uint8_t colours[3];
    for (int player = 1; player <= 2; ++player)
        colours[player] = mainColour([player](int c, int r) { return paddlePixel(player, c, r); });
    if (coloursNear(colours[1], colours[2])) colours[2] = coloursNear(colours[1], 15) ? 47 : 15;
    for (int player = 1; player <= 2; ++player) {
        const uint8_t colour = colours[player];
        const PlayerKeys& k = playerKeys[player];
        const uint8_t keys[6] = {k.up, k.down, k.left, k.right, k.grab, k.pause};
        platformTouchPlayer(player, playerController[player] == Controller::Person, keys, colour);
    }
}

}  // namespace

bool runPaddleShop(int onlyPlayer, bool (*eachPass)()) {
    loadPictureOrStop("KAUPPA.PCX", Page::BackdropTop);
    loadPictureOrStop("KAUPPA.PCX", Page::BackdropBottom);
    int angle = 0;
    uint8_t zoom = shopSwitchZoom;
    chosenPaddle[1] = 1;
    chosenPaddle[2] = 1;
    bool changing = true;
    bool growing = false;
    // Player 1 first, but a person always before the computer, which then
    // takes a paddle that looks different.
    const bool computerFirst =
        playerController[1] != Controller::Person && playerController[2] == Controller::Person;
    const int firstPlayer = onlyPlayer != 0 ? onlyPlayer : computerFirst ? 2 : 1;
    const int lastPlayer = onlyPlayer != 0 ? onlyPlayer : 3 - firstPlayer;
    int player = firstPlayer;
    int wanted = 0;  // the paddle the computer goes for
    int looked = 0;  // frames the computer has looked at the paddle it wants
    headingPass(player);
    platformTouchScreen(TouchScreen::Browse);
    forgetKeyPresses();

    for (;;) {
        copyPage(Page::BackdropTop, Page::Work);
        if (changing && !growing) {
            if (zoom < shopSwitchZoom) zoom = static_cast<uint8_t>(zoom + 3);
            if (zoom >= shopSwitchZoom) {
                // The switch: the new paddle's screen, in a frame not shown.
                growing = true;
                copyPage(Page::BackdropBottom, Page::BackdropTop);
                drawPaddleTexts(chosenPaddle[player]);
                headingPass(player);
                continue;
            }
        }
        growAndTurn(zoom, changing, growing, angle);

        drawSpinningPreview(
            [player](int i, int j) {
                int c = std::min(29, static_cast<int>(roundHalfEven(i / 3.0)));
                int r = std::min(7, static_cast<int>(roundHalfEven(j / 3.0)));
                return paddlePixel(player, c, r);
            },
            90, 24, 160, 100, zoom, angle);

        if (playerController[player] != Controller::Person && wanted == 0)
            wanted = computerPaddle(player, player != firstPlayer && playerController[firstPlayer] == Controller::Person
                                                ? chosenPaddle[firstPlayer]
                                                : 0);
        uint8_t& onOffer = chosenPaddle[player];
        const ShopKeys keys = shopKeys(player, onOffer, changing || growing, looked, wanted);
        if (keys.left && !changing && onOffer > 1) {
            --onOffer;
            changing = true;
        }
        if (keys.right && !changing && onOffer < paddleCount) {
            ++onOffer;
            changing = true;
        }

        copyPage(Page::Work, Page::Screen);
        platformPaceFrame();
        if (eachPass && !eachPass()) return false;
        // Esc goes back to the main menu (in a match between two machines
        // it opens the pass's menu, to leave with the other side told).
        if (!eachPass && takeKeyPress(scan::esc)) return false;

        if (keys.enter && !changing && !growing) {
            if (player == lastPlayer) {
                tellTouchPlayers();
                return true;
            }
            player = lastPlayer;
            wanted = 0;
            changing = true;
            copyPage(Page::BackdropBottom, Page::BackdropTop);
            headingPass(player);
        }
    }
}

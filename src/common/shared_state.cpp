/*
 * Turns controllers into text names and back through one table, beside the shared variables
 * themselves. resetSharedState restores the options, both names and the failed-file note, but
 * arena, paddles, controllers and keys keep their values.
 */
#include "common/shared_state.h"

#include <iterator>
#include <utility>

Options options;
uint8_t chosenArena = 1;
uint8_t chosenPaddle[3] = {1, 1, 1};
std::string playerName[3] = {"", "PELAAJA1", "PELAAJA2"};
Controller playerController[3] = {Controller::Person, Controller::Person, Controller::Person};
PlayerKeys playerKeys[3] = {{0, 0, 0, 0, 0, 0}, originalKeys(1), originalKeys(2)};

namespace {

constexpr std::pair<const char*, Controller> controllerNames[] = {
    {"ihminen", Controller::Person},
    {"kone:helppo", Controller::Easy},
    {"kone:normaali", Controller::Normal},
    {"kone:vaikea", Controller::Hard},
    {"kone:sopiva", Controller::Suitable},
};

}  // namespace

const char* controllerName(Controller controller) {
    for (const auto& [name, c] : controllerNames)
        if (c == controller) return name;
    // A value outside the table falls back to the first entry, "ihminen".
    return controllerNames[0].first;
}

bool controllerNamed(std::string_view name, Controller& controller) {
    for (const auto& [text, c] : controllerNames)
        if (name == text) {
            // Written only on a match, so an unknown name leaves the caller's value alone.
            controller = c;
            return true;
        }
    return false;
}

std::string controllerNameList() {
    std::string list;
    const std::size_t count = std::size(controllerNames);
    for (std::size_t i = 0; i < count; ++i) {
        // With five names, i = 4 gets " or " in front and 1 to 3 get a comma.
        if (i > 0) list += i + 1 == count ? " or " : ", ";
        list += controllerNames[i].first;
    }
    return list;
}

std::string shownName(int player) {
    // Only the text is compared, so typing the starting name again still counts as untouched.
    const bool untouched = playerName[player] == (player == 1 ? "PELAAJA1" : "PELAAJA2");
    if (playerController[player] != Controller::Person && untouched) return "KONE";
    return playerName[player];
}

std::string unreportedFailedFile;

void noteFailedFile(std::string_view fileName) {
    if (unreportedFailedFile.empty()) unreportedFailedFile = fileName;
}

void resetSharedState() {
    options = Options{};
    playerName[1] = "PELAAJA1";
    playerName[2] = "PELAAJA2";
    unreportedFailedFile.clear();
}

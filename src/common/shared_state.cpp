#include "common/shared_state.h"

Options options;
uint8_t chosenArena = 1;
uint8_t chosenPaddle[3] = {1, 1, 1};
std::string playerName[3] = {"", "PELAAJA1", "PELAAJA2"};
int pendingFileError = 0;
std::string pendingFileErrorName;

void recordFileError(const std::string& fileName) {
    if (pendingFileError == 0) pendingFileErrorName = fileName;
    pendingFileError = 1;
}

void resetSharedState() {
    options = Options{};
    playerName[1] = "PELAAJA1";
    playerName[2] = "PELAAJA2";
    pendingFileError = 0;
    pendingFileErrorName.clear();
}

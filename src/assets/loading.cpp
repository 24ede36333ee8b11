#include "assets/loading.h"

#include <string>

#include "assets/data_files.h"
#include "assets/pcx.h"
#include "assets/sprites.h"
#include "common/cp437.h"
#include "common/shared_state.h"
#include "input/keyboard.h"
#include "platform/platform.h"

namespace {

// The game's message and the file's name, then the reason in English with
// the file's full path.
[[noreturn]] void stopWith(std::string_view message, std::string_view name) {
    setTextMode();
    removeKeyboard();
    platformConsoleError(message);
    platformConsoleError(name);
    const std::string problem = dataFileProblem(name);
    if (!problem.empty()) platformConsoleError(problem);
    platformExit(1);
}

}  // namespace

void loadPictureOrStop(std::string_view name, Page target) {
    // The earlier failure is reported as the missing file, whatever the picture.
    if (!unreportedFailedFile.empty()) stopOnMissingFile(unreportedFailedFile);
    if (platformLoggingTexts() && target == Page::Screen) platformLogEvent("- picture " + std::string(name));
    switch (readPicture(name, target)) {
        case PcxResult::Missing:
            stopOnMissingFile(name);
        case PcxResult::ReadFailed:
            stopWith("Tiedoston luku epäonnistui (I/O-virhe)."_cp437, name);
        case PcxResult::BadFormat:
            // Not drawn, and the game goes on; the console tells which picture.
            platformConsoleError(dataFileProblem(name));
            break;
        case PcxResult::Drawn:
            break;
    }
}

void loadPaddleSpriteOrStopLater(int player, int paddleNumber) {
    const FileLoad load = readPaddleSprite(player, paddleNumber);
    if (!load.failedFile.empty()) noteFailedFile(load.failedFile);
}

void stopOnMissingFile(std::string_view name) { stopWith("Tiedostoa ei löydy."_cp437, name); }

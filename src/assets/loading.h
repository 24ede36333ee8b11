// Data files loaded for the screens, and the stop when one is missing or
// cannot be read: the message and the file's name on the text console, exit
// code 1.
#pragma once

#include <string_view>

#include "display/stores.h"

// Loads the named picture into the screen or a backdrop page and sets the
// whole palette from it. A file that failed earlier and is still unreported
// stops the program before the picture is looked at; so does a missing
// picture ("Tiedostoa ei löydy.") or one that cannot be read. A picture that
// fails the format checks is passed over.
void loadPictureOrStop(std::string_view name, Page target);

// Loads the paddle sprite of the given paddle for the player. A missing or
// short file is noted and stops the program at the next picture load.
void loadPaddleSpriteOrStopLater(int player, int paddleNumber);

// The stop on a missing file: restores the terminal, writes the message and
// the file's name, ends with exit code 1.
[[noreturn]] void stopOnMissingFile(std::string_view name);

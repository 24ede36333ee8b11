// Messages for the console: one line each, prefixed with the program's name.
// Errors and warnings go to standard error, notes to standard output.
#pragma once

#include <string_view>

// "brummelikasto: TEXT" on standard error.
void logError(std::string_view text);
// "brummelikasto: TEXT" on standard output.
void logNote(std::string_view text);

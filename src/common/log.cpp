/*
 * Builds each message as one string, writes it with a single fwrite and flushes it, so it appears
 * at once.
 */
#include "common/log.h"

#include <cstdio>
#include <string>

namespace {

void writeLine(std::FILE* to, std::string_view text) {
    std::string line = "brummelikasto: ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), to);
    std::fflush(to);
}

}  // namespace

void logError(std::string_view text) { writeLine(stderr, text); }

void logNote(std::string_view text) { writeLine(stdout, text); }

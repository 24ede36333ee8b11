// The live backend of a build without a window or a page: platformStart
// without --headless fails with the reason, so the rest never runs.
#include "platform/backend.h"

bool liveStart(const PlatformConfig&, std::string& error) {
    error = "this build has no window support (SDL2 was missing); use --headless";
    return false;
}

void liveStop() {}
void liveSetGraphics(bool) {}
void livePoll() {}
void liveWait(uint32_t) {}
void livePaceFrame() {}
void livePresentIfChanged() {}
uint64_t liveElapsedMs() { return 0; }
void liveExit(int) {}

void liveKeepFile(const std::string&) {}

bool liveLoggingEvents() { return false; }
void liveLogEvent(std::string_view) {}

// The video export of the page: no program to start there.
#include "video/video_export.h"

// Answers the whole export interface with refusals: every call that can fail sets a one-line
// reason and returns false, leaving the VideoExport untouched.
bool videoExportBuilt() { return false; }

bool videoExportOpen(VideoExport&, const std::string&, int, int, int, std::string& error) {
    error = "this build cannot export videos";
    return false;
}

bool videoExportFrame(VideoExport&, const uint8_t*, const uint32_t*, std::string& error) {
    error = "no video export in this build";
    return false;
}

bool videoExportSound(VideoExport&, const int16_t*, int, std::string& error) {
    error = "no video export in this build";
    return false;
}

bool videoExportFinish(VideoExport&, std::string& error) {
    error = "no video export in this build";
    return false;
}

// Has nothing to undo, since opening always fails here before any process, pipe or file exists.
void videoExportAbandon(VideoExport&) {}

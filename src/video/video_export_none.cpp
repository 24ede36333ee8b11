// The video export of a build without FFmpeg's libraries.
#include "video/video_export.h"

bool videoExportBuilt() { return false; }

bool videoExportOpen(VideoExport&, const std::string&, int, int, std::string& error) {
    error = "this build cannot export videos: it was built without FFmpeg's libraries (Debian packages "
            "libavcodec-dev, libavformat-dev, libswscale-dev)";
    return false;
}

bool videoExportFrame(VideoExport&, const uint32_t*, std::string& error) {
    error = "no video export in this build";
    return false;
}

bool videoExportFinish(VideoExport&, std::string& error) {
    error = "no video export in this build";
    return false;
}

void videoExportAbandon(VideoExport&) {}

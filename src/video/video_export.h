// Writing the frames of a match into a video file (MP4 or WebM) a person can
// post anywhere. The picture is scaled as the window shows it: 4:3, whole
// multiples with nearest pixels and then smoothly down to the size, so the
// pixels stay sharp. Built with FFmpeg's libraries where they are found; a
// build without them says so when an export is asked for.
//
// The file has one stream now, the picture; sound, once the game has it, is
// one more stream of the same kind (see the .cpp).
#pragma once

#include <cstdint>
#include <string>

struct VideoEncoder;  // FFmpeg's state, private to the .cpp

struct VideoExport {
    VideoEncoder* encoder = nullptr;
    std::string path;      // the file asked for
    std::string partPath;  // where it is written until it is finished
    int width = 0, height = 0;
    int fps = 60;
    uint64_t frames = 0;   // frames written
    std::string codec;     // "H.264" or "VP9"
};

// Whether this build can export videos at all.
bool videoExportBuilt();

// Starts a video at scale (320 x 240 pixels times scale) and fps frames a
// second; the container from the name's ending (.mp4, .mkv, .webm). H.264
// where its encoder is there (not in WebM), VP9 otherwise. A file that
// already exists is not replaced. False with a one-line reason.
bool videoExportOpen(VideoExport& video, const std::string& path, int scale, int fps, std::string& error);
// One frame: 320 x 200 pixels of 0xAARRGGBB.
bool videoExportFrame(VideoExport& video, const uint32_t* argb, std::string& error);
// Finishes the file and puts it in place. False with a one-line reason; the
// part written is removed then.
bool videoExportFinish(VideoExport& video, std::string& error);
// Stops without a file: the part written is removed.
void videoExportAbandon(VideoExport& video);

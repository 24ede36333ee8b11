// Writing the frames and the sound of a match into a video file (MP4 or
// WebM) a person can post anywhere. The picture is sharp: every pixel a block
// of whole pixels, 5 x 6 for the 4:3 picture (1600 x 1200). The sound is the
// mix the headless backend makes, the samples --sound-out writes.
//
// The encoding is done by a program of its own, brummelikasto-export beside
// the game, through FFmpeg's libraries: only a video export loads them. This
// side starts it and feeds it through a pipe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct VideoExport {
    pid_t program = -1;            // brummelikasto-export, while it runs
    std::FILE* toProgram = nullptr;
    std::FILE* fromProgram = nullptr;
    std::string path;              // the file asked for
    int width = 0, height = 0;
    int fps = 60;
    uint64_t frames = 0;           // frames written
    uint64_t samples = 0;          // samples of sound written
    std::string codec;             // "H.264" or "VP9"
    std::string soundCodec;        // "AAC", "Opus", or empty without sound
};

// Whether this build can export videos at all: the export program is there.
bool videoExportBuilt();

// Starts a video at blocks (each pixel 5 x 6 pixels times blocks, 1 to 4) and
// fps frames a second, with sound at soundRate (0: none); the container from
// the name's ending (.mp4: H.264 and AAC, .webm: VP9 and Opus, .mkv). A file
// that already exists is not replaced. False with a one-line reason.
bool videoExportOpen(VideoExport& video, const std::string& path, int blocks, int fps, int soundRate,
                     std::string& error);
// One frame: 320 x 200 pixels through 256 colours of 0xAARRGGBB.
bool videoExportFrame(VideoExport& video, const uint8_t* pixels, const uint32_t* colours, std::string& error);
// The next samples of the sound, mono at the rate given at the start.
bool videoExportSound(VideoExport& video, const int16_t* samples, int count, std::string& error);
// Finishes the file and puts it in place. False with a one-line reason; the
// part written is removed then.
bool videoExportFinish(VideoExport& video, std::string& error);
// Stops without a file: the part written is removed.
void videoExportAbandon(VideoExport& video);

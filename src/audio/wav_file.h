// A mono 16-bit WAV file written as it goes: the headless runner's record
// of the mix (--sound-out).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct WavFile {
    std::FILE* file = nullptr;
    int rate = 0;
    uint32_t frames = 0;
};

// Creates the file with its header; false when it cannot be written.
bool wavBegin(WavFile& wav, const std::string& path, int sampleRate);
// A sample -1 to 1 as the file holds it.
int16_t wavSample(float v);
// Samples -1 to 1.
void wavAppend(WavFile& wav, const float* samples, int count);
// Writes the lengths into the header and closes the file.
void wavEnd(WavFile& wav);

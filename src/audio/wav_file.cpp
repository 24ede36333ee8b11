/*
 * Writes mono 16-bit PCM sound to a WAV file. The header holds sizes known only at the end, so
 * wavBegin writes it for zero frames to reserve its 44 bytes, wavAppend counts the frames it adds,
 * and wavEnd writes it again with the final count.
 */
#include "audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

void writeHeader(WavFile& wav) {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0};
    const uint32_t bytes = wav.frames * 2;
    // The RIFF size leaves out the first 8 bytes of the file: 1000 frames make 2000 data bytes and
    // a size of 2036.
    put32(h + 4, 36 + bytes);
    put32(h + 24, static_cast<uint32_t>(wav.rate));
    put32(h + 28, static_cast<uint32_t>(wav.rate) * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, bytes);
    std::fseek(wav.file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav.file);
    // Back to the end, so that samples appended next follow the header.
    std::fseek(wav.file, 0, SEEK_END);
}

}  // namespace

// The scale is symmetric: -1 gives -32767, and -32768 is never produced.
int16_t wavSample(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

bool wavBegin(WavFile& wav, const std::string& path, int sampleRate) {
    wav = WavFile{};
    wav.file = std::fopen(path.c_str(), "wb");
    if (!wav.file) return false;
    wav.rate = sampleRate;
    writeHeader(wav);
    return true;
}

void wavAppend(WavFile& wav, const float* samples, int count) {
    if (!wav.file) return;
    uint8_t bytes[2048];
    for (int done = 0; done < count;) {
        // At most 1024 samples fit the buffer, so 2500 go out as 1024, 1024 and 452.
        const int n = std::min(count - done, static_cast<int>(sizeof bytes / 2));
        for (int i = 0; i < n; ++i) {
            put16(bytes + 2 * i, static_cast<uint16_t>(wavSample(samples[done + i])));
        }
        std::fwrite(bytes, 1, static_cast<std::size_t>(n) * 2, wav.file);
        done += n;
    }
    wav.frames += static_cast<uint32_t>(count);
}

void wavEnd(WavFile& wav) {
    if (!wav.file) return;
    writeHeader(wav);
    std::fclose(wav.file);
    wav.file = nullptr;
}

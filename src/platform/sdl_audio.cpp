#include "platform/sdl_audio.h"

#include <SDL.h>

#include <atomic>
#include <string>

#include "audio/mixer.h"
#include "common/log.h"

namespace {

// 512 frames at 48 kHz: a buffer of under 11 ms between an event and its sound.
constexpr int rate = 48000;
constexpr int bufferFrames = 512;

SDL_AudioDeviceID device = 0;
std::atomic<uint64_t> pulled{0};

void SDLCALL pull(void*, Uint8* stream, int bytes) {
    const int frames = bytes / static_cast<int>(sizeof(float));
    soundMix(reinterpret_cast<float*>(stream), frames);
    pulled += static_cast<uint64_t>(frames);
}

}  // namespace

bool sdlAudioStart() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logError(std::string("no sound: ") + SDL_GetError());
        return false;
    }
    // Mono floats at 48 kHz; SDL converts to whatever the device takes.
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = bufferFrames;
    want.callback = pull;
    SDL_AudioSpec got{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device == 0) {
        logError(std::string("no sound: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    pulled = 0;
    soundOpen(rate);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void sdlAudioStop() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    soundClose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint64_t sdlAudioPulledFrames() { return pulled; }

int sdlAudioBufferFrames() { return bufferFrames; }

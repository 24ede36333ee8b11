#include "platform/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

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
// The device is opened beside the main line, on a thread of SDL's (which
// frees what SDL keeps for the thread, its error text, when it ends):
// finding none can take a tenth of a second (sound servers asked in turn,
// then ALSA), which the game's picture does not wait for.
SDL_Thread* opener = nullptr;

void SDLCALL pull(void*, Uint8* stream, int bytes) {
    const int frames = bytes / static_cast<int>(sizeof(float));
    soundMix(reinterpret_cast<float*>(stream), frames);
    pulled += static_cast<uint64_t>(frames);
}

// ALSA writes every step of a failed open to the console itself (about nine
// lines on a machine without a sound card) before SDL says why it failed;
// the game's own line says it once. libasound is the library SDL loads for
// ALSA, so its error handler set here is the one SDL's calls use.
void quietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;  // no ALSA here: nothing to quieten (and kept open for SDL otherwise)
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsaHandler);
}

int SDLCALL openDevice(void*) {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logError(std::string("no sound: ") + SDL_GetError());
        return 0;
    }
    // Mono floats at 48 kHz; SDL converts to whatever the device takes.
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = bufferFrames;
    want.callback = pull;
    SDL_AudioSpec got{};
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (opened == 0) {
        logError(std::string("no sound: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    pulled = 0;
    soundOpen(rate);
    device = opened;
    SDL_PauseAudioDevice(device, 0);
    return 1;
}

}  // namespace

void sdlAudioStart() {
    if (opener || device != 0) return;
    opener = SDL_CreateThread(openDevice, "sound", nullptr);
    // No thread to be had: opened on the main line.
    if (!opener) openDevice(nullptr);
}

bool sdlAudioWaitOpened() {
    if (opener) SDL_WaitThread(opener, nullptr);
    opener = nullptr;
    return device != 0;
}

void sdlAudioStop() {
    sdlAudioWaitOpened();
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    soundClose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

uint64_t sdlAudioPulledFrames() { return pulled; }

int sdlAudioBufferFrames() { return bufferFrames; }

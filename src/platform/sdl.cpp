// The window backend: SDL2. The screen store is shown through the palette in
// a 4:3 window; keys arrive by their physical position as set-1 bytes, and
// gamepads (sdl_pads.cpp) join them through the pad layer (pads.h). F12
// saves the shown screen as a PNG file and is no key of the game.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#define HAVE_X11_CONNECTION 1
#else
#define HAVE_X11_CONNECTION 0
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <time.h>
#include <unistd.h>

#include "common/log.h"
#include "platform/backend.h"
#include "platform/key_batch.h"
#include "platform/key_sources.h"
#include "platform/present.h"
#include "platform/screenshot.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_hooks.h"
#include "platform/sdl_pads.h"

static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_Z == 29 && SDL_SCANCODE_1 == 30 && SDL_SCANCODE_0 == 39);
static_assert(SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_SPACE == 44 && SDL_SCANCODE_F1 == 58);
static_assert(SDL_SCANCODE_RIGHT == 79 && SDL_SCANCODE_UP == 82 && SDL_SCANCODE_KP_ENTER == 88);
static_assert(SDL_SCANCODE_KP_8 == 96 && SDL_SCANCODE_NONUSBACKSLASH == 100 && SDL_SCANCODE_LCTRL == 224);
static_assert(SDL_SCANCODE_RALT == 230 && SDL_NUM_SCANCODES == keyUsageCount);

namespace {

struct WindowState {
    bool running = false;
    SDL_Window* window = nullptr;
    // With a graphics processor the renderer scales the picture; where
    // OpenGL would draw on the processor (no GPU, a virtual machine), the
    // picture is scaled here straight into the window's surface, which costs
    // a fraction of that.
    SDL_Renderer* renderer = nullptr;
    bool onSurface = false;
    ScaleAxis across, downward;  // the scaling to the window surface's picture area
    uint32_t scaledRow[2 * 320 * 16] = {};
    SDL_Texture* screenTexture = nullptr;  // 320 x 200, the palette applied
    SDL_Texture* sharpTexture = nullptr;   // an integer multiple of it, scaled smoothly to the window
    int sharpX = 0, sharpY = 0;            // its multiples across and down
    bool canTarget = true;
    uint64_t startTicks = 0;
    uint64_t ticksPerSecond = 1;
    // Presents
    uint64_t refreshTicks = 0;  // one display refresh
    uint64_t lastPresent = 0;
    uint64_t lastCheck = 0;  // the last comparison with the shown picture
    bool presented = false;
    uint64_t presentCount = 0;
    bool mustRedraw = false;  // exposed or resized: draw even if nothing changed
    // The sound device opens once the first picture is out (sdl_audio.cpp),
    // or when a frame is paced before any picture.
    bool soundPending = false;
    uint8_t shownScreen[64000] = {};
    uint8_t shownPalette[768] = {};
    uint32_t pixels[64000] = {};
    // Pacing
    uint64_t deadline = 0;
    bool pacing = false;
    // When an event last came or a frame was last shown. After half a second
    // of neither, a screen is waiting for a key: its polls then sleep until
    // an event comes (at most 8 ms), which keeps the process near idle.
    uint64_t lastActivity = 0;
    uint64_t lastPump = 0;
#if HAVE_X11_CONNECTION
    // The X display, when the window lives on one: a waiting screen sleeps
    // on its connection, so a key wakes it at once.
    Display* display = nullptr;
#endif
    // Keys
    KeyBatch keys;
    bool swallowed[SDL_NUM_SCANCODES] = {};  // the Enter of Alt+Enter, and its Alt
    // An Alt held back until it turns out not to begin Alt+Enter.
    bool heldBack[SDL_NUM_SCANCODES] = {};
    // Screenshots (F12)
    std::string screenshotFolder;  // empty: the current directory
};

WindowState w;

uint64_t ticks() { return SDL_GetPerformanceCounter(); }

uint64_t msToTicks(uint64_t ms) { return ms * w.ticksPerSecond / 1000; }

// The largest scale whose window fits the desktop, leaving room for the
// desktop's own panels and the window frame; 0 when unknown.
int largestFittingScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 0;
    return std::max(1, std::min(usable.w * 9 / 10 / 320, usable.h * 85 / 100 / 240));
}

int desktopScale() {
    int n = largestFittingScale();
    return n > 0 ? std::max(2, n) : 2;
}

// The scale asked for, or the largest that fits when the asked one does not.
int windowScale(int asked) {
    if (asked <= 0) return desktopScale();
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || (320 * asked <= usable.w && 240 * asked <= usable.h))
        return asked;
    int fits = largestFittingScale();
    logNote("--scale " + std::to_string(asked) + " does not fit the desktop of " + std::to_string(usable.w) + " x " +
            std::to_string(usable.h) + ": using scale " + std::to_string(fits));
    return fits;
}

// Whether OpenGL here draws with the processor: no graphics device at all,
// or Mesa's software rasterisers.
bool noGraphicsDevice() { return access("/dev/dri", F_OK) != 0 && access("/dev/nvidia0", F_OK) != 0; }

bool drawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(text, soft)) return true;
    return false;
}

void readRefreshRate() {
    int display = w.window ? SDL_GetWindowDisplayIndex(w.window) : 0;
    SDL_DisplayMode mode;
    int hz = 60;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    w.refreshTicks = w.ticksPerSecond / static_cast<uint64_t>(hz);
}

void destroyTextures() {
    if (w.sharpTexture) SDL_DestroyTexture(w.sharpTexture);
    if (w.screenTexture) SDL_DestroyTexture(w.screenTexture);
    w.sharpTexture = nullptr;
    w.screenTexture = nullptr;
    w.sharpX = w.sharpY = 0;
}

bool makeScreenTexture() {
    w.screenTexture =
        SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (!w.screenTexture) return false;
    SDL_SetTextureScaleMode(w.screenTexture, SDL_ScaleModeNearest);
    return true;
}

// The 4:3 picture area inside an output of ow x oh pixels, centred.
SDL_Rect pictureRect(int ow, int oh) {
    SDL_Rect r{0, 0, ow, oh};
    if (ow * 3 > oh * 4) {
        r.w = oh * 4 / 3;
        r.x = (ow - r.w) / 2;
    } else {
        r.h = ow * 3 / 4;
        r.y = (oh - r.h) / 2;
    }
    return r;
}

// Nearest-neighbour up to whole multiples at least as large as the picture
// area, then a smooth scale down to it: crisp pixels, no uneven widths.
void drawPicture() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
    SDL_Rect dest = pictureRect(ow, oh);
    SDL_SetRenderTarget(w.renderer, nullptr);
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    if (dest.w <= 0 || dest.h <= 0) return;
    int kx = std::clamp((dest.w + 319) / 320, 1, 16);
    int ky = std::clamp((dest.h + 199) / 200, 1, 16);
    if (320 * kx == dest.w && 200 * ky == dest.h) {
        // Whole multiples already: no smooth pass.
        SDL_RenderCopy(w.renderer, w.screenTexture, nullptr, &dest);
        return;
    }
    if (w.canTarget && (kx != w.sharpX || ky != w.sharpY)) {
        if (w.sharpTexture) SDL_DestroyTexture(w.sharpTexture);
        w.sharpTexture =
            SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320 * kx, 200 * ky);
        if (w.sharpTexture) {
            SDL_SetTextureScaleMode(w.sharpTexture, SDL_ScaleModeLinear);
            w.sharpX = kx;
            w.sharpY = ky;
        } else {
            w.canTarget = false;
        }
    }
    if (w.canTarget && w.sharpTexture && SDL_SetRenderTarget(w.renderer, w.sharpTexture) == 0) {
        SDL_RenderCopy(w.renderer, w.screenTexture, nullptr, nullptr);
        SDL_SetRenderTarget(w.renderer, nullptr);
        SDL_RenderCopy(w.renderer, w.sharpTexture, nullptr, &dest);
    } else {
        SDL_SetRenderTarget(w.renderer, nullptr);
        SDL_RenderCopy(w.renderer, w.screenTexture, nullptr, &dest);
    }
}

// The picture scaled into the window's surface, black bars around it.
void drawOnSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface) return;
    const SDL_Rect dest = pictureRect(surface->w, surface->h);
    const SDL_Rect bars[4] = {{0, 0, surface->w, dest.y},
                              {0, dest.y + dest.h, surface->w, surface->h - dest.y - dest.h},
                              {0, dest.y, dest.x, dest.h},
                              {dest.x + dest.w, dest.y, surface->w - dest.x - dest.w, dest.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
    if (dest.w > 0 && dest.h > 0) {
        if (w.across.outSize != dest.w) buildScaleAxis(320, dest.w, w.across);
        if (w.downward.outSize != dest.h) buildScaleAxis(200, dest.h, w.downward);
        const uint32_t format = surface->format->format;
        const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        if (direct && SDL_LockSurface(surface) == 0) {
            uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
            const int pitch = surface->pitch / 4;
            scalePicture(w.pixels, w.across, w.downward, pixels + std::size_t(dest.y) * pitch + dest.x, pitch,
                         w.scaledRow);
            SDL_UnlockSurface(surface);
        } else if (!direct && SDL_LockSurface(surface) == 0) {
            // Another pixel layout: scaled aside, then converted.
            static std::vector<uint32_t> scaled;
            scaled.resize(std::size_t(dest.w) * dest.h);
            scalePicture(w.pixels, w.across, w.downward, scaled.data(), dest.w, w.scaledRow);
            uint8_t* at = static_cast<uint8_t*>(surface->pixels) + std::size_t(dest.y) * surface->pitch +
                          std::size_t(dest.x) * surface->format->BytesPerPixel;
            SDL_ConvertPixels(dest.w, dest.h, SDL_PIXELFORMAT_ARGB8888, scaled.data(), dest.w * 4, format, at,
                              surface->pitch);
            SDL_UnlockSurface(surface);
        }
    }
    SDL_UpdateWindowSurface(w.window);
}

void startPendingSound() {
    if (!w.soundPending) return;
    w.soundPending = false;
    sdlAudioStart();
}

void present() {
    if (!platformShared.screen || !platformShared.palette || (!w.renderer && !w.onSurface)) return;
    std::memcpy(w.shownScreen, platformShared.screen, sizeof w.shownScreen);
    std::memcpy(w.shownPalette, platformShared.palette, sizeof w.shownPalette);
    w.presented = true;
    w.mustRedraw = false;
    w.lastPresent = ticks();
    w.lastActivity = w.lastPresent;
    ++w.presentCount;
    convertToArgb32(w.shownScreen, w.shownPalette, w.pixels);
    if (w.onSurface) {
        drawOnSurface();
    } else if (w.screenTexture || makeScreenTexture()) {
        SDL_UpdateTexture(w.screenTexture, nullptr, w.pixels, 320 * sizeof(uint32_t));
        drawPicture();
        SDL_RenderPresent(w.renderer);
    }
    startPendingSound();
}

bool changed() {
    if (!platformShared.screen || !platformShared.palette) return false;
    if (!w.presented || w.mustRedraw) return true;
    return std::memcmp(w.shownScreen, platformShared.screen, sizeof w.shownScreen) != 0 ||
           std::memcmp(w.shownPalette, platformShared.palette, sizeof w.shownPalette) != 0;
}

void presentIfDue() {
    if (!platformShared.graphics) return;
    // At most one comparison per display refresh, and a picture shown at
    // least one refresh after the one before.
    uint64_t now = ticks();
    if (w.presented && !w.mustRedraw && (now - w.lastPresent < w.refreshTicks || now - w.lastCheck < w.refreshTicks))
        return;
    w.lastCheck = now;
    if (changed()) present();
}

void releaseAllKeys() {
    std::memset(w.swallowed, 0, sizeof w.swallowed);
    std::memset(w.heldBack, 0, sizeof w.heldBack);
    keyBatchReleaseAll(w.keys);
    sdlPadsReleaseAll();
}

// F12: the picture as shown goes to a new PNG file; the game goes on.
void saveShownScreen() {
    if (!w.presented) return;
    std::string error;
    const std::string path = saveScreenshot(w.screenshotFolder, w.shownScreen, w.shownPalette, error);
    if (path.empty())
        logError("cannot save the screenshot: " + error);
    else
        logNote("screenshot " + path);
}

void toggleFullscreen() {
    bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w.mustRedraw = true;
    // The player chose: kept as a setting.
    if (platformShared.fullscreenHandler) platformShared.fullscreenHandler(!full);
}

bool isAlt(int sc) { return sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT; }

// A held-back Alt reaches the game once another key than Enter comes.
void pressHeldBackAlts() {
    for (int sc : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT})
        if (w.heldBack[sc]) {
            w.heldBack[sc] = false;
            keyBatchPress(w.keys, sc);
        }
}

void handleKey(const SDL_KeyboardEvent& key) {
    int sc = key.keysym.scancode;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
    if (key.type == SDL_KEYDOWN) {
        if (key.repeat) return;  // the table already holds the key down
        if (sc == SDL_SCANCODE_F12) {
            // Not a key of the game: its release finds it up and is dropped too.
            saveShownScreen();
            return;
        }
        if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
            // Neither the Enter nor a held-back Alt is a key of the game.
            w.swallowed[sc] = true;
            for (int alt : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT})
                if (w.heldBack[alt]) {
                    w.heldBack[alt] = false;
                    w.swallowed[alt] = true;
                }
            toggleFullscreen();
            return;
        }
        if (isAlt(sc) && !w.keys.down[sc]) {
            w.heldBack[sc] = true;
            return;
        }
        pressHeldBackAlts();
        keyBatchPress(w.keys, sc);
    } else {
        if (w.swallowed[sc]) {
            w.swallowed[sc] = false;
            return;
        }
        if (w.heldBack[sc]) {
            // Alt alone: pressed and released as a tap.
            w.heldBack[sc] = false;
            keyBatchPress(w.keys, sc);
        }
        keyBatchRelease(w.keys, sc);
    }
}

void handleEvent(const SDL_Event& event) {
    w.lastActivity = ticks();
    switch (event.type) {
        case SDL_QUIT:
            platformRequestQuit();
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(event.key);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                    releaseAllKeys();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN:
                    w.mustRedraw = true;
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    readRefreshRate();
                    w.mustRedraw = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            w.mustRedraw = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            destroyTextures();
            w.mustRedraw = true;
            break;
        default:
            sdlPadsHandleEvent(event);
            break;
    }
}

// One batch: the releases held back from the batch before, then everything
// pending. The system's queue is read once per batch, not once per event.
void handleEvents() {
    w.lastPump = ticks();
    keyBatchBegin(w.keys);
    SDL_PumpEvents();
    SDL_Event event;
    while (w.running && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handleEvent(event);
}

void sleepTicks(uint64_t n) {
    const uint64_t ns = (n * 1000000000ull + w.ticksPerSecond - 1) / w.ticksPerSecond;
    timespec ts{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
    nanosleep(&ts, nullptr);
}

// Sleeps n ticks at most, waking at once when the display sends an event.
void waitTicks(uint64_t n) {
#if HAVE_X11_CONNECTION
    if (w.display) {
        if (QLength(w.display) > 0) return;
        // Rounded up: a wait that ends a little early would wake twice.
        const uint64_t ns = (n * 1000000000ull + w.ticksPerSecond - 1) / w.ticksPerSecond;
        const timespec ts{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
        pollfd connection{ConnectionNumber(w.display), POLLIN, 0};
        ::ppoll(&connection, 1, &ts, nullptr);
        return;
    }
#endif
    sleepTicks(n);
}

// Handles events and shows changes until the deadline. On an X display the
// wait sleeps on the display's connection, so it wakes once a frame and at
// once for a key; pads, which do not wake it, and other displays are read
// at least every 4 ms. The sleep ends within the system's timer slack (tens
// of microseconds) of the deadline, which the pacing's next deadline does
// not inherit.
void runUntil(uint64_t deadline) {
    bool readEveryFew = true;
#if HAVE_X11_CONNECTION
    readEveryFew = !w.display || sdlPadsOpen();
#endif
    const uint64_t longest = readEveryFew ? msToTicks(4) : ~0ull;
    for (;;) {
        handleEvents();
        presentIfDue();
        const uint64_t now = ticks();
        if (now >= deadline) return;
        waitTicks(std::min(deadline - now, longest));
    }
}

}  // namespace

namespace {

// --event-log: the lines of platformLogEvent, stamped with the microseconds
// since the window backend started, as the headless log stamps virtual time.
struct WindowEventLog {
    std::FILE* file = nullptr;
    std::chrono::steady_clock::time_point start;
};
WindowEventLog eventLog;

}  // namespace

// --- The live backend (backend.h) ---

bool liveStart(const PlatformConfig& config, std::string& error) {
    eventLog.start = std::chrono::steady_clock::now();
    if (!config.eventLogPath.empty() && !eventLog.file) {
        eventLog.file = std::fopen(config.eventLogPath.c_str(), "w");
        if (!eventLog.file) {
            error = config.eventLogPath + ": cannot write the event log";
            return false;
        }
    }
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window's surface goes straight to the display, not through OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool askedForDriver = asked && *asked;
    if (!askedForDriver && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        error = "cannot open a window: no display found (is DISPLAY set?); --headless runs without one";
        return false;
    }
    // The game reads keys by their place on the keyboard and takes no text:
    // the X input method's table of compose sequences, which SDL's start
    // reads in a UTF-8 locale (thousands of lines, a good part of the time to
    // the first picture), is left empty, for this start only.
    const bool composeGiven = SDL_getenv("XCOMPOSEFILE") != nullptr;
    if (!composeGiven) setenv("XCOMPOSEFILE", "/dev/null", 0);
    const int started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    if (!composeGiven) unsetenv("XCOMPOSEFILE");
    if (started != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; the
    // game would then run unseen. Only take them when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !askedForDriver) {
        SDL_Quit();
        error = "cannot open a window: no display found (is DISPLAY set?); --headless runs without one";
        return false;
    }
    // A fresh start: nothing shown, no pacing, no key down.
    w.presented = false;
    w.presentCount = 0;
    w.mustRedraw = false;
    w.pacing = false;
    w.canTarget = true;
    keyBatchReset(w.keys);
    std::memset(w.swallowed, 0, sizeof w.swallowed);
    std::memset(w.heldBack, 0, sizeof w.heldBack);
    resetKeySources();
    w.ticksPerSecond = SDL_GetPerformanceFrequency();
    w.startTicks = ticks();
    w.lastActivity = w.startTicks;
    int scale = windowScale(config.scale);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow("Brummelikasto", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                240 * scale, flags);
    if (!w.window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(w.window, 320, 240);
    // No vsync: a present must never block, or the paced frames would drift.
    w.renderer = nullptr;
    if (!noGraphicsDevice()) {
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (w.renderer && drawsInSoftware(w.renderer)) {
            SDL_DestroyRenderer(w.renderer);
            w.renderer = nullptr;
        }
    }
    w.onSurface = !w.renderer;
    w.across.outSize = w.downward.outSize = 0;
    if (w.onSurface ? !SDL_GetWindowSurface(w.window) : !makeScreenTexture()) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        if (w.renderer) SDL_DestroyRenderer(w.renderer);
        SDL_DestroyWindow(w.window);
        SDL_Quit();
        return false;
    }
    SDL_RendererInfo info;
    w.canTarget =
        w.renderer && SDL_GetRendererInfo(w.renderer, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE);
#if HAVE_X11_CONNECTION
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    w.display = SDL_GetWindowWMInfo(w.window, &wm) && wm.subsystem == SDL_SYSWM_X11 ? wm.info.x11.display : nullptr;
#endif
    readRefreshRate();
    sdlPadsStart();
    w.soundPending = config.sound;
    w.running = true;
    if (platformShared.graphics) liveSetGraphics(true);
    return true;
}

void liveStop() {
    if (eventLog.file) std::fclose(eventLog.file);
    eventLog.file = nullptr;
    if (!w.running) return;
    w.running = false;
    w.soundPending = false;
    sdlAudioStop();
    sdlPadsStop();
    destroyTextures();
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w.renderer = nullptr;
    w.window = nullptr;
#if HAVE_X11_CONNECTION
    w.display = nullptr;
#endif
    SDL_Quit();
}

void liveSetGraphics(bool on) {
    if (!w.running) return;
    if (on) {
        SDL_ShowWindow(w.window);
        SDL_RaiseWindow(w.window);
        readRefreshRate();
        w.mustRedraw = true;
        presentIfDue();
    } else {
        releaseAllKeys();
        SDL_HideWindow(w.window);
    }
}

void livePoll() {
    if (ticks() - w.lastActivity <= w.ticksPerSecond / 2) {
        handleEvents();
        presentIfDue();
        SDL_Delay(1);
        return;
    }
    // A screen waiting for a key: sleep until the display sends something,
    // at most 8 ms, and read the event queue only then (or every 50 ms), so
    // the wait costs next to nothing and a key still acts at once.
    bool pending = false;
    uint64_t pumpEvery = msToTicks(8);
#if HAVE_X11_CONNECTION
    if (w.display) {
        if (QLength(w.display) > 0) {
            pending = true;
        } else {
            pollfd connection{ConnectionNumber(w.display), POLLIN, 0};
            pending = ::poll(&connection, 1, 8) > 0;
        }
        // Pad events do not wake the display's connection.
        pumpEvery = msToTicks(sdlPadsOpen() ? 8 : 50);
    } else {
        SDL_Delay(2);
    }
#else
    SDL_Delay(2);
#endif
    if (pending || ticks() - w.lastPump >= pumpEvery) handleEvents();
    presentIfDue();
}

void liveWait(uint32_t ms) { runUntil(ticks() + msToTicks(ms)); }

void livePaceFrame() {
    int fps = platformShared.config.fps;
    if (fps <= 0) {
        // Unpaced: one poll without the sleep.
        handleEvents();
        presentIfDue();
        return;
    }
    handleEvents();
    if (platformShared.graphics && changed()) present();
    startPendingSound();
    uint64_t period = w.ticksPerSecond / static_cast<uint64_t>(fps);
    uint64_t now = ticks();
    if (!w.pacing || now > w.deadline + period) {
        // The first frame, or one more than a frame late: start afresh.
        w.deadline = now + period;
        w.pacing = true;
    } else {
        w.deadline += period;
    }
    runUntil(w.deadline);
}

void livePresentIfChanged() {
    if (platformShared.graphics && changed()) present();
}

uint64_t liveElapsedMs() { return (ticks() - w.startTicks) * 1000 / w.ticksPerSecond; }

void liveExit(int) {}

void liveKeepFile(const std::string&) {}

bool liveLoggingEvents() { return eventLog.file != nullptr; }

void liveLogEvent(std::string_view what) {
    if (!eventLog.file) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                          eventLog.start);
    std::fprintf(eventLog.file, "%lld %.*s\n", static_cast<long long>(us.count()), static_cast<int>(what.size()),
                 what.data());
    // Kept whole when the game is killed.
    std::fflush(eventLog.file);
}

// --- Hooks for the tests of this backend ---

bool sdlWindowShown() { return w.running && (SDL_GetWindowFlags(w.window) & SDL_WINDOW_SHOWN) != 0; }

void sdlInjectKey(int scancode, bool down, bool repeat, bool alt) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    event.key.windowID = w.window ? SDL_GetWindowID(w.window) : 0;
    SDL_PushEvent(&event);
}

void sdlInjectFocusLoss() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    event.window.windowID = w.window ? SDL_GetWindowID(w.window) : 0;
    SDL_PushEvent(&event);
}

void sdlInjectQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

uint64_t sdlPresentCount() { return w.presentCount; }

bool sdlOpenSoundNow() {
    startPendingSound();
    return sdlAudioWaitOpened();
}

void sdlSetScreenshotFolder(const char* folder) { w.screenshotFolder = folder ? folder : ""; }

bool sdlIsFullscreen() {
    return w.running && (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

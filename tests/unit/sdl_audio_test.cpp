// The window's sound under SDL's dummy video driver: with SDL's dummy audio
// driver the device pulls the mix; with no device at all, or sound turned
// off, the game runs on silently, saying why in one line.
#if BRUMMELIKASTO_HAVE_SDL

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio/mixer.h"
#include "display/palette.h"
#include "display/stores.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_hooks.h"

namespace {

struct Started {
    bool ok = false;
    std::string error;
    std::string console;  // what the start wrote on standard error
};

Started startWindow(const char* audioDriver, bool sound) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (audioDriver)
        setenv("SDL_AUDIODRIVER", audioDriver, 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    PlatformConfig config;
    config.scale = 1;
    config.sound = sound;
    Started s;
    testing::internal::CaptureStderr();
    s.ok = platformStart(config, s.error);
    // The device opens after the first picture, beside the main line.
    if (s.ok) sdlOpenSoundNow();
    s.console = testing::internal::GetCapturedStderr();
    return s;
}

class SdlAudio : public ::testing::Test {
protected:
    void TearDown() override {
        platformStop();
        unsetenv("SDL_AUDIODRIVER");
        PlatformConfig headless;
        headless.headless = true;
        std::string error;
        platformStart(headless, error);
        headlessReset();
    }
};

TEST_F(SdlAudio, TheDummyDriverPullsTheMixInSmallBuffers) {
    const Started s = startWindow("dummy", true);
    if (!s.ok) GTEST_SKIP() << "no SDL video: " << s.error;
    ASSERT_TRUE(soundIsOpen()) << s.console;
    EXPECT_EQ(s.console, "");
    // At most 1024 frames at 48 kHz: under 22 ms from an event to its sound.
    EXPECT_EQ(soundSampleRate(), 48000);
    EXPECT_LE(sdlAudioBufferFrames(), 1024);
    soundPlay(Effect::Whistle);
    for (int k = 0; k < 100 && sdlAudioPulledFrames() < 48000 / 5; ++k) platformWait(10);
    EXPECT_GE(sdlAudioPulledFrames(), 48000u / 5);
    EXPECT_EQ(soundStartedCount(), 1u);
    platformStop();
    EXPECT_FALSE(soundIsOpen());
}

// The first picture does not wait for the device: it opens once that
// picture is out, beside the main line.
TEST_F(SdlAudio, TheDeviceOpensOnceTheFirstPictureIsOut) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatformConfig config;
    config.scale = 1;
    std::string error;
    if (!platformStart(config, error)) GTEST_SKIP() << "no SDL video: " << error;
    platformWait(50);
    EXPECT_FALSE(soundIsOpen());
    platformAttachDisplay(screenStore, palette);
    platformSetGraphics(true);
    EXPECT_EQ(sdlPresentCount(), 1u);
    EXPECT_TRUE(sdlAudioWaitOpened());
    EXPECT_TRUE(soundIsOpen());
    platformSetGraphics(false);
}

TEST_F(SdlAudio, WithoutADeviceOrWithSoundOffTheGameRunsSilently) {
    struct Case {
        const char* name;
        const char* driver;
        bool sound;
        bool saysWhy;
    };
    for (const Case& c : {Case{"no such driver", "no-such-driver", true, true},
                          Case{"--no-sound", "dummy", false, false}}) {
        SCOPED_TRACE(c.name);
        const Started s = startWindow(c.driver, c.sound);
        if (!s.ok) GTEST_SKIP() << "no SDL video: " << s.error;
        EXPECT_FALSE(soundIsOpen());
        if (c.saysWhy) {
            EXPECT_EQ(s.console.rfind("brummelikasto: no sound: ", 0), 0u) << s.console;
            EXPECT_EQ(std::count(s.console.begin(), s.console.end(), '\n'), 1) << s.console;
        } else {
            EXPECT_EQ(s.console, "");
        }
        soundPlay(Effect::Goal);  // nothing to play it: no harm done
        platformWait(20);
        platformStop();
    }
}

}  // namespace

#endif

// Our mixer on SDL's audio device (the dummy driver here): the device's thread pulls the mix, the
// capture hands over what it pulled; without a device the tick clock takes over.
#include "platform/sdl/SdlAudioDevice.h"
#include "base/Log.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace eng {
namespace {

namespace fs = std::filesystem;

// Opens a SdlAudioDevice under two driver hints and judges it by the samples its capture receives.
// With the dummy driver the test keeps calling endTick until sound arrives; with an unknown driver
// it counts the frames two ticks produce. The hint is process-wide and has to be set before open,
// so each test sets its own first.
const std::string kShot = (fs::path(SQUADRUN_RES_DIR) / "sound" / "gun_1.mp3").string();

TEST(SdlAudio, TheDevicePullsTheMixAndTheCaptureHearsIt) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SdlAudioDevice audio;
    ASSERT_TRUE(audio.open());
    EXPECT_EQ(audio.clock(), MixerAudioDevice::Clock::Device);
    std::vector<int16_t> heard;
    // n counts stereo frames, so one call delivers 2 * n samples.
    audio.setCapture([&](const int16_t* f, size_t n) { heard.insert(heard.end(), f, f + 2 * n); });
    audio.playEffect(kShot);
    audio.playMusic(kShot, true);
    audio.setMusicVolume(0.5f);
    bool loud = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The device pulls in its own time, so the loop polls for a nonzero sample and gives up after
    // five seconds.
    while (!loud && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        audio.endTick();
        for (int16_t s : heard)
            loud = loud || s != 0;
    }
    EXPECT_TRUE(loud);
    EXPECT_EQ(heard.size() % 2, 0u);
    audio.stopMusic();
}

TEST(SdlAudio, NoDeviceLogsOnceAndMixesOnTheTicks) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
    support::LogCapture log;
    const auto& lines = log.lines;
    {
        SdlAudioDevice audio;
        EXPECT_FALSE(audio.open());
        EXPECT_EQ(audio.clock(), MixerAudioDevice::Clock::Ticks);
        size_t frames = 0;
        audio.setCapture([&](const int16_t*, size_t n) { frames += n; });
        audio.playEffect(kShot);
        audio.endTick();
        audio.endTick();
        EXPECT_EQ(frames, 2 * Mixer::kFramesPerTick);
    }
    // Capturing ends before the count, so the single line expected covers the failed open and both
    // ticks.
    log.stop();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no audio device"), std::string::npos);
}

} // namespace
} // namespace eng

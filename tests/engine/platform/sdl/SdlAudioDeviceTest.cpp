// The mixer device on SDL's dummy audio driver: effects cached per file, MP3 decoded, bad files silent.
#include "platform/sdl/SdlAudioDevice.h"
#include "base/Log.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace eng {
namespace {

namespace fs = std::filesystem;

// A short 16-bit mono WAV tone.
void writeWav(const fs::path& path) {
    const uint32_t rate = 22050, samples = 2205;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    f.write("data", 4);
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 0.1))));
}

class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        dir = fs::temp_directory_path() / ("sdl_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(SdlAudio, EffectsAreLoadedOnceAndPlayed) {
    writeWav(dir / "shot.wav");
    SdlAudioDevice audio;
    ASSERT_TRUE(audio.open());
    Mix_Chunk* first = audio.effect((dir / "shot.wav").string());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(audio.effect((dir / "shot.wav").string()), first);
    audio.playEffect((dir / "shot.wav").string());
    audio.playMusic((dir / "shot.wav").string(), true);
    audio.setMusicVolume(0.5f);
    audio.stopMusic();
}

TEST_F(SdlAudio, MissingOrCorruptFilesAreSilentAndLoggedOnce) {
    {
        std::ofstream bad(dir / "bad.mp3", std::ios::binary);
        bad << "this is not audio";
    }
    support::LogCapture log;
    auto& lines = log.lines;
    SdlAudioDevice audio;
    ASSERT_TRUE(audio.open());
    for (int i = 0; i < 3; ++i) {
        audio.playEffect((dir / "missing.mp3").string());
        audio.playEffect((dir / "bad.mp3").string());
        audio.playMusic((dir / "missing.mp3").string(), true);
    }
    EXPECT_EQ(audio.effect((dir / "missing.mp3").string()), nullptr);
    int missing = 0;
    for (const auto& l : lines)
        if (l.find("effect") != std::string::npos && l.find("missing.mp3") != std::string::npos) ++missing;
    EXPECT_EQ(missing, 1);
    // Volumes outside 0..1 (or not a number) are clamped rather than passed to the mixer.
    audio.setMusicVolume(7);
    audio.setMusicVolume(-1);
    audio.setMusicVolume(std::nanf(""));
}

TEST_F(SdlAudio, NoDeviceLogsOnceThenStaysSilent) {
    writeWav(dir / "shot.wav");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
    support::LogCapture log;
    auto& lines = log.lines;
    SdlAudioDevice audio;
    EXPECT_FALSE(audio.open());
    audio.playEffect((dir / "shot.wav").string());
    audio.playMusic((dir / "shot.wav").string(), true);
    audio.setMusicVolume(0.3f);
    audio.stopMusic();
    EXPECT_EQ(audio.effect((dir / "shot.wav").string()), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no audio device"), std::string::npos);
}

TEST_F(SdlAudio, GeneratedMp3Plays) {
    const fs::path mp3 = fs::path(SQUADRUN_RES_DIR) / "sound" / "gun_1.mp3";
    if (!fs::exists(mp3)) GTEST_SKIP() << "no generated resources at " << mp3;
    SdlAudioDevice audio;
    ASSERT_TRUE(audio.open());
    EXPECT_TRUE(audio.mp3());
    EXPECT_NE(audio.effect(mp3.string()), nullptr);
    audio.playMusic((fs::path(SQUADRUN_RES_DIR) / "sound" / "bg1.mp3").string(), true);
    audio.stopMusic();
}

} // namespace
} // namespace eng

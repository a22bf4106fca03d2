// The mixer device on the tick clock, and the decoder under it: what a headless run captures.
#include "platform/audio/MixerAudioDevice.h"
#include "base/Log.h"
#include "platform/audio/SoundDecoder.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace eng {
namespace {

namespace fs = std::filesystem;

const fs::path kSounds = fs::path(SQUADRUN_RES_DIR) / "sound";

struct Captured {
    std::vector<int16_t> samples;
    std::vector<size_t> calls; // frames handed over by each call
};

AudioCapture into(Captured& c) {
    return [&c](const int16_t* frames, size_t count) {
        c.samples.insert(c.samples.end(), frames, frames + count * Mixer::kChannels);
        c.calls.push_back(count);
    };
}

size_t firstSound(const std::vector<int16_t>& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) return i / Mixer::kChannels;
    return samples.size();
}

// Every tick hands over exactly 1,200 frames; a sound asked for during tick t starts with the first
// frame of t's block; without a capture nothing is mixed or decoded.
TEST(MixerAudioDevice, TheTickClockMixesOneTickAtATime) {
    const std::string shot = (kSounds / "gun_1.mp3").string();
    ASSERT_TRUE(fs::exists(shot));
    MixerAudioDevice device;
    Captured got;
    device.setCapture(into(got));
    for (int tick = 1; tick <= 6; ++tick) {
        if (tick == 4) device.playEffect(shot);
        device.endTick();
    }
    ASSERT_EQ(got.calls, std::vector<size_t>(6, Mixer::kFramesPerTick));
    EXPECT_EQ(firstSound(got.samples) / Mixer::kFramesPerTick, 3u);
    EXPECT_LT(firstSound(got.samples) - 3 * Mixer::kFramesPerTick, 48u); // within 1 ms of the tick's start

    // Two devices fed the same requests on the same ticks give the same frames.
    MixerAudioDevice again;
    Captured second;
    again.setCapture(into(second));
    for (int tick = 1; tick <= 6; ++tick) {
        if (tick == 4) again.playEffect(shot);
        again.endTick();
    }
    EXPECT_EQ(second.samples, got.samples);

    MixerAudioDevice unheard;
    unheard.playEffect(shot);
    unheard.endTick();
    EXPECT_EQ(unheard.stats().frames, 0u);
}

// The music loops gaplessly: the decoded track is exactly the frames that were encoded, so the capture
// across the loop point equals the track's end followed by its start.
TEST(MixerAudioDevice, GeneratedSoundsDecodeToTheirEncodedLength) {
    std::ifstream manifest(fs::path(SQUADRUN_RES_DIR) / "manifest.txt");
    ASSERT_TRUE(manifest);
    int sounds = 0;
    for (std::string kind, name; manifest >> kind >> name;) {
        std::string rest;
        std::getline(manifest, rest);
        if (kind != "sound") continue;
        ++sounds;
        SCOPED_TRACE(name);
        size_t samples = 0;
        long rate = 0;
        std::istringstream(rest) >> samples >> rate;
        std::string error;
        PcmPtr pcm = decodeSoundFile((fs::path(SQUADRUN_RES_DIR) / name).string(), error);
        ASSERT_NE(pcm, nullptr) << error;
        EXPECT_EQ(pcm->channels, 1);
        const size_t expected = static_cast<size_t>(
            std::ceil(static_cast<double>(samples) * Mixer::kRate / static_cast<double>(rate)));
        EXPECT_EQ(pcm->frames(), expected);
    }
    EXPECT_GE(sounds, 21);
}

TEST(MixerAudioDevice, UnreadableSoundsAreSilentAndLoggedOnce) {
    const support::ScratchDir scratch("squadrun-mixer-device");
    const fs::path dir = scratch.path;
    {
        std::ofstream bad(dir / "bad.mp3", std::ios::binary);
        bad << "this is not audio";
        std::ofstream empty(dir / "empty.mp3", std::ios::binary);
    }
    std::vector<std::string> lines;
    setLogObserver([&](const std::string& l) { lines.push_back(l); });
    MixerAudioDevice device;
    Captured got;
    device.setCapture(into(got));
    for (int i = 0; i < 3; ++i) {
        for (const char* name : {"missing.mp3", "bad.mp3", "empty.mp3"}) {
            device.playEffect((dir / name).string());
            device.playMusic((dir / name).string(), true);
        }
        device.endTick();
    }
    setLogObserver(nullptr);
    EXPECT_EQ(got.samples, std::vector<int16_t>(3 * Mixer::kFramesPerTick * Mixer::kChannels, 0));
    EXPECT_EQ(lines.size(), 3u);
    for (const auto& l : lines)
        EXPECT_NE(l.find("cannot decode"), std::string::npos) << l;
}

// A sound at another rate is resampled to 48 kHz: same duration, same tone.
TEST(MixerAudioDevice, OtherRatesAreResampled) {
    std::vector<float> tone;
    for (int i = 0; i < 22050; ++i)
        tone.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 441.0 * i / 22050.0)));
    const auto out = resampleToMixerRate(tone, 1, 22050);
    ASSERT_EQ(out.size(), 48000u);
    double worst = 0;
    for (size_t i = 10; i + 10 < out.size(); ++i)
        worst = std::max(
            worst, std::fabs(out[i] - 0.5 * std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 48000.0)));
    EXPECT_LT(worst, 0.002);
    EXPECT_EQ(resampleToMixerRate(tone, 1, 48000), tone);
}

} // namespace
} // namespace eng

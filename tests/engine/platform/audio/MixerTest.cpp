// The mixer: effect voices and the looping track summed exactly, the limiter's ceiling, voice limits.
#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace eng {
namespace {

// `v` as a stored 16-bit sample holds it.
float stored(float v) {
    return static_cast<float>(std::lround(v * 32768.0f)) / 32768.0f;
}

PcmPtr mono(const std::vector<float>& samples) {
    auto p = std::make_shared<Pcm>();
    p->channels = 1;
    for (float v : samples)
        p->samples.push_back(static_cast<int16_t>(std::lround(v * 32768.0f)));
    return p;
}

PcmPtr constant(size_t frames, float value) {
    return mono(std::vector<float>(frames, value));
}

std::vector<int16_t> mix(Mixer& m, size_t frames) {
    std::vector<int16_t> out(frames * Mixer::kChannels);
    m.mix(out.data(), frames);
    return out;
}

int16_t q(float v) {
    return static_cast<int16_t>(std::lround(v * 32767.0f));
}

// Effects start with the next mixed frame and end with their last; mono plays on both channels;
// different sounds add; a finished voice leaves the list.
TEST(Mixer, EffectsSumFromTheNextFrameUntilTheirEnd) {
    Mixer m;
    mix(m, 10); // time passes before the sound is asked for
    m.playEffect(constant(5, 0.25f));
    m.playEffect(constant(3, 0.125f));
    EXPECT_EQ(m.voices(), 2u);
    const auto out = mix(m, 8);
    for (size_t i = 0; i < 8; ++i) {
        const float expected = (i < 5 ? 0.25f : 0.0f) + (i < 3 ? 0.125f : 0.0f);
        EXPECT_EQ(out[2 * i], q(expected)) << i;
        EXPECT_EQ(out[2 * i + 1], q(expected)) << i;
    }
    EXPECT_EQ(m.voices(), 0u);
    m.playEffect(nullptr);
    m.playEffect(mono({}));
    EXPECT_EQ(m.voices(), 0u);
}

// The track plays at its volume and wraps from its last frame straight to its first; without loop it
// stops at its end; a new track starts from its own first frame.
TEST(Mixer, MusicLoopsWithoutAGapAtItsVolume) {
    std::vector<float> ramp;
    for (int i = 0; i < 700; ++i)
        ramp.push_back(static_cast<float>(i) / 1000.0f);
    PcmPtr track = mono(ramp);
    Mixer m;
    m.setMusicVolume(0.5f);
    m.playMusic(track, true);
    const auto out = mix(m, 2500); // three block boundaries and three wraps
    for (size_t i = 0; i < 2500; ++i)
        ASSERT_EQ(out[2 * i], q(stored(ramp[i % 700]) * 0.5f)) << i;
    EXPECT_TRUE(m.musicPlaying());

    m.playMusic(track, false);
    const auto once = mix(m, 1000);
    EXPECT_EQ(once[2 * 699], q(stored(ramp[699]) * 0.5f));
    EXPECT_EQ(once[2 * 700], 0);
    EXPECT_FALSE(m.musicPlaying());

    m.playMusic(track, true);
    m.stopMusic();
    EXPECT_EQ(mix(m, 10), std::vector<int16_t>(20, 0));
}

TEST(Mixer, MusicVolumeIsClamped) {
    struct Case {
        float asked, kept;
    };
    for (const Case c : {Case{0.5f, 0.5f}, Case{7, 1}, Case{-1, 0}, Case{std::nanf(""), 0}}) {
        Mixer m;
        m.setMusicVolume(c.asked);
        EXPECT_EQ(m.musicVolume(), c.kept) << c.asked;
    }
}

// Quiet sums pass untouched; a sum over the ceiling comes out at the ceiling at most, never clipped,
// and the gain recovers within a fraction of a second after the peak.
TEST(Mixer, TheLimiterHoldsTheCeilingAndRecovers) {
    Mixer m;
    PcmPtr loud = constant(4800, 0.6f);
    for (PcmPtr p : {loud, constant(4800, 0.6f), constant(4800, 0.6f)})
        m.playEffect(p); // 1.8 before the limiter
    m.playMusic(constant(48000, 0.2f), true);
    m.setMusicVolume(1.0f);
    const auto out = mix(m, 48000);
    // The loud part peaks at -1 dBFS, measured: not above it, and not below by more than the 16 bits'
    // rounding (the gain comes down only as far as the peak needs).
    int peak = 0;
    for (size_t i = 0; i < 4800 * 2; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    const double peakDb = 20.0 * std::log10(peak / 32767.0);
    EXPECT_NEAR(peakDb, -1.0, 0.005) << peak;
    EXPECT_EQ(out[0], peak); // the first sample already at the ceiling: the limiter does not lag
    // Within a second only the track is left, at its own level again.
    EXPECT_EQ(out[2 * 47999], q(stored(0.2f)));
    EXPECT_NEAR(m.stats().peakIn, 2.0f, 1e-4);
    EXPECT_GT(m.stats().limited, 4800u);
    EXPECT_LT(m.stats().limited, 48000u);
    EXPECT_EQ(m.stats().frames, 48000u);

    Mixer quiet;
    quiet.playEffect(constant(100, 0.85f));
    EXPECT_EQ(mix(quiet, 1)[0], q(stored(0.85f)));
    EXPECT_EQ(quiet.stats().limited, 0u);
}

// One sound asked for several times before a mix is one voice; a fifth voice of one sound fades the
// oldest out over 5 ms; the voice list never passes its bound.
TEST(Mixer, VoicesOfOneSoundAreMergedAndLimited) {
    PcmPtr blast = constant(48000, 0.01f);
    Mixer m;
    for (int i = 0; i < 10; ++i)
        m.playEffect(blast);
    EXPECT_EQ(m.voices(), 1u);
    EXPECT_EQ(mix(m, 1)[0], q(stored(0.01f)));

    for (int i = 0; i < 3; ++i) {
        m.playEffect(blast);
        mix(m, 1);
    }
    EXPECT_EQ(m.voices(), 4u);
    m.playEffect(blast);
    EXPECT_EQ(m.voices(), 5u); // the oldest is fading, not cut
    const auto fading = mix(m, Mixer::kFadeFrames);
    EXPECT_EQ(fading[0], q(5 * stored(0.01f)));
    EXPECT_EQ(m.voices(), 4u);
    EXPECT_EQ(mix(m, 1)[0], q(4 * stored(0.01f)));

    Mixer crowd;
    for (size_t i = 0; i < 3 * Mixer::kMaxVoices; ++i)
        crowd.playEffect(constant(1000, 0.001f)); // each a sound of its own
    EXPECT_EQ(crowd.voices(), Mixer::kMaxVoices);
}

} // namespace
} // namespace eng

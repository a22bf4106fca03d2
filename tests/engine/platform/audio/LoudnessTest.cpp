// The loudness meter against the standard's own reference points.
#include "platform/audio/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace eng {
namespace {

std::vector<float> sine(int rate, int channels, double hz, double amplitude, double seconds) {
    std::vector<float> out;
    for (int i = 0; i < static_cast<int>(seconds * rate); ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return out;
}

// A full-scale 997 Hz tone reads -3.01 LUFS on one channel and 0 on two; -23 dBFS on both reads -23;
// a 20 Hz rumble hardly counts. Windows come every 100 ms once the first 400 ms are in.
TEST(LoudnessMeter, ReadsTheReferenceTones) {
    struct Case {
        int rate, channels;
        double hz, amplitudeDb, expected, tolerance;
    };
    const Case cases[] = {
        {48000, 1, 997, 0, -3.01, 0.05}, {48000, 2, 997, 0, 0.0, 0.05}, {48000, 2, 997, -23, -23, 0.05},
        {22050, 1, 997, 0, -3.01, 0.15}, {48000, 2, 20, 0, -14, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.hz << " Hz");
        LoudnessMeter meter(c.rate, c.channels);
        const auto tone = sine(c.rate, c.channels, c.hz, std::pow(10.0, c.amplitudeDb / 20), 2.0);
        meter.add(tone.data(), tone.size() / static_cast<size_t>(c.channels));
        ASSERT_EQ(meter.momentary().size(), 17u);
        EXPECT_NEAR(meter.momentary().back(), c.expected, c.tolerance);
        EXPECT_NEAR(meter.peak(), std::pow(10.0, c.amplitudeDb / 20), 1e-3);
    }
    LoudnessMeter silent(48000, 2);
    const std::vector<int16_t> zeros(2 * 48000, 0);
    silent.add(zeros.data(), 48000);
    EXPECT_TRUE(std::isinf(silent.maxMomentary()));
}

} // namespace
} // namespace eng

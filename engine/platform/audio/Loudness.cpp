/*
 * Measures loudness by running samples through two filters in series and averaging the squared
 * result. Both add overloads feed one frame at a time to addFrame, which gathers energy into 100
 * ms steps and turns the last four steps into a window. Filter state and the unfinished step carry
 * over between calls, so a stream may arrive in chunks of any size.
 */
#include "platform/audio/Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {

// The K-weighting pair at any rate, from the analogue filters the standard's 48 kHz coefficients
// describe: a +4 dB shelf above about 1.7 kHz (the head's effect), then a high-pass near 38 Hz.
void kWeighting(int rate, double* shelf, double* highPass) {
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(M_PI * f0 / rate);
        // The shelf's gain as an amplitude ratio: 4 dB is about 1.585.
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf[0] = (vh + vb * k / q + k * k) / a0;
        shelf[1] = 2.0 * (k * k - vh) / a0;
        shelf[2] = (vh - vb * k / q + k * k) / a0;
        shelf[3] = 2.0 * (k * k - 1.0) / a0;
        shelf[4] = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(M_PI * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        // The three feed-forward terms sum to zero, so a constant offset dies away instead of
        // counting as energy.
        highPass[0] = 1.0;
        highPass[1] = -2.0;
        highPass[2] = 1.0;
        highPass[3] = 2.0 * (k * k - 1.0) / a0;
        highPass[4] = (1.0 - k / q + k * k) / a0;
    }
}

double lufs(double meanSquare) {
    if (meanSquare <= 0) return -std::numeric_limits<double>::infinity();
    return -0.691 + 10.0 * std::log10(meanSquare);
}

} // namespace

// A step is a tenth of a second, 4800 frames at 48 kHz, and never below 10 frames.
LoudnessMeter::LoudnessMeter(int rate, int channelCount)
    : channels(std::clamp(channelCount, 1, 8)), stepFrames(static_cast<size_t>(std::max(10, rate / 10))) {
    double s[5], h[5];
    kWeighting(rate, s, h);
    // Values follow Biquad's field order; the delays z1 and z2 start at zero, and each channel
    // gets its own copy of them.
    Biquad sb{s[0], s[1], s[2], s[3], s[4]}, hb{h[0], h[1], h[2], h[3], h[4]};
    shelf.assign(static_cast<size_t>(channels), sb);
    highPass.assign(static_cast<size_t>(channels), hb);
}

void LoudnessMeter::addFrame(const double* frame) {
    for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
        peak_ = std::max(peak_, static_cast<float>(std::fabs(frame[c])));
        const double y = highPass[c].step(shelf[c].step(frame[c]));
        // Channels add with equal weight, so the same signal in two channels reads about 3 dB
        // above one.
        stepEnergy += y * y;
    }
    if (++stepFill < stepFrames) return;
    steps.push_back(stepEnergy / static_cast<double>(stepFrames));
    stepEnergy = 0;
    stepFill = 0;
    if (steps.size() >= 4) {
        // Averages energy, not decibels. Seven steps give four windows, each sharing three steps
        // with the one before.
        const size_t n = steps.size();
        windows.push_back(lufs((steps[n - 1] + steps[n - 2] + steps[n - 3] + steps[n - 4]) / 4.0));
    }
}

void LoudnessMeter::add(const float* samples, size_t frames) {
    double frame[8] = {};
    const size_t width = std::min<size_t>(static_cast<size_t>(channels), 8);
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < width; ++c)
            frame[c] = samples[i * static_cast<size_t>(channels) + c];
        addFrame(frame);
    }
}

void LoudnessMeter::add(const int16_t* samples, size_t frames) {
    double frame[8] = {};
    const size_t width = std::min<size_t>(static_cast<size_t>(channels), 8);
    for (size_t i = 0; i < frames; ++i) {
        // Dividing by 32768 maps -32768 to exactly -1.
        for (size_t c = 0; c < width; ++c)
            frame[c] = samples[i * static_cast<size_t>(channels) + c] / 32768.0;
        addFrame(frame);
    }
}

double LoudnessMeter::maxMomentary() const {
    double best = -std::numeric_limits<double>::infinity();
    for (double w : windows)
        best = std::max(best, w);
    return best;
}

} // namespace eng

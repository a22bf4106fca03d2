#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// Loudness as a listener weighs it (ITU-R BS.1770: K-weighting, mean square summed over the channels),
// in LUFS, over sliding 400 ms windows that start every 100 ms ("momentary" loudness). The asset
// generator levels the sounds with it and the tests measure the mix with it.
class LoudnessMeter {
public:
    LoudnessMeter(int rate, int channels);

    /// Appends `frames` interleaved frames in [-1, 1] (up to 8 channels).
    void add(const float* samples, size_t frames);
    /// Appends 16-bit frames.
    void add(const int16_t* samples, size_t frames);

    /// The loudness of every complete 400 ms window so far, one every 100 ms; silence is -inf.
    const std::vector<double>& momentary() const { return windows; }
    /// The loudest window; -inf before the first complete window.
    double maxMomentary() const;
    /// The largest absolute sample so far.
    float peak() const { return peak_; }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
        double step(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    void addFrame(const double* frame);

    int channels;
    size_t stepFrames;
    std::vector<Biquad> shelf, highPass; // one of each per channel
    std::vector<double> steps;           // mean square energy of each 100 ms step (channels summed)
    double stepEnergy = 0;
    size_t stepFill = 0;
    std::vector<double> windows;
    float peak_ = 0;
};

} // namespace eng

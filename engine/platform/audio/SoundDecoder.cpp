/*
 * Reads an MP3 file through libmpg123 and returns it as 16-bit PCM at the mixer's rate. The whole
 * stream is first gathered in the file's own rate and channel count; only when that rate differs
 * are the samples turned to floats, resampled and rounded back. A failure at any stage returns
 * null with the error text set, and the handle's owner closes it on every way out.
 */
#include "platform/audio/SoundDecoder.h"

#include "base/DescriptorShortage.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace eng {

namespace {

// Longer files are refused rather than decoded into hundreds of megabytes.
constexpr long kMaxSeconds = 600;

struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

bool libraryReady() {
    // The static is initialised once, even with several threads calling, and a failed start is
    // remembered rather than tried again.
    static const bool ready = mpg123_init() == MPG123_OK; // a no-op in current versions, needed in older
    return ready;
}

} // namespace

std::vector<float> resampleToMixerRate(const std::vector<float>& in, int channels, long fromRate) {
    if (fromRate == Mixer::kRate || channels <= 0 || fromRate <= 0) return in;
    const size_t inFrames = in.size() / static_cast<size_t>(channels);
    if (inFrames == 0) return {};
    // The length is rounded up so that the tail is kept: 100 frames at 44,100 Hz need 108.84
    // frames at 48,000 Hz and get 109.
    const size_t outFrames = static_cast<size_t>(
        (static_cast<double>(inFrames) * Mixer::kRate + static_cast<double>(fromRate) - 1) /
        static_cast<double>(fromRate));
    const double step = static_cast<double>(fromRate) / Mixer::kRate;
    auto at = [&](long frame, int c) {
        // Frames outside the sound are silence, so its ends are not smeared into a ramp.
        if (frame < 0 || static_cast<size_t>(frame) >= inFrames) return 0.0;
        return static_cast<double>(
            in[static_cast<size_t>(frame) * static_cast<size_t>(channels) + static_cast<size_t>(c)]);
    };
    std::vector<float> out(outFrames * static_cast<size_t>(channels));
    for (size_t i = 0; i < outFrames; ++i) {
        // The position comes from the index each time, not from a running sum, so rounding errors
        // do not build up over a long track.
        const double pos = static_cast<double>(i) * step;
        const long k = static_cast<long>(std::floor(pos));
        const double t = pos - static_cast<double>(k);
        for (int c = 0; c < channels; ++c) {
            // Catmull-Rom through the four nearest source frames.
            const double p0 = at(k - 1, c), p1 = at(k, c), p2 = at(k + 1, c), p3 = at(k + 2, c);
            // At t = 0 this is exactly p1. Between frames it can overshoot its inputs: 0, 1, 1, 0
            // at t = 0.5 gives 1.125, so callers going back to integers have to clamp.
            const double v =
                p1 +
                0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
            out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(v);
        }
    }
    return out;
}

PcmPtr decodeSoundFile(const std::string& path, std::string& error) {
    if (!libraryReady()) {
        error = "the MP3 decoder did not start";
        return nullptr;
    }
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> h(mpg123_new(nullptr, &status));
    if (!h) {
        error = mpg123_plain_strerror(status);
        return nullptr;
    }
    mpg123_param(h.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // 16-bit output at the file's own rate and channels: every build of the decoder offers it.
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // After the reset only signed 16-bit output is allowed, which the int16_t buffer below relies
    // on.
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(h.get(), path.c_str()) != MPG123_OK) {
        error = mpg123_strerror(h.get());
        noteWhyUnopenable(path);
        return nullptr;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        error = "not an MP3 stream";
        return nullptr;
    }
    std::vector<int16_t> samples;
    // The limit counts samples, not frames: 44,100 Hz stereo allows 52,920,000, about 106 MB. It
    // is tested after each chunk, so an endless stream stops at most one buffer past it.
    const size_t limit = static_cast<size_t>(rate) * static_cast<size_t>(channels) * kMaxSeconds;
    std::vector<int16_t> buffer(16384);
    for (;;) {
        size_t bytes = 0;
        status = mpg123_read(h.get(), buffer.data(), buffer.size() * sizeof(int16_t), &bytes);
        // What was read is kept before the status is looked at, because the call that reports the
        // end or a new format may also deliver data.
        samples.insert(samples.end(), buffer.begin(),
                       buffer.begin() + static_cast<long>(bytes / sizeof(int16_t)));
        if (samples.size() > limit) {
            error = "longer than " + std::to_string(kMaxSeconds) + " s";
            return nullptr;
        }
        if (status == MPG123_DONE) break;
        if (status == MPG123_NEW_FORMAT) {
            long r = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(h.get(), &r, &ch, &enc);
            // A notice that repeats the known rate and channel count is harmless. A real change is
            // refused, since one Pcm has a single channel count and the resampling a single source
            // rate.
            if (r != rate || ch != channels) {
                error = "the stream changes its format";
                return nullptr;
            }
            continue;
        }
        if (status != MPG123_OK) {
            error = mpg123_strerror(h.get());
            return nullptr;
        }
    }
    if (samples.empty()) {
        error = "no audio in the file";
        return nullptr;
    }
    auto pcm = std::make_shared<Pcm>();
    pcm->channels = channels;
    // At the mixer's own rate the samples are moved over untouched, with no trip through floats.
    if (rate == Mixer::kRate) {
        pcm->samples = std::move(samples);
    } else {
        std::vector<float> in(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            in[i] = static_cast<float>(samples[i]) / 32768.0f;
        const std::vector<float> out = resampleToMixerRate(in, channels, rate);
        pcm->samples.resize(out.size());
        // Clamping comes before the cast because interpolation can leave the 16-bit range: 1.125
        // scales to 36,864 and is held at 32,767 instead of wrapping to a negative sample.
        for (size_t i = 0; i < out.size(); ++i)
            pcm->samples[i] =
                static_cast<int16_t>(std::lround(std::clamp(out[i] * 32768.0f, -32768.0f, 32767.0f)));
    }
    return pcm;
}

} // namespace eng

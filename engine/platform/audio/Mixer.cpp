#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The limiter comes back to full gain with this time constant once the peak has passed.
constexpr double kReleaseSeconds = 0.06;
const float kRelease = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * Mixer::kRate)));
// Frames mixed in one pass over the voices; longer requests are cut into blocks of this size.
constexpr size_t kBlock = 1024;

// Adds `frames` frames of `sound` from `position` to the stereo sum, `gain` times.
void addTo(float* sum, const Pcm& sound, size_t position, size_t frames, float gain) {
    const int16_t* in = sound.samples.data();
    gain /= 32768.0f;
    if (sound.channels == 1) {
        for (size_t i = 0; i < frames; ++i) {
            const float v = in[position + i] * gain;
            sum[2 * i] += v;
            sum[2 * i + 1] += v;
        }
    } else {
        for (size_t i = 0; i < frames; ++i) {
            sum[2 * i] += in[2 * (position + i)] * gain;
            sum[2 * i + 1] += in[2 * (position + i) + 1] * gain;
        }
    }
}

} // namespace

void Mixer::playEffect(PcmPtr sound) {
    if (!sound || sound->frames() == 0) return;
    size_t same = 0;
    Voice* oldest = nullptr;
    for (Voice& v : voices_) {
        if (v.sound != sound || v.fadeLeft > 0) continue;
        if (v.position == 0) return; // started since the last mix: join it
        if (!oldest) oldest = &v;
        ++same;
    }
    if (same >= kMaxPerSound && oldest) oldest->fadeLeft = kFadeFrames;
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back(Voice{std::move(sound), 0, 0});
}

void Mixer::playMusic(PcmPtr sound, bool loop) {
    if (!sound || sound->frames() == 0) {
        stopMusic();
        return;
    }
    music_ = std::move(sound);
    musicPosition_ = 0;
    musicLoop_ = loop;
}

void Mixer::stopMusic() {
    music_.reset();
    musicPosition_ = 0;
}

void Mixer::setMusicVolume(float volume) {
    musicVolume_ = volume >= 0 ? std::min(volume, 1.0f) : 0.0f; // NaN fails the test and becomes silence
}

void Mixer::mix(int16_t* out, size_t frames) {
    while (frames > 0) {
        const size_t n = std::min(frames, kBlock);
        mixBlock(out, n);
        out += n * kChannels;
        frames -= n;
    }
}

void Mixer::mixBlock(int16_t* out, size_t frames) {
    scratch_.assign(frames * kChannels, 0.0f);
    float* sum = scratch_.data();

    // Effects at gain 1.0; a finished voice leaves the list, the others keep their order.
    size_t kept = 0;
    for (size_t v = 0; v < voices_.size(); ++v) {
        Voice& voice = voices_[v];
        size_t n = std::min(frames, voice.sound->frames() - voice.position);
        if (voice.fadeLeft > 0) {
            // Frame by frame down a straight ramp to silence, then the voice ends.
            n = std::min(n, voice.fadeLeft);
            for (size_t i = 0; i < n; ++i) {
                const float gain = static_cast<float>(voice.fadeLeft - i) / static_cast<float>(kFadeFrames);
                addTo(sum + 2 * i, *voice.sound, voice.position + i, 1, gain);
            }
            voice.fadeLeft -= n;
            voice.position = voice.fadeLeft == 0 ? voice.sound->frames() : voice.position + n;
        } else {
            addTo(sum, *voice.sound, voice.position, n, 1.0f);
            voice.position += n;
        }
        if (voice.position < voice.sound->frames()) {
            if (kept != v) voices_[kept] = std::move(voice);
            ++kept;
        }
    }
    voices_.resize(kept);

    // The music at its volume; a loop wraps straight to its first frame (the decoder trimmed the
    // encoder's padding, so the track's last frame meets its first without a gap).
    for (size_t done = 0; music_ && done < frames;) {
        const size_t n = std::min(frames - done, music_->frames() - musicPosition_);
        addTo(sum + done * kChannels, *music_, musicPosition_, n, musicVolume_);
        done += n;
        musicPosition_ += n;
        if (musicPosition_ >= music_->frames()) {
            if (musicLoop_)
                musicPosition_ = 0;
            else
                stopMusic();
        }
    }

    // A peak limiter linked across both channels: a sample that would pass the ceiling turns the gain
    // down at once to exactly what keeps it there; the gain then recovers smoothly. Below the ceiling
    // the sum passes unchanged.
    for (size_t i = 0; i < frames; ++i) {
        const float l = sum[2 * i], r = sum[2 * i + 1];
        const float peak = std::max(std::fabs(l), std::fabs(r));
        stats_.peakIn = std::max(stats_.peakIn, peak);
        // The reduction (1 - gain) decays rather than the gain climbing: near 1 the float gain has too
        // few steps left for a slow climb, and would stall just short of it.
        float reduction = limiterReduction_ * kRelease;
        if (reduction < 1e-5f) reduction = 0; // a gain within 0.0001 dB of 1 is 1
        float gain = 1.0f - reduction;
        if (peak * gain > kCeiling) {
            gain = kCeiling / peak;
            reduction = 1.0f - gain;
        }
        if (reduction > 0) ++stats_.limited;
        limiterReduction_ = reduction;
        for (int c = 0; c < kChannels; ++c) {
            const float v = std::clamp(sum[2 * i + static_cast<size_t>(c)] * gain, -1.0f, 1.0f);
            out[2 * i + static_cast<size_t>(c)] = static_cast<int16_t>(std::lround(v * 32767.0f));
        }
    }
    stats_.frames += frames;
}

} // namespace eng

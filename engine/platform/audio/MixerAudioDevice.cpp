/*
 * Puts a Mixer behind the audio interface, with mutex_ guarding the mixer and the queued capture
 * samples; decoding and the capture callback run outside the lock. With the Ticks clock, endTick
 * mixes the frames for the capture itself. Otherwise render mixes on request and queues a copy,
 * which endTick hands over.
 */
#include "platform/audio/MixerAudioDevice.h"

#include "base/Log.h"
#include "platform/audio/SoundDecoder.h"

namespace eng {

namespace {

// A capture that nobody drains (no ticks run) keeps at most a minute before dropping frames.
constexpr size_t kMaxPendingSamples = 60 * Mixer::kRate * Mixer::kChannels;

} // namespace

PcmPtr MixerAudioDevice::sound(const std::string& path) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return it->second;
    std::string error;
    PcmPtr pcm = decodeSoundFile(path, error);
    if (!pcm) logOnce("audio: cannot decode '" + path + "': " + error);
    // A failed decode is cached as null too, so later plays do not try the file again. The mixer
    // ignores a null effect, while null music stops the current track.
    cache_.emplace(path, pcm);
    return pcm;
}

void MixerAudioDevice::addDecodedSound(const std::string& path, PcmPtr pcm) {
    // A path already in the cache keeps its entry.
    if (pcm) cache_.emplace(path, std::move(pcm));
}

void MixerAudioDevice::playEffect(const std::string& path) {
    if (!audible()) return;
    PcmPtr pcm = sound(path); // decoded before the lock: the audio thread never waits for a decode
    std::lock_guard lock(mutex_);
    mixer_.playEffect(std::move(pcm));
}

void MixerAudioDevice::playMusic(const std::string& path, bool loop) {
    if (!audible()) return;
    PcmPtr pcm = sound(path);
    std::lock_guard lock(mutex_);
    mixer_.playMusic(std::move(pcm), loop);
}

void MixerAudioDevice::stopMusic() {
    std::lock_guard lock(mutex_);
    mixer_.stopMusic();
}

void MixerAudioDevice::setMusicVolume(float volume) {
    std::lock_guard lock(mutex_);
    mixer_.setMusicVolume(volume);
}

void MixerAudioDevice::setCapture(AudioCapture capture) {
    std::vector<int16_t> rest;
    AudioCapture old;
    {
        // The swap happens under the lock and the call to the old capture after it, so a slow
        // callback does not hold up render.
        std::lock_guard lock(mutex_);
        rest.swap(pending_);
        old = std::move(capture_);
        capture_ = std::move(capture);
    }
    // What the device played since the last tick still belongs to the capture being replaced.
    if (old && !rest.empty()) old(rest.data(), rest.size() / Mixer::kChannels);
}

void MixerAudioDevice::render(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    mixer_.mix(out, frames);
    if (!capture_) return;
    const size_t samples = frames * Mixer::kChannels;
    // The limit is 5,760,000 samples; a block that would pass it is left out of the capture whole,
    // though out still receives it.
    if (pending_.size() + samples > kMaxPendingSamples) {
        pendingOverflowed_ = true;
        return;
    }
    pending_.insert(pending_.end(), out, out + samples);
}

void MixerAudioDevice::endTick() {
    if (!capture_) return;
    // Here one tick is mixed, 1200 frames or 2400 samples; without a capture the early return
    // means this call does not advance the mixer.
    if (clock_ == Clock::Ticks) {
        tickFrames_.resize(Mixer::kFramesPerTick * Mixer::kChannels);
        {
            std::lock_guard lock(mutex_);
            mixer_.mix(tickFrames_.data(), Mixer::kFramesPerTick);
        }
        capture_(tickFrames_.data(), Mixer::kFramesPerTick);
        return;
    }
    std::vector<int16_t> frames;
    bool overflowed = false;
    {
        std::lock_guard lock(mutex_);
        // Leaves pending_ empty, so each queued sample is delivered once.
        frames.swap(pending_);
        overflowed = pendingOverflowed_;
        pendingOverflowed_ = false;
    }
    if (overflowed) logOnce("audio: the capture fell behind the device and lost frames");
    if (!frames.empty()) capture_(frames.data(), frames.size() / Mixer::kChannels);
}

Mixer::Stats MixerAudioDevice::stats() const {
    std::lock_guard lock(mutex_);
    return mixer_.stats();
}

} // namespace eng

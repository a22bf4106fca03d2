#pragma once

#include "platform/Platform.h"
#include "platform/audio/Mixer.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// The sound device over our own mixer. Each file is decoded once, ahead (addDecodedSound) or on its first
// play, and kept.
// Two clocks drive it: a device's own (its audio thread pulls frames through render()) or the ticks
// (endTick() mixes the tick's 1,200 frames, deterministic, for runs without an audio device). On the
// tick clock with no capture attached nobody can hear the mix, so requests are dropped unmixed.
class MixerAudioDevice : public AudioDevice {
public:
    enum class Clock { Ticks, Device };
    explicit MixerAudioDevice(Clock clock = Clock::Ticks) : clock_(clock) {}
    MixerAudioDevice(const MixerAudioDevice&) = delete;
    MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

    void playEffect(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    void setCapture(AudioCapture capture) override;
    void endTick() override;
    /// Main thread. Keeps `pcm` as the sound of `path` unless that is decoded already; null is ignored.
    void addDecodedSound(const std::string& path, PcmPtr pcm) override;

    /// Mixes the next `frames` stereo frames into `out`; the device's audio thread calls it.
    void render(int16_t* out, size_t frames);
    Clock clock() const { return clock_; }
    /// The decoded sound for `path` (decoding it on first use); null when it cannot be decoded.
    PcmPtr sound(const std::string& path);
    Mixer::Stats stats() const;

protected:
    /// A device that could not open falls back to the tick clock; call before any sound plays.
    void setClock(Clock clock) { clock_ = clock; }

private:
    bool audible() const { return clock_ == Clock::Device || capture_; }

    Clock clock_;
    AudioCapture capture_;
    std::unordered_map<std::string, PcmPtr> cache_; // null entries remember files that failed
    mutable std::mutex mutex_;                      // guards mixer_ and pending_ against the audio thread
    Mixer mixer_;
    std::vector<int16_t> pending_; // device clock: frames mixed since the last endTick, for the capture
    bool pendingOverflowed_ = false;
    std::vector<int16_t> tickFrames_;
};

} // namespace eng

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

// Decoded sound at the mixer's rate: `channels` (1 or 2) interleaved 16-bit samples, as the decoder gives
// them (half the memory of float, and the music is most of it).
struct Pcm {
    int channels = 1;
    std::vector<int16_t> samples;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};
using PcmPtr = std::shared_ptr<const Pcm>;

// The game's mixer: one-shot effect voices at gain 1.0 and one background track at its volume, summed
// in float and brought to 16-bit stereo through a peak limiter. The same code feeds the audio device
// and the headless run, so what a test reads from the mix is what a player hears. Not thread-safe: the
// owner serialises calls.
class Mixer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    /// One tick of 0.025 s.
    static constexpr size_t kFramesPerTick = 1200;
    /// Voices beyond this steal the oldest one (a burst of shots cannot grow the mix without bound).
    static constexpr size_t kMaxVoices = 64;
    /// At most this many voices of one sound: a further start fades the oldest of them out.
    static constexpr size_t kMaxPerSound = 4;
    /// Frames over which a stolen voice fades (5 ms), so it ends without a click.
    static constexpr size_t kFadeFrames = 240;
    /// The limiter holds every output sample at or below this (-1 dBFS).
    static constexpr float kCeiling = 0.8913f;

    /// Starts a one-shot effect with the next mixed frame; a null or empty sound does nothing. The same
    /// sound started again before the next mix joins the voice already waiting: the two would be the
    /// same frames summed, only louder (ten bombs landing on one tick sound as one big blast).
    void playEffect(PcmPtr sound);
    /// Replaces the background track, from its first frame; a null sound stops the music.
    void playMusic(PcmPtr sound, bool loop);
    void stopMusic();
    /// 0..1; anything else (or not a number) is clamped, NaN to 0.
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }

    /// Mixes the next `frames` frames into `out` (interleaved left, right).
    void mix(int16_t* out, size_t frames);

    /// Effect voices still sounding.
    size_t voices() const { return voices_.size(); }
    bool musicPlaying() const { return music_ != nullptr; }

    // What the limiter saw since the mixer was made.
    struct Stats {
        float peakIn = 0;     // the largest sample of the sum before the limiter
        uint64_t limited = 0; // frames the limiter turned down
        uint64_t frames = 0;  // frames mixed
    };
    const Stats& stats() const { return stats_; }

private:
    struct Voice {
        PcmPtr sound;
        size_t position = 0;
        size_t fadeLeft = 0; // frames left of a fade-out; 0: not fading
    };
    void mixBlock(int16_t* out, size_t frames);

    std::vector<Voice> voices_; // oldest first
    PcmPtr music_;
    size_t musicPosition_ = 0;
    bool musicLoop_ = false;
    float musicVolume_ = 1.0f;
    float limiterReduction_ = 0.0f; // 1 - the limiter's gain
    std::vector<float> scratch_;
    Stats stats_;
};

} // namespace eng

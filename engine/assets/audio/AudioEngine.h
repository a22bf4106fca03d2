#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_set>

namespace eng {

class AudioDevice;

// The game's sound interface. Every request is recorded (for the state dump), also when muted or when
// the file is missing; it reaches the device only when unmuted and the file resolves.
class AudioEngine {
public:
    /// The shared instance.
    static AudioEngine* getInstance();
    /// The device requests go to; nullptr plays nothing (requests are still recorded).
    void setDevice(AudioDevice* device);
    /// Muting stops the music on the device and keeps effects from it; unmuting restarts the music.
    void setMuted(bool muted);
    bool isMuted() const { return muted; }
    /// Plays a one-shot effect at full gain.
    void playEffect(const std::string& file);
    /// Resolves `file` ahead of its first play (a missing file is logged now).
    void preloadEffect(const std::string& file);
    /// Starts the background track, replacing any, looping forever when `loop`.
    void playBackgroundMusic(const std::string& file, bool loop);
    /// Stops the background track; `release` also forgets which track it was.
    void stopBackgroundMusic(bool release = false);
    /// 0..1 (clamped).
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume; }
    /// True from playBackgroundMusic until stopBackgroundMusic.
    bool isBackgroundMusicPlaying() const { return musicPlaying; }

    /// How often each effect was asked for, by the name the game used.
    const std::map<std::string, int>& effectCounts() const { return effects; }
    /// The last background track asked for (kept after a stop without release).
    std::optional<std::string> musicFile() const { return music; }
    bool musicLoop() const { return loopMusic; }
    /// Forgets the record (effect counts, track, loop, playing flag, volume back to 1).
    void resetRecord();

private:
    std::string resolve(const std::string& file) const;
    void handOverPreloaded(const std::string& path) const;

    AudioDevice* device = nullptr;
    bool muted = false;
    std::map<std::string, int> effects;
    std::optional<std::string> music;
    bool loopMusic = false;
    bool musicPlaying = false;
    float musicVolume = 1.0f;
};

} // namespace eng

#pragma once

#include "platform/Platform.h"

#include <string>
#include <unordered_map>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

// Sound through SDL2_mixer: one-shot effects cached per file at full gain, one background track.
// Without an audio device it logs once and stays silent; the game carries on either way.
class SdlAudioDevice final : public AudioDevice {
public:
    /// Opens the default audio device (MP3 decoding on); silent when there is none.
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void playEffect(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;

    /// True when a device is open and sound can be heard.
    bool open() const { return opened; }
    /// True when the mixer decodes MP3.
    bool mp3() const { return mp3Ready; }
    /// The effect for `path`, loading it on first use; nullptr when it cannot be read or there is no device.
    Mix_Chunk* effect(const std::string& path);

private:
    bool audioInit = false;
    bool opened = false;
    bool mp3Ready = false;
    std::unordered_map<std::string, Mix_Chunk*> chunks; // nullptr entries remember files that failed
    Mix_Music* music = nullptr;
    float musicVolume = 1;
};

} // namespace eng

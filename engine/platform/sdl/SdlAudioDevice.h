#pragma once

#include "platform/audio/MixerAudioDevice.h"

#include <cstdint>

namespace eng {

// Our mixer on SDL's audio device: SDL's audio callback pulls 48 kHz 16-bit stereo frames from it.
// Without an audio device it logs once and mixes on the tick clock instead (heard by nobody, but
// captured all the same); the game carries on either way.
class SdlAudioDevice final : public MixerAudioDevice {
public:
    /// Opens the default audio device and starts it.
    SdlAudioDevice();
    ~SdlAudioDevice() override;

    /// True when a device is open and sound can be heard.
    bool open() const { return device != 0; }

private:
    bool audioInit = false;
    uint32_t device = 0; // SDL_AudioDeviceID
};

} // namespace eng

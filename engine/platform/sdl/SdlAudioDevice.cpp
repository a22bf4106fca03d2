#include "platform/sdl/SdlAudioDevice.h"

#include "base/Log.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace eng {

namespace {

void pull(void* userdata, Uint8* stream, int bytes) {
    const size_t frames = static_cast<size_t>(bytes) / (sizeof(int16_t) * Mixer::kChannels);
    static_cast<MixerAudioDevice*>(userdata)->render(reinterpret_cast<int16_t*>(stream), frames);
}

// ALSA writes its own diagnostics to standard error while SDL probes for a device (a dozen lines on a
// machine without a sound card); they are shown only when verbose. SDL's answer still says what failed.
class QuietStderr {
public:
    QuietStderr() {
#ifndef __EMSCRIPTEN__
        if (isVerbose()) return;
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
#endif
    }
    ~QuietStderr() {
        if (saved < 0) return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

} // namespace

SdlAudioDevice::SdlAudioDevice() : MixerAudioDevice(Clock::Device) {
    {
        QuietStderr quiet;
        audioInit = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (audioInit) {
            SDL_AudioSpec want{};
            want.freq = Mixer::kRate;
            want.format = AUDIO_S16SYS;
            want.channels = Mixer::kChannels;
            want.samples = 1024; // about 21 ms a callback
            want.callback = pull;
            want.userdata = static_cast<MixerAudioDevice*>(this);
            SDL_AudioSpec have{};
            // No changes allowed: where the hardware differs SDL converts our stream for it.
            device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
    }
    if (device == 0) {
        log("audio: no audio device (%s); sound is off", SDL_GetError());
        setClock(Clock::Ticks);
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
    // Closing waits for a running callback, so the mixer is never used after this.
    if (device != 0) SDL_CloseAudioDevice(device);
    if (audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace eng

#include "platform/sdl/SdlAudioDevice.h"

#include "base/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace eng {

SdlAudioDevice::SdlAudioDevice() {
    audioInit = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioInit) {
        log("audio: no audio device (%s); sound is off", SDL_GetError());
        return;
    }
    mp3Ready = (Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) != 0;
    if (!mp3Ready) log("audio: MP3 decoding is unavailable (%s)", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("audio: no audio device (%s); sound is off", Mix_GetError());
        return;
    }
    opened = true;
    // Enough channels that a burst of shots and hits does not cut effects short.
    Mix_AllocateChannels(32);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (opened) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    if (music) Mix_FreeMusic(music);
    for (auto& [path, chunk] : chunks)
        if (chunk) Mix_FreeChunk(chunk);
    if (opened) Mix_CloseAudio();
    if (mp3Ready) Mix_Quit();
    if (audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioDevice::effect(const std::string& path) {
    if (!opened) return nullptr;
    auto it = chunks.find(path);
    if (it != chunks.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) logOnce("audio: cannot load effect '" + path + "': " + Mix_GetError());
    chunks.emplace(path, chunk);
    return chunk;
}

void SdlAudioDevice::playEffect(const std::string& path) {
    Mix_Chunk* chunk = effect(path);
    if (!chunk) return;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, MIX_MAX_VOLUME);
}

void SdlAudioDevice::playMusic(const std::string& path, bool loop) {
    if (!opened) return;
    Mix_HaltMusic();
    if (music) Mix_FreeMusic(music);
    music = Mix_LoadMUS(path.c_str());
    if (!music) {
        logOnce("audio: cannot load music '" + path + "': " + Mix_GetError());
        return;
    }
    Mix_VolumeMusic(static_cast<int>(musicVolume * MIX_MAX_VOLUME + 0.5f));
    if (Mix_PlayMusic(music, loop ? -1 : 1) != 0)
        logOnce("audio: cannot play music '" + path + "': " + Mix_GetError());
}

void SdlAudioDevice::stopMusic() {
    if (opened) Mix_HaltMusic();
}

void SdlAudioDevice::setMusicVolume(float volume) {
    musicVolume = std::clamp(volume, 0.0f, 1.0f); // NaN clamps to itself; treat it as silence below
    if (!(musicVolume >= 0)) musicVolume = 0;
    if (opened) Mix_VolumeMusic(static_cast<int>(musicVolume * MIX_MAX_VOLUME + 0.5f));
}

} // namespace eng

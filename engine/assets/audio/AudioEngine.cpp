/*
 * Keeps a record of what the game asked for and passes requests on to the device when there is
 * one, sound is not muted and the file resolves. The track, its loop flag and the playing flag
 * outlast muting and a change of device, so setMuted and setDevice can start the music again from
 * them. Before a play call, a sound decoded ahead is handed to the device under the same resolved
 * path.
 */
#include "assets/audio/AudioEngine.h"

#include "assets/FileUtils.h"
#include "assets/ImagePreloader.h"
#include "base/Log.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace eng {

AudioEngine* AudioEngine::getInstance() {
    static AudioEngine instance;
    return &instance;
}

std::string AudioEngine::resolve(const std::string& file) const {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) logOnce("AudioEngine: missing sound \"" + file + "\"");
    return path;
}

void AudioEngine::handOverPreloaded(const std::string& path) const {
    // A sound decoded ahead but not yet collected this tick goes to the device before it is played.
    if (PcmPtr pcm = ImagePreloader::getInstance()->takeSound(path))
        device->addDecodedSound(path, std::move(pcm));
}

void AudioEngine::setDevice(AudioDevice* d) {
    device = d;
    if (device && !muted) {
        device->setMusicVolume(musicVolume);
        // A device set after the music was requested catches up here, starting the track from its
        // beginning.
        if (musicPlaying && music) {
            std::string path = resolve(*music);
            if (!path.empty()) {
                handOverPreloaded(path);
                device->playMusic(path, loopMusic);
            }
        }
    }
}

void AudioEngine::setMuted(bool m) {
    // Without this return, unmuting twice would start the track a second time.
    if (muted == m) return;
    muted = m;
    if (!device || !musicPlaying) return;
    if (muted) {
        device->stopMusic();
    } else if (music) {
        std::string path = resolve(*music);
        if (!path.empty()) {
            handOverPreloaded(path);
            device->playMusic(path, loopMusic);
        }
    }
}

void AudioEngine::playEffect(const std::string& file) {
    // Counted under the name as given, so two names for one file are counted apart.
    ++effects[file];
    std::string path = resolve(file);
    if (!device || muted || path.empty()) return;
    handOverPreloaded(path);
    device->playEffect(path);
}

void AudioEngine::preloadEffect(const std::string& file) {
    resolve(file);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    // Recorded before the mute check, so a track requested while muted is the one that unmuting
    // starts.
    music = file;
    loopMusic = loop;
    musicPlaying = true;
    std::string path = resolve(file);
    if (!device || muted) return;
    if (path.empty())
        device->stopMusic(); // the old track is replaced, even by silence
    else {
        handOverPreloaded(path);
        device->playMusic(path, loop);
    }
}

void AudioEngine::stopBackgroundMusic(bool release) {
    musicPlaying = false;
    // Without `release`, musicFile still names the track, but the cleared playing flag keeps
    // unmuting from starting it.
    if (release) {
        music.reset();
        loopMusic = false;
    }
    if (device && !muted) device->stopMusic();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // std::clamp would let NaN through, since its comparisons are false; infinities are ignored
    // too, not clamped.
    if (!std::isfinite(volume)) return;
    musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (device) device->setMusicVolume(musicVolume);
}

// Only the record is reset: the device, its current sound and the mute state are left as they are.
void AudioEngine::resetRecord() {
    effects.clear();
    music.reset();
    loopMusic = false;
    musicPlaying = false;
    musicVolume = 1.0f;
}

} // namespace eng

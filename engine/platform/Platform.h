#pragma once

#include "base/Geometry.h"
#include "platform/DrawList.h"
#include "platform/audio/Mixer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

// One finger in device pixels (origin top left, y down), as the platform reports it.
struct DeviceTouch {
    int64_t id = 0;
    float x = 0;
    float y = 0;
};

// The keys the game hears, whatever key or gamepad button is bound to them (ControlBindings).
enum class InputKey : uint8_t { Left, Right, Up, Down, Enter, Space, Tab, GamepadA, GamepadY };

// A plain input event from the platform. Touch events carry every finger of one event together.
struct InputEvent {
    enum class Kind : uint8_t {
        TouchesBegan,
        TouchesMoved,
        TouchesEnded,
        TouchesCancelled,
        KeyBack,          // a control bound to the back key (on release), the back key on a phone
        Background,       // the app leaves the foreground (window minimised or unfocused)
        Foreground,       // the app comes back
        Resized,          // the frame (physical surface) size changed: width, height
        ToggleFullscreen, // F11
        Quit,             // the window was closed
        KeyPressed,       // `key` went down (once, however many sources hold it)
        KeyReleased,      // `key` came up (every source let go, or the window lost focus)
        Stick // a gamepad's left stick moved: `stickX`, `stickY` in -1..1, y up, 0 in the dead zone
    };
    Kind kind = Kind::TouchesBegan;
    std::vector<DeviceTouch> touches;
    int width = 0;
    int height = 0;
    InputKey key = InputKey::Left;
    float stickX = 0;
    float stickY = 0;
};

// Receives the mix a player hears: `count` frames of 48 kHz 16-bit stereo, left and right interleaved.
using AudioCapture = std::function<void(const int16_t* frames, size_t count)>;

// The sound device behind the engine's audio interface. The engine's AudioEngine records every
// request (for the state dump) and forwards it here.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Plays a one-shot effect at full gain; `path` is a resolved file path.
    virtual void playEffect(const std::string& path) = 0;
    /// Starts the background track (replacing any), looping forever when `loop`.
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    /// 0..1
    virtual void setMusicVolume(float volume) = 0;
    /// From now on every mixed frame also goes to `capture` (empty: stop); a device that mixes nothing
    /// ignores it.
    virtual void setCapture(AudioCapture) {}
    /// The host calls it at the end of every tick: a device without a clock of its own mixes the
    /// tick's frames now, one with a clock hands over what it mixed since the last call.
    virtual void endTick() {}
    /// Hands the device a sound decoded ahead (`path` resolved, `pcm` exactly what the device's own decode
    /// of it gives), so that playing it later decodes nothing; a device that decodes nothing ignores it.
    virtual void addDecodedSound(const std::string& path, PcmPtr pcm) {
        (void)path;
        (void)pcm;
    }
};

// Plays nothing and mixes nothing.
class NullAudioDevice final : public AudioDevice {
public:
    void playEffect(const std::string&) override {}
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void setMusicVolume(float) override {}
};

// A backend: where frames go, where input comes from, what plays sound.
//
// A porter's checklist. A new backend (see sdl/SdlPlatform and headless/HeadlessPlatform) provides:
// - frameSize(): the surface in physical pixels, from the first call on; a change is also reported as a
//   Resized event, and the Director lays the next screen out for it.
// - pollEvents(): touches in device pixels (origin top left; every finger of one event in one event),
//   the back key, Background and Foreground when the app is hidden and shown, Quit, and keys and
//   buttons as InputKey presses and releases through the ControlBindings the game gives (it binds
//   none of its own; everything held is released when the window loses the focus). Never blocks.
// - render(): rasterises the draw list (DrawList.h: triangles in design units sampling straight-alpha
//   pictures, a snapshot captured and then sampled by the radial transition), the design origin at the
//   bottom left of the list's canvas, black outside the canvas; presents it. Keeps each picture's
//   upload keyed by Texture::id and drops it once the Texture is gone.
// - screenshot(): the last rendered frame as a PNG, false (with a log line) when it is not written whole.
// - audio(): a device for the engine's sound requests; audio/MixerAudioDevice mixes them in software for
//   any backend that can hand 48 kHz 16-bit stereo frames to a sound output, or to nothing.
// - realTime(): true when the host paces ticks on the wall clock (a window), false when it steps them as
//   fast as it can (headless).
// The game's rules never read the wall clock or the frame rate: a backend changes how a run looks and
// sounds, never what happens in it.
class Platform {
public:
    virtual ~Platform() = default;
    /// The physical surface size in pixels.
    virtual Size frameSize() const = 0;
    /// Appends the events that arrived since the last call.
    virtual void pollEvents(std::vector<InputEvent>& out) = 0;
    /// Draws one frame. `scale` is device pixels per design unit (fixed-width policy).
    virtual void render(const DrawList& list, float scale) = 0;
    /// Writes the last rendered frame as a PNG of the device size; false (with a log line) on failure.
    virtual bool screenshot(const std::string& path) = 0;
    /// The sound device.
    virtual AudioDevice& audio() = 0;
    /// Uploads a picture ahead of its first draw (pictures decoded ahead of the screens that use them);
    /// backends without uploads ignore it.
    virtual void prepareTexture(const TexturePtr&) {}
    /// True when the platform paces ticks on wall time (a window); false for headless runs.
    virtual bool realTime() const = 0;
};

} // namespace eng

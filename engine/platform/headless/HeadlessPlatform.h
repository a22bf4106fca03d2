#pragma once

#include "platform/Platform.h"
#include "platform/audio/MixerAudioDevice.h"

namespace eng {

// A backend with no display and no sound device: a fixed frame size, no events of its own, frames
// counted and dropped, screenshots refused (the SDL backend's offscreen path takes those). Sound is
// mixed on the tick clock, 1,200 frames a tick, for whoever captures it.
class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(Size frameSize = {640, 960}) : frameSize_(frameSize) {}

    Size frameSize() const override { return frameSize_; }
    void setFrameSize(Size size) { frameSize_ = size; }
    void pollEvents(std::vector<InputEvent>&) override {}
    void render(const DrawList& list, float scale) override;
    bool screenshot(const std::string& path) override;
    AudioDevice& audio() override { return audio_; }
    bool realTime() const override { return false; }

    /// Frames rendered so far.
    uint64_t renderedFrames() const { return rendered_; }
    /// The list of the last render call (valid only while its owner keeps it).
    const DrawList* lastList() const { return last_; }
    float lastScale() const { return lastScale_; }

private:
    Size frameSize_;
    MixerAudioDevice audio_{MixerAudioDevice::Clock::Ticks};
    uint64_t rendered_ = 0;
    const DrawList* last_ = nullptr;
    float lastScale_ = 1;
};

} // namespace eng

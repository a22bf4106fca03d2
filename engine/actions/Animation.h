#pragma once

#include "assets/SpriteFrame.h"
#include "base/Ref.h"
#include "scene/Action.h"

#include <vector>

namespace eng {

// Frames with a delay per frame and a loop count: the data an Animate plays.
class Animation : public Ref {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const std::vector<SpriteFramePtr>& frames, float delay,
                                             unsigned loops = 1);
    void addSpriteFrame(SpriteFramePtr frame) { frames_.push_back(std::move(frame)); }
    const std::vector<SpriteFramePtr>& getFrames() const { return frames_; }
    void setDelayPerUnit(float seconds) { delay_ = toMicros(seconds); }
    float getDelayPerUnit() const { return static_cast<float>(static_cast<double>(delay_) / 1e6); }
    /// The delay per frame in microseconds (rounded once, so frame ticks are exact).
    Micros delayMicros() const { return delay_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    unsigned getLoops() const { return loops_; }
    /// delay × frames × loops.
    Micros totalMicros() const;

private:
    std::vector<SpriteFramePtr> frames_;
    Micros delay_ = 0;
    unsigned loops_ = 1;
};

} // namespace eng

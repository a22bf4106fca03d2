#pragma once

#include "scene/Action.h"
#include "scene/Scene.h"

namespace eng {

// A screen change: the incoming scene starts at once and runs normally, while a snapshot of the
// old screen is drawn over it as a fan that shrinks clockwise from 12 o'clock, so the revealing
// edge sweeps clockwise over the length. Input is off until it ends. Pass it to
// Director::replaceScene; the running scene becomes the incoming one.
class RadialWipeTransition : public Scene {
public:
    static RadialWipeTransition* create(float seconds, Scene* scene);
    Scene* getInScene() const { return inScene_.get(); }
    Micros getDurationMicros() const { return duration_; }
    std::string typeName() const override { return "RadialWipeTransition"; }

protected:
    RadialWipeTransition(Micros duration, Scene* scene) : inScene_(scene), duration_(duration) {}

private:
    RefPtr<Scene> inScene_;
    Micros duration_ = 0;
};

} // namespace eng

#pragma once

#include "base/Geometry.h"
#include "base/Ref.h"

#include <cstdint>

namespace eng {

// One finger, in design units (origin bottom left, y up).
class Touch : public Ref {
public:
    int getID() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    /// A new finger down at `at`.
    void begin(int id, Vec2 at) {
        id_ = id;
        start_ = previous_ = location_ = at;
    }
    /// The finger moved (or lifted) at `at`.
    void moveTo(Vec2 at) {
        previous_ = location_;
        location_ = at;
    }

private:
    int id_ = 0;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

} // namespace eng

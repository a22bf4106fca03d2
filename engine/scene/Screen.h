#pragma once

#include "base/Geometry.h"

namespace eng {

// The visible canvas in design units, as the Director last computed it (read by scenes and layers
// while they are built, so the scene floor needs no Director).
struct Screen {
    static Size visibleSize();
    static Vec2 visibleOrigin();
    /// Set by the Director whenever the fixed-width policy is applied.
    static void set(Size visible, Vec2 origin);
};

} // namespace eng

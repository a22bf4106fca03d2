#pragma once

#include "base/Geometry.h"

#include <vector>

namespace eng {

/// The polygon covering the part of `rect` swept clockwise from 12 o'clock between the fractions
/// `from` and `to` of a full turn (0 ≤ from ≤ to ≤ 1), as seen from the rectangle's centre (y up).
/// Returns the centre first, then the boundary points in clockwise order; triangles are
/// (centre, p[i], p[i+1]). Empty when the sweep is empty.
std::vector<Vec2> radialFan(const Rect& rect, float from, float to);

} // namespace eng

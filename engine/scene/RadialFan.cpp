#include "scene/RadialFan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {
namespace {

// The point where the ray from the centre at clockwise fraction `f` of a turn (0 = 12 o'clock)
// leaves the rectangle.
Vec2 boundaryPoint(const Rect& r, double f) {
    const double angle = f * 2 * std::numbers::pi;
    const double dx = std::sin(angle), dy = std::cos(angle);
    const double hw = r.size.width / 2, hh = r.size.height / 2;
    double t = 1e30;
    if (std::abs(dx) > 1e-12) t = std::min(t, hw / std::abs(dx));
    if (std::abs(dy) > 1e-12) t = std::min(t, hh / std::abs(dy));
    return {static_cast<float>(r.getMidX() + dx * t), static_cast<float>(r.getMidY() + dy * t)};
}

} // namespace

std::vector<Vec2> radialFan(const Rect& rect, float from, float to) {
    from = std::clamp(from, 0.0f, 1.0f);
    to = std::clamp(to, 0.0f, 1.0f);
    std::vector<Vec2> out;
    if (to <= from || rect.size.width <= 0 || rect.size.height <= 0) return out;
    // Clockwise fractions of the four corners, seen from the centre: top-right, bottom-right,
    // bottom-left, top-left.
    const double a = std::atan2(rect.size.width, rect.size.height) / (2 * std::numbers::pi);
    const double corners[4] = {a, 0.5 - a, 0.5 + a, 1 - a};
    const Vec2 cornerPoints[4] = {{rect.getMaxX(), rect.getMaxY()},
                                  {rect.getMaxX(), rect.getMinY()},
                                  {rect.getMinX(), rect.getMinY()},
                                  {rect.getMinX(), rect.getMaxY()}};
    out.push_back({rect.getMidX(), rect.getMidY()});
    out.push_back(boundaryPoint(rect, from));
    for (int i = 0; i < 4; ++i)
        if (corners[i] > from && corners[i] < to) out.push_back(cornerPoints[i]);
    out.push_back(boundaryPoint(rect, to));
    return out;
}

} // namespace eng

#pragma once

#include "platform/DrawList.h"

#include <cstddef>

namespace eng {

// How a run of triangles sampling one picture is drawn, the same in every renderer so that they show the
// same pixels.

/// True unless the picture has no transparent texel and every vertex is at full opacity: such a run covers
/// what is under it and is copied without blending.
bool runNeedsBlending(const Texture& texture, const Vertex* vertices, size_t count);

/// True when every triangle of the run maps texels one to one onto whole device pixels (a sprite at scale 1
/// on an integer position), where nearest sampling is pixel-exact; anything scaled, turned or between
/// pixels is filtered. Device x = ox + x * scale, device y = bottom - y * scale.
bool runIsTexelExact(const Vertex* vertices, size_t count, float ox, float bottom, float scale);

/// Where a frame's canvas lies in a target of device pixels. Design (0, 0) is the canvas's bottom left
/// corner: device x = ox + x * scale, device y = bottom - y * scale. A canvas that leaves bands in the
/// target is clipped to its rectangle (x, y, width, height, in device pixels from the top left), so the
/// bands stay as cleared; an empty canvas means the whole target.
struct CanvasPlacement {
    float ox = 0;
    float bottom = 0;
    bool clip = false;
    int x = 0, y = 0, width = 0, height = 0;
};
CanvasPlacement placeCanvas(const DrawList& list, int targetWidth, int targetHeight);

} // namespace eng

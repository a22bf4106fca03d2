/*
 * Decides from a run's vertices and its picture whether it needs blending and whether nearest
 * sampling reproduces it exactly, and places a frame's canvas in the target. The ox and bottom
 * that placeCanvas yields are what runIsTexelExact takes, so both use one mapping.
 */
#include "platform/sdl/RunSampling.h"

#include <cmath>

namespace eng {

bool runNeedsBlending(const Texture& texture, const Vertex* vertices, size_t count) {
    if (!texture.opaque) return true;
    for (size_t i = 0; i < count; ++i)
        if (vertices[i].color.a != 255) return true;
    return false;
}

bool runIsTexelExact(const Vertex* src, size_t count, float ox, float bottom, float scale) {
    for (size_t i = 0; i + 3 <= count; i += 3) {
        // This offset must be whole and the same at all three corners: at scale 1 with ox 10, x 5
        // and u 2 give 13, while x 5.5 gives 13.5 and fails.
        const float dx = ox + src[i].pos.x * scale - src[i].uv.x;
        const float dy = bottom - src[i].pos.y * scale - src[i].uv.y;
        if (dx != std::floor(dx) || dy != std::floor(dy)) return false;
        for (size_t k = i + 1; k < i + 3; ++k)
            if (ox + src[k].pos.x * scale - src[k].uv.x != dx ||
                bottom - src[k].pos.y * scale - src[k].uv.y != dy)
                return false;
    }
    return true;
}

CanvasPlacement placeCanvas(const DrawList& list, int targetWidth, int targetHeight) {
    CanvasPlacement p;
    const Rect& canvas = list.canvas;
    // One side at zero or below is enough to select the whole target, unclipped.
    const bool whole = canvas.size.width <= 0 || canvas.size.height <= 0;
    p.ox = whole ? 0.0f : canvas.origin.x;
    p.bottom = whole ? static_cast<float>(targetHeight) : canvas.getMaxY();
    p.clip = !whole && (canvas.origin.x > 0 || canvas.origin.y > 0 ||
                        canvas.size.width < static_cast<float>(targetWidth) ||
                        canvas.size.height < static_cast<float>(targetHeight));
    if (p.clip) {
        p.x = static_cast<int>(canvas.origin.x), p.y = static_cast<int>(canvas.origin.y);
        p.width = static_cast<int>(canvas.size.width), p.height = static_cast<int>(canvas.size.height);
    }
    return p;
}

} // namespace eng

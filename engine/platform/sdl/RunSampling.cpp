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

} // namespace eng

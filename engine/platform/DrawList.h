#pragma once

#include "base/Color.h"
#include "base/Geometry.h"
#include "platform/Texture.h"

#include <cstdint>
#include <vector>

namespace eng {

// One vertex of a textured triangle: position in design units (origin bottom left, y up),
// texture coordinate in texels of the texture (origin top left), colour = tint with alpha = opacity.
struct Vertex {
    Vec2 pos;
    Vec2 uv;
    Color4B color;
};

// The plain draw commands the scene hands a backend. The scene resolves every transform, atlas
// rotation, trim, flip and radial clip into triangles; a backend only rasterises.
struct DrawCommand {
    enum class Kind : uint8_t {
        Triangles,       // `vertexCount` vertices from `firstVertex`, three per triangle, sampling `texture`
        CaptureSnapshot, // render commands [firstCommand, firstCommand + commandCount) of `snapshot` into the
                         // snapshot target
        SnapshotTriangles // triangles sampling the snapshot; uv in design units of the snapshot (origin
                          // bottom left)
    };
    Kind kind = Kind::Triangles;
    TexturePtr texture;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// The commands of one frame, in painter's order. Reused frame to frame (clear keeps capacity).
struct DrawList {
    Size designSize; // the visible size in design units
    // Where the design canvas lies in the frame, in device pixels (origin top left, y down): design (0, 0)
    // is its bottom left corner and nothing is drawn outside it. An empty rectangle means the whole frame.
    Rect canvas;
    std::vector<Vertex> vertices;
    std::vector<DrawCommand> commands;
    // The old screen's frame for a radial transition: drawn once into an offscreen target on the tick
    // a CaptureSnapshot command appears, then sampled by SnapshotTriangles until the transition ends.
    const DrawList* snapshot = nullptr;

    void clear() {
        vertices.clear();
        commands.clear();
        snapshot = nullptr;
    }
    /// Appends a textured quad (corners bl, br, tr, tl and their texel coordinates) as two triangles,
    /// merging with the previous command when it samples the same texture.
    void addQuad(const TexturePtr& texture, const Vec2 pos[4], const Vec2 uv[4], Color4B color);
    /// Appends raw triangles sampling `texture` (merged like addQuad).
    void addTriangles(const TexturePtr& texture, const Vertex* verts, size_t count);
};

} // namespace eng

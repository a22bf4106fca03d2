#pragma once

#include "platform/DrawList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// What draws a frame's draw list for the SDL backend: our OpenGL ES 3 renderer (GlesRenderer) or SDL's
// own renderers (SdlRenderer). Both show the same pixels for the same list; the backend picks one when it
// opens and hands every frame to it.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    /// The target's size in pixels; false when it cannot be asked (the backend then uses its own size).
    virtual bool outputSize(int& w, int& h) const = 0;
    /// Clears the target and draws `list` into it (the snapshot target must be captured first).
    virtual void draw(const DrawList& list, float scale, int frameWidth, int frameHeight) = 0;
    /// Draws `snapshot` into the offscreen target that SnapshotTriangles sample.
    virtual void captureSnapshot(const DrawList& snapshot, float scale, int frameWidth, int frameHeight) = 0;
    /// Shows what was drawn.
    virtual void present() = 0;
    /// The target as RGBA8 rows top to bottom.
    virtual bool readPixels(std::vector<uint8_t>& rgba, int width, int height) = 0;
    /// Uploads `texture` now unless it already is.
    virtual void prepare(const TexturePtr& texture) = 0;
    /// Pictures currently uploaded (tests check that dead ones are dropped).
    virtual size_t uploadCount() const = 0;
};

} // namespace eng

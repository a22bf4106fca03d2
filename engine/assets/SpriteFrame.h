#pragma once

#include "base/Geometry.h"
#include "platform/Texture.h"

#include <memory>
#include <string>

namespace eng {

// A named sub-picture of a sheet. A trimmed frame keeps only its opaque part (`rect`) and remembers
// where that part sat in the untrimmed picture, so a sprite can draw it at the same place.
struct SpriteFrame {
    std::string name;
    TexturePtr texture;   // never null for a frame from the cache
    Rect rect;            // texels in the sheet, top-left origin, unrotated w,h
    bool rotated = false; // stored 90° clockwise in the sheet (it covers rect.size.height x width texels)
    Vec2 offset;          // of the trimmed rect's centre from the source's centre, y up, design units
    Size originalSize;    // untrimmed, design units (texels ÷ the texture's scale)
};

using SpriteFramePtr = std::shared_ptr<const SpriteFrame>;

} // namespace eng

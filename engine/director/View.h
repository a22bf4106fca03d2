#pragma once

#include "base/Geometry.h"

#include <functional>
#include <string>

namespace eng {

enum class ResolutionPolicy { FIXED_WIDTH };

// The pixel format asked of the display surface.
struct SurfaceAttributes {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

// The display surface: its frame (physical) size and the design resolution laid over it.
// Fixed-width policy: scale = frame width ÷ design width, visible size = design width ×
// ceil(frame height ÷ scale), origin (0, 0).
class View {
public:
    /// A view for a window `rect` (points) at `zoom` (the frame size is rect × zoom until set).
    static View* createWithRect(const std::string& title, const Rect& rect, float zoom = 1.0f);
    View(std::string title, Size frameSize);

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    /// Sets the frame size and applies the policy again.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    /// Device pixels per design unit.
    float getScale() const { return scale_; }
    /// A device point (pixels, origin top left, y down) in design units (origin bottom left, y up).
    Vec2 deviceToDesign(float px, float py) const;
    const std::string& getTitle() const { return title_; }
    /// Called after every application of the policy (the Director passes the new size on to screens).
    void setPolicyListener(std::function<void()> listener) { policyListener_ = std::move(listener); }

    /// The attributes for the surface to be created (process-wide).
    static void setSurfaceAttributes(const SurfaceAttributes& attributes);
    static SurfaceAttributes getSurfaceAttributes();

private:
    void applyPolicy();

    std::string title_;
    Size frameSize_;
    Size requestedDesign_{640, 960};
    Size designSize_{640, 960};
    Size visibleSize_{640, 960};
    float scale_ = 1;
    std::function<void()> policyListener_;
};

} // namespace eng

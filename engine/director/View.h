#pragma once

#include "base/Geometry.h"

#include <functional>
#include <string>

namespace eng {

enum class ResolutionPolicy { FIXED_WIDTH };

/// The canvas inside a frame of `frame` device pixels: origin top left, whole pixels (see View).
Rect canvasInFrame(Size frame);

// The pixel format asked of the display surface.
struct SurfaceAttributes {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

// The display surface: its frame (physical) size, the portrait canvas inside it, and the design
// resolution laid over the canvas.
//
// The canvas is the largest rectangle that fits the frame and has the frame's shape clamped to between
// 9:21 and 2:3 (width over height: the phones and tablets the game is laid out for), centred; whatever of
// the frame lies outside it is a band that shows nothing and takes no touches. Every phone shape fills
// its frame; a landscape or very tall desktop window gets bands.
// Fixed-width policy on the canvas: scale = canvas width ÷ design width, visible size = design width ×
// ceil(canvas height ÷ scale), origin (0, 0). A screen shown at another shape than it was built for is
// fitted whole into the frame (see setShownDesignSize).
class View {
public:
    /// A view for a window `rect` (points) at `zoom` (the frame size is rect × zoom until set).
    static View* createWithRect(const std::string& title, const Rect& rect, float zoom = 1.0f);
    View(std::string title, Size frameSize);

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    /// Sets the frame size and applies the policy again.
    void setFrameSize(float width, float height);
    /// The design size of the screen being shown (it was laid out for the visible size of its day). The
    /// canvas is then the largest rectangle of that shape in the frame, so a screen built before a resize
    /// stays whole; new screens read the policy's visible size and fill the canvas again. {0, 0}: none.
    void setShownDesignSize(Size design);
    Size getFrameSize() const { return frameSize_; }
    /// The canvas in device pixels (origin top left, y down), whole pixels.
    Rect getCanvasRect() const { return canvas_; }
    Size getVisibleSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    /// Device pixels per design unit on the canvas.
    float getScale() const { return scale_; }
    /// A device point (pixels, origin top left, y down) in design units (origin bottom left, y up).
    Vec2 deviceToDesign(float px, float py) const;
    /// A design point as a device point; the inverse of deviceToDesign.
    Vec2 designToDevice(float x, float y) const;
    /// True when a device point lies on the canvas (its edges included), not in a band.
    bool canvasContains(float px, float py) const;
    const std::string& getTitle() const { return title_; }
    /// Called after every application of the policy (the Director passes the new size on to screens).
    void setPolicyListener(std::function<void()> listener) { policyListener_ = std::move(listener); }

    /// The attributes for the surface to be created (process-wide).
    static void setSurfaceAttributes(const SurfaceAttributes& attributes);
    static SurfaceAttributes getSurfaceAttributes();

private:
    void applyPolicy();
    void fitShown();

    std::string title_;
    Size frameSize_;
    Rect canvas_;
    Size shown_;
    Size requestedDesign_{640, 960};
    Size designSize_{640, 960};
    Size visibleSize_{640, 960};
    float scale_ = 1;
    std::function<void()> policyListener_;
};

} // namespace eng

#include "director/View.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
SurfaceAttributes surfaceAttributes;

// The canvas's narrowest and widest shapes, width over height. Wider than 2:3 the visible height falls
// below 960 and the panels' buttons, placed from the screen's middle, come down onto the battle's squad
// button.
constexpr double kNarrowest = 9.0 / 21.0;
constexpr double kWidest = 2.0 / 3.0;
} // namespace

Rect canvasInFrame(Size frame) {
    const double fw = frame.width, fh = frame.height;
    double cw = fw, ch = fh;
    // The widest canvas rounds its width down, so that its visible height is never below the 2:3 one.
    if (fw > fh * kWidest)
        cw = std::max(1.0, std::floor(fh * kWidest + 1e-6));
    else if (fw < fh * kNarrowest)
        ch = std::max(1.0, std::round(fw / kNarrowest));
    const double x = std::floor((fw - cw) / 2), y = std::floor((fh - ch) / 2);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(cw), static_cast<float>(ch)};
}

View* View::createWithRect(const std::string& title, const Rect& rect, float zoom) {
    return new View(title, {rect.size.width * zoom, rect.size.height * zoom});
}

View::View(std::string title, Size frameSize) : title_(std::move(title)), frameSize_(frameSize) {
    applyPolicy();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    requestedDesign_ = {width, height};
    applyPolicy();
}

void View::setFrameSize(float width, float height) {
    frameSize_ = {width, height};
    applyPolicy();
}

void View::applyPolicy() {
    const float designWidth = requestedDesign_.width > 0 ? requestedDesign_.width : 640;
    // A frame without area would give a zero scale and a division by zero below, so the requested
    // design size is used at scale 1.
    if (frameSize_.width <= 0 || frameSize_.height <= 0) {
        scale_ = 1;
        canvas_ = {0, 0, requestedDesign_.width, requestedDesign_.height};
        designSize_ = visibleSize_ = requestedDesign_;
        if (policyListener_) policyListener_();
        return;
    }
    canvas_ = canvasInFrame(frameSize_);
    // Fixed width: one scale for both axes, the height follows the canvas's aspect ratio (rounded up so
    // the design always covers the canvas).
    scale_ = canvas_.size.width / designWidth;
    // The small subtraction keeps float noise just above a whole number from adding a unit. An
    // 810×1080 canvas at design width 640 has scale 1.265625, so 853.33 becomes 854.
    const double height =
        std::ceil(static_cast<double>(canvas_.size.height) / static_cast<double>(scale_) - 1e-4);
    designSize_ = visibleSize_ = {designWidth, static_cast<float>(height)};
    // Runs before the listener, so that the listener sees the final canvas and scale.
    fitShown();
    if (policyListener_) policyListener_();
}

void View::setShownDesignSize(Size design) {
    shown_ = design;
    // Without a usable frame the size is just stored; the next setFrameSize with a real size
    // applies it.
    if (frameSize_.width > 0 && frameSize_.height > 0) applyPolicy();
}

void View::fitShown() {
    if (shown_.width <= 0 || shown_.height <= 0 || shown_ == visibleSize_) return;
    // The largest rectangle of the shown screen's shape in the frame, centred, in whole pixels.
    const double fw = frameSize_.width, fh = frameSize_.height;
    const double aspect = static_cast<double>(shown_.width) / static_cast<double>(shown_.height);
    double cw = fw, ch = std::round(fw / aspect);
    // Full width is tried first. For a 640×960 screen in a 1920×1080 frame that needs a height of
    // 2880, so height is capped at 1080 and the width becomes 720.
    if (ch > fh) {
        ch = fh;
        cw = std::round(fh * aspect);
    }
    cw = std::max(1.0, cw);
    ch = std::max(1.0, ch);
    canvas_ = {static_cast<float>(std::floor((fw - cw) / 2)), static_cast<float>(std::floor((fh - ch) / 2)),
               static_cast<float>(cw), static_cast<float>(ch)};
    scale_ = canvas_.size.width / shown_.width;
}

// The design origin sits at the canvas's bottom left corner.
Vec2 View::deviceToDesign(float px, float py) const {
    // Device y grows downwards and design y upwards, so y is measured back from the canvas's
    // bottom edge.
    return {(px - canvas_.origin.x) / scale_, (canvas_.getMaxY() - py) / scale_};
}

Vec2 View::designToDevice(float x, float y) const {
    return {canvas_.origin.x + x * scale_, canvas_.getMaxY() - y * scale_};
}

bool View::canvasContains(float px, float py) const {
    return px >= canvas_.getMinX() && px <= canvas_.getMaxX() && py >= canvas_.getMinY() &&
           py <= canvas_.getMaxY();
}

void View::setSurfaceAttributes(const SurfaceAttributes& attributes) {
    surfaceAttributes = attributes;
}

SurfaceAttributes View::getSurfaceAttributes() {
    return surfaceAttributes;
}

} // namespace eng

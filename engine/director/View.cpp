#include "director/View.h"

#include <cmath>

namespace eng {
namespace {
SurfaceAttributes surfaceAttributes;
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
    if (frameSize_.width <= 0 || frameSize_.height <= 0) {
        scale_ = 1;
        designSize_ = visibleSize_ = requestedDesign_;
        if (policyListener_) policyListener_();
        return;
    }
    // Fixed width: one scale for both axes, the height follows the aspect ratio (rounded up so the
    // canvas always covers the surface).
    scale_ = frameSize_.width / designWidth;
    const double height =
        std::ceil(static_cast<double>(frameSize_.height) / static_cast<double>(scale_) - 1e-4);
    designSize_ = visibleSize_ = {designWidth, static_cast<float>(height)};
    if (policyListener_) policyListener_();
}

Vec2 View::deviceToDesign(float px, float py) const {
    return {px / scale_, (frameSize_.height - py) / scale_};
}

void View::setSurfaceAttributes(const SurfaceAttributes& attributes) {
    surfaceAttributes = attributes;
}

SurfaceAttributes View::getSurfaceAttributes() {
    return surfaceAttributes;
}

} // namespace eng

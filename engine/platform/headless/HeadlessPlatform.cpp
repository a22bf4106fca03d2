/*
 * Counts each rendered frame and notes its list and scale without drawing, and answers every
 * screenshot with a refusal.
 */
#include "platform/headless/HeadlessPlatform.h"

#include "base/Log.h"

namespace eng {

void HeadlessPlatform::render(const DrawList& list, float scale) {
    ++rendered_;
    last_ = &list;
    lastScale_ = scale;
}

bool HeadlessPlatform::screenshot(const std::string& path) {
    log("screenshot %s: the headless backend does not rasterise", path.c_str());
    return false;
}

} // namespace eng

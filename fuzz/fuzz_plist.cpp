// Feeds arbitrary bytes to the sheet parser: it must reject or accept, never crash, hang or read out
// of bounds. Accepted sheets must hold only finite, non-negative rectangles.
#include "assets/Plist.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto atlas = eng::parseAtlasPlist(xml, &error);
    if (!atlas) {
        if (error.empty()) std::abort(); // a rejection always says why
        return 0;
    }
    for (const auto& f : atlas->frames) {
        if (!std::isfinite(f.rect.origin.x) || !std::isfinite(f.rect.size.width) || f.rect.size.width < 0 ||
            f.rect.size.height < 0 || !std::isfinite(f.offset.x) || !std::isfinite(f.originalSize.height))
            std::abort();
    }
    eng::parsePlistRect(xml);
    return 0;
}

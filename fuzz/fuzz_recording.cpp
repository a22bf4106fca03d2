// Any bytes give a recording's header or a FILE:LINE error; a header that parses holds values the
// command line would take, and its end (when it has one) is not before its last command.
#include "CommandLine.h"
#include "InputScript.h"
#include "Recording.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = app::parseRecordingHeader(text, "fuzz.txt");
    if (!result.header) {
        if (result.error.rfind("fuzz.txt:", 0) != 0) std::abort();
        return 0;
    }
    const app::RecordingHeader& h = *result.header;
    if (h.deviceWidth < 1 || h.deviceHeight < 1 || h.deviceWidth > app::kMaxDeviceSide ||
        h.deviceHeight > app::kMaxDeviceSide || h.deviceWidth * app::kMaxDeviceAspect < h.deviceHeight ||
        h.deviceHeight * app::kMaxDeviceAspect < h.deviceWidth)
        std::abort();
    if (h.clock < 0 || h.clock > app::kMaxClockSeconds) std::abort();
    if (h.endTick && *h.endTick < h.lastCommandTick) std::abort();
    if (!h.hasSave && !h.save.empty()) std::abort();
    if (h.format != 1 && h.format != app::kRecordingFormat) std::abort();
    // The replay then reads the same bytes as its input script.
    const auto script = app::parseInputScript(text, "fuzz.txt");
    if (!script.script && script.error.rfind("fuzz.txt:", 0) != 0) std::abort();
    return 0;
}

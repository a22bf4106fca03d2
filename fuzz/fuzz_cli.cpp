// Any argument vector gives options, or an exit status with a message; never an exception or a crash.
#include "CommandLine.h"
#include "Lab.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arguments are separated by NUL bytes, as in a real argv.
    std::vector<std::string> args{"squadrun"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    // The lab program's command line: the game's flags and the tools'.
    static const app::FlagExtension labFlags = app::labExtension().flags;
    auto result = app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), labFlags);
    if (result.exitCode && *result.exitCode != 0 && *result.exitCode != 2) std::abort();
    if (result.exitCode == 2 && result.error.empty()) std::abort();
    if (!result.exitCode) {
        const auto& o = result.options;
        if (o.deviceWidth < 1 || o.deviceHeight < 1 || o.deviceWidth > app::kMaxDeviceSide ||
            o.deviceHeight > app::kMaxDeviceSide || o.deviceWidth > app::kMaxDeviceAspect * o.deviceHeight ||
            o.deviceHeight > app::kMaxDeviceAspect * o.deviceWidth)
            std::abort();
        if (o.frames && *o.frames < 0) std::abort();
        if (o.clock && (*o.clock < 0 || *o.clock > app::kMaxClockSeconds)) std::abort();
    }
    return 0;
}

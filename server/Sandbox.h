#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board {

struct Limits {
    int cpuSeconds = 60;     // the replay's processor time
    int wallSeconds = 120;   // its time on the clock
    int64_t memoryMb = 1024; // its resident memory
};

struct ChildOutcome {
    enum class How { Exited, Signalled, CpuLimit, WallLimit, MemoryLimit, NotStarted } how = How::NotStarted;
    int code = 0;       // the exit status or the signal
    std::string output; // the end of what it wrote to standard output and error
};

/// Runs `argv` in `dir` (its standard output and error to a file there) under the limits, and waits for
/// it. The child gets its own process group, which is killed whole when a limit is passed, and dies
/// with the thread that started it.
ChildOutcome runLimited(const std::vector<std::string>& argv, const std::string& dir, const Limits& limits);

} // namespace board

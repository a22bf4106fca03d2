#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

// Input kept for a crash file: the last kCrashWindowTicks ticks of a run's input as script lines, in
// memory, behind a recording's header. On SIGSEGV, SIGABRT, SIGBUS or SIGFPE the handler writes the
// header and those lines to a crash file in the state folder, with only async-signal-safe calls, and
// says where it is in one line on standard error; `--replay` of that file plays the run again.
//
// The handler may interrupt `append` at any instruction, so what it reads is published through
// atomics: a span (buffer, begin, end) is filled before it becomes the current one, and only bytes
// below `end` are ever read. A buffer left behind by a compaction lives until the next compaction, so
// a handler that picked it up just before the switch still reads valid memory.
class CrashLog {
public:
    /// Ten minutes at 40 ticks a second.
    static constexpr int64_t kCrashWindowTicks = 24000;

    CrashLog() = default;
    CrashLog(const CrashLog&) = delete;
    CrashLog& operator=(const CrashLog&) = delete;

    /// The recording header the crash file starts with (device, clock, save, version, command line).
    void setHeader(std::string text);
    /// Adds the script lines of `tick` (may be empty) and forgets ticks older than the window.
    void append(int64_t tick, const std::string& lines);

    /// Where a crash file goes: `folder`/crash-START-PID.txt, the folder made (with its parents) only
    /// when a crash happens.
    void setCrashFolder(const std::string& folder, int64_t startSeconds);

    /// Writes the crash file for `signal` with only async-signal-safe calls; the text of the one line
    /// for standard error goes to `line` (at most `lineSize` bytes, always terminated). True when the
    /// file was written whole.
    bool writeCrashFile(int signal, char* line, size_t lineSize) const;

    /// The bytes the crash file would hold now, for tests.
    std::string crashFileText(int signal) const;
    const std::string& crashFilePath() const { return path; }
    /// The first tick whose input is still kept (1 until the window has moved).
    int64_t firstKeptTick() const { return firstKept; }

    /// Makes this log the one the handlers write and installs them (with an alternate stack, so a
    /// stack overflow is caught too); the handlers of before come back with `uninstall`, and are the
    /// ones the signal goes on to after the crash file is written.
    void install();
    void uninstall();

private:
    struct Span {
        std::unique_ptr<char[]> buffer;
        size_t capacity = 0;
        std::atomic<size_t> begin{0};
        std::atomic<size_t> end{0};
    };
    struct TickStart {
        int64_t tick;
        size_t offset;
    };

    void compact(size_t extra);
    // The text that follows the kept lines: a note of where the run crashed and the end tick.
    static size_t formatTrailer(int signal, int64_t tick, char* out, size_t size);

    std::string header;
    std::string path;
    std::vector<std::string> folders; // the crash folder and its parents, outermost first
    Span spans[2];
    std::atomic<Span*> current{nullptr};
    std::vector<TickStart> starts; // ticks with lines, from the oldest kept; offsets into the current span
    size_t startsHead = 0;         // starts before this index are out of the window
    std::atomic<int64_t> lastTick{0};
    int64_t firstKept = 1;
    std::atomic<bool> dropped{false};
    [[maybe_unused]] bool installed = false; // not on a page, which has no signals
};

/// The folder for state that is not a save (the window's place, crash files): userFolder's State folder,
/// "" when there is none.
std::string stateFolder();

/// `args` as one line a shell would read back the same (words with special characters single-quoted).
std::string commandLineText(int argc, const char* const* argv);

} // namespace app

/*
 * Keeps a run's recent input in two alternating buffers and, when the process gets a fatal signal,
 * writes header, input and trailer to disk before passing the signal on. The run thread calls
 * append once per tick, and compact moves the live bytes into the other buffer when space runs
 * short. onCrash reaches the log through gActive and calls writeCrashFile, which uses strings
 * prepared beforehand because a handler must not allocate. The header and crash folder are plain
 * strings that the handler reads without synchronisation, so set them before install, and call
 * uninstall before the log is destroyed.
 */
#include "CrashLog.h"

#include "UserFolders.h"

#include "UserFolders.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

constexpr size_t kFirstCapacity = size_t{1} << 20;
// A page or node has no signals to catch: the log is kept, and nothing writes it.
#ifndef __EMSCRIPTEN__
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
// A stack for the handler of its own: a stack overflow leaves none to run it on.
constexpr size_t kAltStackSize = size_t{64} << 10;
stack_t gStackBefore{};
std::atomic<const CrashLog*> gActive{nullptr};
// Earlier handlers, at the same index as their signal in kSignals; onCrash and uninstall both rely
// on that pairing.
struct sigaction gBefore[std::size(kSignals)];
// Allocated by the first install and kept after uninstall. An alternate stack belongs to one
// thread, here the one that calls install.
std::unique_ptr<char[]> gAltStack;
#endif

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    }
    return "a signal";
}

// Decimal digits of `value` into `out` (room for 21); the count written. No locale, no allocation.
size_t formatWhole(int64_t value, char* out) {
    char digits[24];
    size_t n = 0;
    const bool negative = value < 0;
    // Negating as unsigned also covers the lowest int64_t, whose magnitude does not fit in the
    // signed type.
    uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The loop runs at least once, so 0 gives one digit. Digits come out lowest first: -407 is
    // stored as 7, 0, 4, then copied backwards after the sign, and 4 is returned. No terminator is
    // written.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    size_t k = 0;
    if (negative) out[k++] = '-';
    while (n)
        out[k++] = digits[--n];
    return k;
}

// Appends to a fixed buffer, cutting what does not fit; async-signal-safe.
struct LineBuilder {
    char* out;
    size_t size;
    size_t used = 0;
    void add(const char* text, size_t n) {
        if (size == 0) return;
        // One byte is held back for the terminator, so used stays at or below size - 1 and this
        // cannot wrap. With size 8 and used 5, two more characters fit.
        const size_t room = size - 1 - used;
        n = std::min(n, room);
        std::memcpy(out + used, text, n);
        used += n;
        out[used] = '\0';
    }
    void add(const char* text) { add(text, std::strlen(text)); }
    void add(int64_t value) {
        char digits[24];
        add(digits, formatWhole(value, digits));
    }
};

// Carries on after a short write and retries when a signal interrupts it. On false, errno still
// holds the reason, which writeCrashFile reports.
bool writeAll(int fd, const char* data, size_t size) {
    while (size) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

#ifndef __EMSCRIPTEN__
void onCrash(int signal, siginfo_t* info, void*) {
    // Stays set once taken, so the crash file is attempted at most once per process, even if
    // writing it raises another of the signals.
    static std::atomic<bool> busy{false};
    // A second thread crashing while the first writes goes straight on to the handler of before.
    if (!busy.exchange(true)) {
        const int savedErrno = errno;
        if (const CrashLog* log = gActive.load()) {
            char line[1200];
            log->writeCrashFile(signal, line, sizeof line);
            writeAll(STDERR_FILENO, line, std::strlen(line));
        }
        errno = savedErrno;
    }
    // The handler of before (the default: a core dump; or a sanitizer's report) takes the signal from
    // here. A fault returns to the faulting instruction, which faults again into it with its true
    // address; a signal that was sent (abort, kill) has to be sent again.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == signal) ::sigaction(signal, &gBefore[i], nullptr);
    // A code of zero or below marks a signal sent by a process rather than raised by a fault. The
    // signal is blocked while its handler runs, so the raised one waits until this function
    // returns and then meets the restored handler.
    if (!info || info->si_code <= 0) ::raise(signal);
}
#endif

bool isShellSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("_-./=:,+@%", c) != nullptr;
}

} // namespace

void CrashLog::setHeader(std::string text) {
    header = std::move(text);
    // The note, the script lines or the trailer follow directly, and each must start on its own
    // line.
    if (!header.empty() && header.back() != '\n') header += '\n';
}

void CrashLog::setCrashFolder(const std::string& folder, int64_t startSeconds) {
    folders.clear();
    path.clear();
    // A folder that is empty or relative leaves the path empty, which writeCrashFile reports as
    // having no crash file.
    if (folder.empty() || folder[0] != '/') return;
    // Starting at 1 skips the root slash. "/home/u/state" gives "/home", "/home/u" and then the
    // folder itself, the order in which mkdir needs them.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        folders.push_back(folder.substr(0, slash));
    folders.push_back(folder);
    path = folder + "/crash-" + std::to_string(startSeconds) + "-" + std::to_string(::getpid()) + ".txt";
}

// Ticks must arrive in rising order, since the window is trimmed from the front. The harness calls
// this before the Director runs the tick, so a crash inside a tick is reported with that tick's
// own input.
void CrashLog::append(int64_t tick, const std::string& lines) {
    lastTick.store(tick);
    if (tick > kCrashWindowTicks) {
        // At tick 24001 this becomes 2, so tick 1 falls out. Only ticks that had lines have an
        // entry in starts, so dropped is set only when real input is lost.
        firstKept = tick - kCrashWindowTicks + 1;
        while (startsHead < starts.size() && starts[startsHead].tick < firstKept) {
            ++startsHead;
            dropped.store(true);
        }
    }
    Span* span = current.load();
    if (span) {
        const size_t end = span->end.load();
        // With no tick left in the window, begin meets end and the live range is empty.
        span->begin.store(startsHead < starts.size() ? starts[startsHead].offset : end);
        // Forgotten bytes are given back once they are half of the buffer.
        if (span->begin.load() > span->capacity / 2) compact(0);
    }
    // Checked after the trimming, so that ticks without input still move the window.
    if (lines.empty()) return;
    span = current.load();
    // The first lines of a run find no span yet. compact leaves room for the new lines and
    // switches spans, hence the reload.
    if (!span || span->end.load() + lines.size() > span->capacity) {
        compact(lines.size());
        span = current.load();
    }
    const size_t end = span->end.load();
    starts.push_back({tick, end});
    std::memcpy(span->buffer.get() + end, lines.data(), lines.size());
    // Published after the copy: a handler that interrupts earlier sees the old end and misses the
    // new lines rather than reading half of them.
    span->end.store(end + lines.size());
}

// Copies the live bytes to the front of the other span with room for `extra` more, then makes it
// current.
void CrashLog::compact(size_t extra) {
    Span* old = current.load();
    Span* next = old == &spans[0] ? &spans[1] : &spans[0];
    const size_t begin = old ? old->begin.load() : 0;
    const size_t live = old ? old->end.load() - begin : 0;
    const size_t need = live + extra;
    size_t capacity = std::max(kFirstCapacity, next->capacity);
    // Capacity at least twice the need keeps compactions rare. A need of 700,000 bytes doubles the
    // first 1,048,576 to 2,097,152.
    while (capacity < need * 2)
        capacity *= 2;
    // The span taken over was retired by the compaction before this one: no handler still reads it.
    if (next->capacity != capacity) {
        next->buffer.reset(new char[capacity]);
        next->capacity = capacity;
    }
    if (live) std::memcpy(next->buffer.get(), old->buffer.get() + begin, live);
    next->begin.store(0);
    next->end.store(live);
    // Must follow the copy and both offsets, because a handler may use the span from this store
    // on.
    current.store(next);
    starts.erase(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(startsHead));
    startsHead = 0;
    // The kept bytes now start at 0: with begin at 600, an offset of 650 becomes 50.
    for (TickStart& s : starts)
        s.offset -= begin;
}

// Returns the length without the terminator. The longest trailer is 77 characters, so the callers'
// 96 bytes hold it uncut.
size_t CrashLog::formatTrailer(int signal, int64_t tick, char* out, size_t size) {
    LineBuilder b{out, size};
    b.add("# crashed at tick ");
    b.add(tick);
    b.add(" (");
    b.add(signalName(signal));
    b.add(")\n# end ");
    b.add(tick);
    b.add("\n");
    return b.used;
}

bool CrashLog::writeCrashFile(int signal, char* line, size_t lineSize) const {
    const int64_t tick = lastTick.load();
    LineBuilder message{line, lineSize};
    message.add("squadrun: crashed (");
    message.add(signalName(signal));
    message.add(") at tick ");
    message.add(tick);
    message.add("; the save on disk is intact (a save is replaced whole or not at all); ");
    if (path.empty()) {
        message.add("no crash file: neither XDG_STATE_HOME nor HOME names a folder\n");
        return false;
    }
    for (const std::string& folder : folders)
        ::mkdir(folder.c_str(), 0700); // one that exists already is fine; a real failure shows at open
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // Saved at once, since later calls may overwrite errno.
    int error = ok ? 0 : errno;
    if (ok) {
        ok = writeAll(fd, header.data(), header.size());
        if (dropped.load()) {
            static constexpr char kNote[] =
                "# only the last ten minutes of input are kept: a replay from the "
                "save above may part from the run\n";
            ok = ok && writeAll(fd, kNote, sizeof kNote - 1);
        }
        if (const Span* span = current.load()) {
            const size_t end = span->end.load();
            // Another thread may still be appending and move begin past the end just read; the
            // clamp keeps the length from wrapping.
            const size_t begin = std::min(span->begin.load(), end);
            ok = ok && writeAll(fd, span->buffer.get() + begin, end - begin);
        }
        char trailer[96];
        ok = ok && writeAll(fd, trailer, formatTrailer(signal, tick, trailer, sizeof trailer));
        if (!ok) error = errno;
        // Runs even after a failed write, but the first error is the one reported.
        if (::fsync(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        ::close(fd);
    }
    if (ok) {
        message.add("the crash file is ");
        message.add(path.c_str());
        message.add(" (squadrun --replay FILE plays the run again)\n");
    } else {
        message.add("the crash file ");
        message.add(path.c_str());
        message.add(" could not be written: ");
        // strerror is not async-signal-safe; the number is.
        message.add("errno ");
        message.add(error);
        message.add("\n");
    }
    return ok;
}

// Same layout as writeCrashFile, but it allocates, so it must not be called from a handler.
std::string CrashLog::crashFileText(int signal) const {
    std::string text = header;
    if (dropped.load())
        text += "# only the last ten minutes of input are kept: a replay from the save above may part from "
                "the run\n";
    if (const Span* span = current.load())
        text.append(span->buffer.get() + span->begin.load(), span->end.load() - span->begin.load());
    char trailer[96];
    text.append(trailer, formatTrailer(signal, lastTick.load(), trailer, sizeof trailer));
    return text;
}

void CrashLog::install() {
#ifndef __EMSCRIPTEN__
    // A second pass would save onCrash itself as the earlier handler, and a signal would then keep
    // coming back to it.
    if (installed) return;
    if (!gAltStack) gAltStack.reset(new char[kAltStackSize]);
    stack_t stack{};
    stack.ss_sp = gAltStack.get();
    stack.ss_size = kAltStackSize;
    ::sigaltstack(&stack, &gStackBefore);
    // Set before the handlers go in, so the first signal already finds its log.
    gActive.store(this);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &gBefore[i]);
    installed = true;
#endif
}

void CrashLog::uninstall() {
#ifndef __EMSCRIPTEN__
    if (!installed) return;
    // Handlers go back before the stack and the log pointer are withdrawn, so onCrash does not run
    // without them.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &gBefore[i], nullptr);
    ::sigaltstack(&gStackBefore, nullptr);
    gActive.store(nullptr);
    installed = false;
#endif
}

std::string stateFolder() {
    std::string folder;
    // userFolder returns an error message, empty on success; the message is dropped here.
    return userFolder(UserFolder::State, folder).empty() ? folder : std::string();
}

std::string commandLineText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        if (i) text += ' ';
        // An empty word must be quoted too, or it would vanish from the line.
        const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), isShellSafe);
        if (safe) {
            text += word;
            continue;
        }
        text += '\'';
        for (char c : word) {
            // A quote closes the string, adds an escaped quote and reopens it: it's becomes
            // 'it'\''s'. A newline becomes $'\n' in the same way, which keeps the text on one
            // line, as a header comment needs.
            if (c == '\'')
                text += "'\\''";
            else if (c == '\n')
                text += "'$'\\n''";
            else
                text += c;
        }
        text += '\'';
    }
    return text;
}

} // namespace app

#include "TemporaryFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace app {

namespace fs = std::filesystem;

namespace {

// What the signal handler may touch: fixed arrays of plain bytes and atomics, filled and cleared by the
// main thread. A slot is published (state 2) only once its path is whole, and cleared (state 0) before the
// folder is removed by the main thread, so the handler never reads a half-written path.
constexpr int kSlots = 1100;       // a balance report with --jobs 1024, and the run's own save folder
constexpr size_t kPathBytes = 512; // a longer path is removed at exit but not by the handler
struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 live
    char path[kPathBytes] = {};
};
Slot folders[kSlots];
std::atomic<pid_t> children[kSlots];

#ifndef __EMSCRIPTEN__
std::atomic<bool> handlerInstalled{false};
struct sigaction previous[3];
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Removes `name` in the folder `parentFd` and, when it is a folder, everything in it, with system calls
// alone (no allocation, no locks), so a signal handler may call it. Deeper than `depth` is left.
void removeTreeAt(int parentFd, const char* name, int depth) {
    if (::unlinkat(parentFd, name, 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // Two passes: a file system that shifts entries while some are removed may hide a few in the first.
    for (int pass = 0; pass < 2 && depth > 0; ++pass) {
        ::lseek(fd, 0, SEEK_SET);
        alignas(8) char buffer[4096];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
                unsigned short length = 0;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const char* entry = buffer + at + 19;
                if (!(entry[0] == '.' && (entry[1] == 0 || (entry[1] == '.' && entry[2] == 0))))
                    removeTreeAt(fd, entry, depth - 1);
                at += length;
            }
        }
    }
    ::close(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}
#endif

#ifndef __EMSCRIPTEN__
void onSignal(int sig) {
    const int saved = errno;
    for (auto& child : children)
        if (const pid_t pid = child.load(); pid > 0) ::kill(pid, SIGKILL);
    for (auto& child : children)
        if (const pid_t pid = child.exchange(0); pid > 0) ::waitpid(pid, nullptr, 0);
    for (Slot& slot : folders) {
        int live = 2;
        if (slot.state.compare_exchange_strong(live, 1)) removeTreeAt(AT_FDCWD, slot.path, 4);
    }
    // Then the signal does what it would have done without us: another handler's work, or the end.
    for (int i = 0; i < 3; ++i) {
        if (kSignals[i] != sig) continue;
        const struct sigaction& before = previous[i];
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(sig);
            errno = saved;
            return;
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved;
}

void installHandler() {
    if (handlerInstalled.exchange(true)) return;
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        ::sigaction(kSignals[i], nullptr, &previous[i]);
        // An ignored signal (nohup) stays ignored: the folders then go at the normal end.
        if (!(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN) continue;
        now.sa_handler = onSignal;
        sigemptyset(&now.sa_mask);
        for (int s : kSignals)
            sigaddset(&now.sa_mask, s);
        now.sa_flags = 0; // no SA_RESTART: a wait in the main thread returns, and the handler has run
        ::sigaction(kSignals[i], &now, nullptr);
    }
}
#else
// A wasm program gets no signals, and starts no processes whose folders could be left.
void installHandler() {}
#endif

int publish(const std::string& path) {
    if (path.size() >= kPathBytes) return -1;
    installHandler();
    for (int i = 0; i < kSlots; ++i) {
        int free = 0;
        if (!folders[i].state.compare_exchange_strong(free, 1)) continue;
        std::memcpy(folders[i].path, path.c_str(), path.size() + 1);
        folders[i].state.store(2);
        return i;
    }
    return -1;
}

// True when the slot was still live: the main thread removes the folder itself.
bool withdraw(int slot) {
    if (slot < 0) return true;
    int live = 2;
    const bool mine = folders[slot].state.compare_exchange_strong(live, 1);
    if (mine) folders[slot].state.store(0);
    return mine;
}

// PREFIX-WORD-PID-XXXXXX, the names make() gives: the PID, or 0 for any other name.
pid_t ownerOf(const std::string& name) {
    constexpr std::string_view kStart = "squadrun-";
    if (name.rfind(kStart, 0) != 0) return 0;
    size_t i = kStart.size();
    const size_t wordStart = i;
    while (i < name.size() && name[i] >= 'a' && name[i] <= 'z')
        ++i;
    if (i == wordStart || i >= name.size() || name[i] != '-') return 0;
    const size_t pidStart = ++i;
    long pid = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - pidStart < 10)
        pid = pid * 10 + (name[i++] - '0');
    if (i == pidStart || i >= name.size() || name[i] != '-' || name.size() - i - 1 != 6) return 0;
    return pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

// Another process holds the folder's save lock (a game still running in it).
bool lockHeld(const fs::path& folder) {
    const int fd = ::open((folder / "squadrun.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

std::string temporaryRoot() {
    std::error_code ec;
    std::string root = fs::temp_directory_path(ec).string();
    return ec || root.empty() ? std::string("/tmp") : root;
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : path(std::exchange(other.path, {})), slot(std::exchange(other.slot, -1)) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path = std::exchange(other.path, {});
        slot = std::exchange(other.slot, -1);
    }
    return *this;
}

std::string TemporaryFolder::make(const std::string& prefix) {
    remove();
    std::string pattern =
        (fs::path(temporaryRoot()) / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return "cannot make a temporary folder in " + temporaryRoot() + ": " + std::strerror(errno);
    path = pattern;
    slot = publish(path);
    return {};
}

void TemporaryFolder::remove() {
    if (path.empty()) return;
    if (withdraw(std::exchange(slot, -1))) {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    path.clear();
}

void watchChildProcess(pid_t pid) {
    installHandler();
    for (auto& child : children) {
        pid_t free = 0;
        if (child.compare_exchange_strong(free, pid)) return;
    }
}

void forgetChildProcess(pid_t pid) {
    for (auto& child : children) {
        pid_t mine = pid;
        if (child.compare_exchange_strong(mine, 0)) return;
    }
}

int sweepStaleTemporaryFolders() {
#ifdef __EMSCRIPTEN__
    return 0;
#endif
    const fs::path root = temporaryRoot();
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = ownerOf(name);
        if (pid == 0 || pid == ::getpid()) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // EPERM: alive under another user; only ESRCH says no such process.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (lockHeld(it->path())) continue;
        std::error_code gone;
        if (fs::remove_all(it->path(), gone) > 0 && !gone) ++removed;
    }
    return removed;
}

} // namespace app

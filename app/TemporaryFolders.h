#pragma once

#include <sys/types.h>

#include <string>

namespace app {

// A folder of the program's own in the system's temporary folder, named PREFIX-PID-XXXXXX, removed with
// everything in it when the object goes, and on SIGTERM, SIGINT and SIGHUP too: the handler (installed
// with the first folder, where the signal is not ignored) removes every live folder, then lets the signal
// end the process as it would have. A folder left by a process that died another way (SIGKILL, a power
// cut) is swept at a later start by sweepStaleTemporaryFolders.
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder() { remove(); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;

    /// Makes the folder (PREFIX names what it is for: "squadrun-save"); "" or the message for exit 1.
    std::string make(const std::string& prefix);
    /// The folder; empty before make() and after remove().
    const std::string& folder() const { return path; }
    /// Removes the folder and everything in it now.
    void remove();

private:
    std::string path;
    int slot = -1; // in the signal handler's list
};

/// A child process that a signal must stop (SIGKILL) and wait for before the folders it works in go.
void watchChildProcess(pid_t pid);
/// The child has been waited for: the handler leaves it alone.
void forgetChildProcess(pid_t pid);

/// Removes the temporary folders of this user's processes that no longer run, left by a kill or a crash.
/// A folder whose process lives, whose lock another process holds, or whose name does not parse is kept.
/// Returns how many were removed.
int sweepStaleTemporaryFolders();

/// The system's temporary folder ($TMPDIR, else /tmp).
std::string temporaryRoot();

} // namespace app

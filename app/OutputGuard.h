#pragma once

#include <string>
#include <vector>

namespace app {

// A file the program is about to write, and what asked for it: a flag ("--dump-state") or a script's
// line ("run.txt:12: dump-state").
struct PlannedOutput {
    std::string source;
    std::string path;
};

// A folder whose own files no output may land on. Each name also covers the names that begin with it
// and a dot: the save's temporary files and moved-aside copies.
struct GuardedFolder {
    struct Name {
        std::string name;
        std::string what; // said in the message: "the save", "the lock file", ...
    };
    std::string dir;
    std::vector<Name> names;
};

/// The save folder's own files: the save, its temporary files and moved-aside copies, the lock file and
/// the window's settings.
GuardedFolder saveFolderFiles(const std::string& saveDir);

/// "" when no output is, or would replace, a guarded file; otherwise the message for exit 2, naming the
/// output's source and the file. A path is compared by what it resolves to: by folder (device and inode
/// where the folder exists) and name, for the name itself and for where a link at it points, and by device
/// and inode when it is already a file (a hard link to the save is the save).
std::string refuseGuardedOutputs(const std::vector<PlannedOutput>& outputs,
                                 const std::vector<GuardedFolder>& folders);

} // namespace app

#include "OutputGuard.h"

#include "FileText.h"
#include "WindowSettings.h"

#include "shell/GameNames.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace app {

namespace fs = std::filesystem;

namespace {

// A folder as the guard compares it: by device and inode when it exists, else by its absolute path with
// every link that does exist resolved (a folder still to be made has no inode yet).
struct FolderKey {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;

    bool operator==(const FolderKey& other) const {
        if (exists != other.exists) return false;
        return exists ? dev == other.dev && ino == other.ino : path == other.path;
    }
};

FolderKey folderKey(const fs::path& dir) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir.empty() ? fs::path(".") : dir, ec);
    FolderKey key;
    struct stat st {};
    if (!ec && ::stat(absolute.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        key.exists = true;
        key.dev = st.st_dev;
        key.ino = st.st_ino;
        return key;
    }
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    if (ec) resolved = absolute;
    key.path = resolved.lexically_normal().string();
    while (key.path.size() > 1 && key.path.back() == '/')
        key.path.pop_back();
    return key;
}

// The guarded name `name` falls under, if any.
const GuardedFolder::Name* guardedName(const std::string& name, const GuardedFolder& folder) {
    if (name.empty()) return nullptr;
    for (const GuardedFolder::Name& n : folder.names)
        if (name == n.name || name.rfind(n.name + ".", 0) == 0) return &n;
    return nullptr;
}

std::string refusal(const PlannedOutput& output, const GuardedFolder::Name& hit, const std::string& file) {
    return output.source + ": refused: " + visibleText(output.path) + " is " + hit.what + " (" +
           visibleText(file) +
           "); no output may be, or replace, the save, its temporary files, the lock file or the window's "
           "settings";
}

} // namespace

GuardedFolder saveFolderFiles(const std::string& saveDir) {
    return GuardedFolder{saveDir,
                         {{kSaveFileName, "the save"},
                          {kSaveLockFileName, "the save folder's lock file"},
                          {kWindowSettingsFile, "the window's settings"}}};
}

std::string refuseGuardedOutputs(const std::vector<PlannedOutput>& outputs,
                                 const std::vector<GuardedFolder>& folders) {
    std::vector<FolderKey> keys;
    for (const GuardedFolder& folder : folders)
        keys.push_back(folderKey(folder.dir));
    for (const PlannedOutput& output : outputs) {
        if (output.path.empty()) continue;
        std::error_code ec;
        const fs::path path = fs::absolute(output.path, ec).lexically_normal();
        if (ec) continue;
        // The entry a rename or a create would make, and where a link at the name leads (an open that
        // follows it writes there).
        std::vector<fs::path> entries{path};
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            fs::path target = fs::weakly_canonical(path, ec);
            if (!ec) entries.push_back(target);
        }
        std::optional<std::pair<dev_t, ino_t>> identity;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) identity = {st.st_dev, st.st_ino};
        for (size_t f = 0; f < folders.size(); ++f) {
            for (const fs::path& entry : entries) {
                const GuardedFolder::Name* hit = guardedName(entry.filename().string(), folders[f]);
                if (hit && folderKey(entry.parent_path()) == keys[f])
                    return refusal(output, *hit, (fs::path(folders[f].dir) / entry.filename()).string());
            }
            if (!identity || !keys[f].exists) continue;
            // A hard link to a guarded file, or the folder reached by another way (a bind mount).
            for (fs::directory_iterator it(folders[f].dir, ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path& entry = it->path();
                const GuardedFolder::Name* hit = guardedName(entry.filename().string(), folders[f]);
                struct stat own {};
                if (hit && ::lstat(entry.c_str(), &own) == 0 && own.st_dev == identity->first &&
                    own.st_ino == identity->second)
                    return refusal(output, *hit, entry.string());
            }
        }
    }
    return {};
}

} // namespace app

#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// Finds asset files by name. A relative name is tried under each search path in order; the first
// existing regular file wins. A relative search path lives under the default root, unless an alias
// maps it to a folder of its own (the harness maps "res" to the --res folder).
class FileUtils {
public:
    /// The shared instance.
    static FileUtils* getInstance();

    /// Appends `path` to the search paths (or puts it first when `front`); a path already present is
    /// not added twice.
    void addSearchPath(const std::string& path, bool front = false);
    /// Replaces all search paths.
    void setSearchPaths(const std::vector<std::string>& paths);
    /// Makes the search path `path` (and names under it) resolve to the folder `dir`.
    void setSearchPathAlias(const std::string& path, const std::string& dir);
    /// The search paths as given, after the default root (which is always searched first).
    std::vector<std::string> getSearchPaths() const;
    /// The folders a relative name is looked up in, in order: the default root, then each search path.
    std::vector<std::string> searchFolders() const;
    /// The folder relative search paths live under; "" (the working folder) until set.
    void setDefaultRoot(const std::string& dir);
    const std::string& getDefaultRoot() const { return defaultRoot; }

    /// A folder of pictures drawn at `scale` texels per design unit.
    struct ArtFolder {
        std::string folder;
        float scale = 1;
    };
    /// The art sets, densest first: every relative name is looked up in each of these folders inside the
    /// default root and each search path, in order, then where it would be without one. Empty (the
    /// default): no such folders.
    void setArtFolders(std::vector<ArtFolder> folders);
    const std::vector<ArtFolder>& getArtFolders() const { return artFolders; }
    /// Texels per design unit of the picture or atlas file at `path` (a full path as this class gives
    /// them): the scale of the art folder it lies in, else 1.
    float artScaleOf(const std::string& path) const;

    /// The path of the first existing file for `name`, or "" if none. An absolute name is used as is;
    /// a relative name that climbs out of its search path with ".." is refused.
    std::string fullPathForFilename(const std::string& name) const;
    /// True when fullPathForFilename finds the file.
    bool isFileExist(const std::string& name) const;
    /// The bytes of the file `name` resolves to; nullopt when it is missing or unreadable.
    std::optional<std::string> getDataFromFile(const std::string& name) const;

    /// Forgets every search path, alias, the default root and cached look-ups (tests).
    void reset();

private:
    std::string resolveSearchPath(const std::string& path) const;

    std::string defaultRoot;
    std::vector<std::string> searchPaths;
    std::unordered_map<std::string, std::string> aliases;
    std::vector<ArtFolder> artFolders;
    // name -> full path ("" for a miss). Cleared whenever the search paths change.
    mutable std::unordered_map<std::string, std::string> lookupCache;
};

/// Joins `dir` and `name` with one '/', and folds "." and ".." lexically ("a/../b" -> "b").
std::string joinPath(const std::string& dir, const std::string& name);
/// The folder part of `path` ("a/b.plist" -> "a", "b.plist" -> "").
std::string parentPath(const std::string& path);

} // namespace eng

/*
 * Turns asset names into paths on disk and reads the files behind them. Setters store the default
 * root, search paths, aliases and art folders; searchFolders combines the first three into an
 * ordered list of folders, which fullPathForFilename probes together with the art folders. Results
 * are kept in a cache shared by all look-ups, so each change to that configuration has to empty
 * it. isFileExist and getDataFromFile both go through fullPathForFilename and so agree on which
 * file a name means.
 */
#include "assets/FileUtils.h"

#include "base/DescriptorShortage.h"

#include "base/Log.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {
// The error_code overload keeps a missing or unreadable path from throwing; it just counts as no
// file.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A relative name without "." / ".." parts, or nullopt when ".." would climb above its start.
std::optional<std::string> normaliseRelative(const std::string& name) {
    // Works as a stack: "a/./b/../c" pushes a and b, pops b, pushes c and gives "a/c", while
    // "../c" finds the stack empty and is refused. "a/.." gives "", not nullopt.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        // When no slash is left, end is name.size(), so this puts start one past it and ends the
        // loop.
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}
} // namespace

std::string joinPath(const std::string& dir, const std::string& name) {
    if (name.empty()) return dir;
    // An absolute name ignores dir altogether.
    if (!name.empty() && name.front() == '/') return fs::path(name).lexically_normal().string();
    if (dir.empty()) return fs::path(name).lexically_normal().string();
    std::string joined = dir;
    if (joined.back() != '/') joined += '/';
    joined += name;
    return fs::path(joined).lexically_normal().string();
}

std::string parentPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    // A path already listed keeps its place, even when front is true.
    if (std::find(searchPaths.begin(), searchPaths.end(), path) != searchPaths.end()) return;
    if (front)
        searchPaths.insert(searchPaths.begin(), path);
    else
        searchPaths.push_back(path);
    lookupCache.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths.clear();
    for (const auto& p : paths)
        addSearchPath(p);
    // Needed for an empty list, where addSearchPath never runs to clear the cache.
    lookupCache.clear();
}

void FileUtils::setSearchPathAlias(const std::string& path, const std::string& dir) {
    aliases[path] = dir;
    lookupCache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    return searchPaths;
}

void FileUtils::setDefaultRoot(const std::string& dir) {
    defaultRoot = dir;
    lookupCache.clear();
}

void FileUtils::setArtFolders(std::vector<ArtFolder> folders) {
    artFolders.clear();
    // The order given is kept, not sorted by scale, so the caller must pass the densest set first.
    for (auto& f : folders)
        if (!f.folder.empty() && f.scale > 0) artFolders.push_back(std::move(f));
    lookupCache.clear();
}

float FileUtils::artScaleOf(const std::string& path) const {
    for (const auto& art : artFolders)
        for (const auto& dir : searchFolders()) {
            // The closing slash limits the match to whole folder names: "res/2x/a.png" lies in
            // "res/2x", "res/2xl/a.png" does not.
            const std::string prefix = joinPath(dir, art.folder) + '/';
            if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) return art.scale;
        }
    return 1;
}

void FileUtils::reset() {
    defaultRoot.clear();
    searchPaths.clear();
    aliases.clear();
    artFolders.clear();
    lookupCache.clear();
}

std::string FileUtils::resolveSearchPath(const std::string& path) const {
    // The longest alias that is the whole path or a leading folder of it wins.
    const std::string* bestKey = nullptr;
    const std::string* bestDir = nullptr;
    for (const auto& [key, dir] : aliases) {
        // The slash check lets the alias "res" match "res/ui" but not "resources".
        bool matches = path == key || (path.size() > key.size() && path.compare(0, key.size(), key) == 0 &&
                                       path[key.size()] == '/');
        if (matches && (!bestKey || key.size() > bestKey->size())) {
            bestKey = &key;
            bestDir = &dir;
        }
    }
    // The +1 skips the slash: with "res" mapped to "/data", "res/ui" leaves "ui" and gives
    // "/data/ui". When path equals the key, min stops substr from starting past the end, which
    // would throw.
    if (bestKey) return joinPath(*bestDir, path.substr(std::min(path.size(), bestKey->size() + 1)));
    if (!path.empty() && path.front() == '/') return path;
    return joinPath(defaultRoot, path);
}

std::vector<std::string> FileUtils::searchFolders() const {
    // The default root is searched first, then the search paths in order.
    std::vector<std::string> dirs;
    dirs.push_back(defaultRoot);
    for (const auto& p : searchPaths)
        dirs.push_back(resolveSearchPath(p));
    return dirs;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (auto it = lookupCache.find(name); it != lookupCache.end()) return it->second;

    std::string found;
    if (name.front() == '/') {
        if (isRegularFile(name)) found = name;
    } else if (auto rel = normaliseRelative(name); !rel) {
        logOnce("FileUtils: refusing \"" + name + "\": it climbs out of the search paths");
    } else {
        // Each folder's art sets first, densest first, so a picture drawn for the device's density wins
        // over the base one beside it, and whatever a set leaves out (sounds, fonts, pictures too large
        // for it) comes from the next set or the folder itself.
        for (const auto& dir : searchFolders()) {
            // The last pass, i == artFolders.size(), tries the plain folder. With sets 3x and 2x,
            // "res" is probed as res/3x, res/2x, res; a base picture there still beats a denser
            // one in a later search folder.
            for (size_t i = 0; i <= artFolders.size() && found.empty(); ++i) {
                std::string candidate =
                    joinPath(i < artFolders.size() ? joinPath(dir, artFolders[i].folder) : dir, *rel);
                if (isRegularFile(candidate)) found = candidate;
            }
            if (!found.empty()) break;
        }
    }
    // Misses are cached too, so a file created after a failed look-up stays unfound until the
    // cache is cleared.
    lookupCache.emplace(name, found);
    return found;
}

bool FileUtils::isFileExist(const std::string& name) const {
    return !fullPathForFilename(name).empty();
}

std::optional<std::string> FileUtils::getDataFromFile(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        noteOpenFailure(path, errno);
        return std::nullopt;
    }
    // An empty file yields an empty string, which callers can tell from the nullopt of a failure.
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

} // namespace eng

/*
 * Keeps the window's geometry as key=value text. Loading reads the file whole and parses it,
 * saving formats the geometry into a temporary file and renames that into place, and moving joins
 * the two before it unlinks the old file. Parsing is all or nothing: one bad line, missing key or
 * value out of range gives nullopt, not a half-filled geometry.
 */
#include "WindowSettings.h"

#include "assets/storage/StoreFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>

namespace app {

namespace {

// Far beyond any real screen; keeps a damaged file from asking for an absurd window.
constexpr int kMaxCoordinate = 1 << 16;

// An empty `dir` gives the bare name, relative to the current folder, which agrees with the "."
// that saveWindowSettings syncs.
std::string joined(const std::string& dir, const char* name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace

std::optional<eng::WindowGeometry> parseWindowSettings(const std::string& text) {
    std::map<std::string, int> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts; `start` then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        int value = 0;
        const char* first = line.data() + eq + 1;
        const char* last = line.data() + line.size();
        auto [ptr, ec] = std::from_chars(first, last, value);
        // from_chars stops at the first character that is no digit, so "x=12px" leaves `ptr` short
        // of `last`. "x=" and "x= 5" are refused as well.
        if (ec != std::errc{} || ptr != last || first == last) return std::nullopt;
        // A repeated key keeps its last value. An unknown key is stored and not used, but its
        // value must still be a whole number.
        values[line.substr(0, eq)] = value;
    }
    // Has to come before the lookups below, since operator[] would add a missing key with the
    // value 0.
    for (const char* key : {"x", "y", "width", "height", "maximized"})
        if (!values.count(key)) return std::nullopt;
    eng::WindowGeometry g;
    g.client = {values["x"], values["y"], values["width"], values["height"]};
    g.maximized = values["maximized"] != 0;
    if (g.client.w < 1 || g.client.h < 1 || g.client.w > kMaxCoordinate || g.client.h > kMaxCoordinate ||
        g.client.x < -kMaxCoordinate || g.client.x > kMaxCoordinate || g.client.y < -kMaxCoordinate ||
        g.client.y > kMaxCoordinate)
        return std::nullopt;
    return g;
}

std::string formatWindowSettings(const eng::WindowGeometry& g) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "# Squad Run: the window's last place\nx=%d\ny=%d\nwidth=%d\nheight=%d\nmaximized=%d\n",
                  g.client.x, g.client.y, g.client.w, g.client.h, g.maximized ? 1 : 0);
    return buf;
}

std::optional<eng::WindowGeometry> loadWindowSettings(const std::string& dir) {
    std::string bytes;
    auto* files = eng::PosixStoreFileSystem::getInstance();
    if (files->readAll(joined(dir, kWindowSettingsFile), bytes).result !=
        eng::StoreFileSystem::ReadResult::Ok)
        return std::nullopt;
    if (bytes.size() > 4096) return std::nullopt;
    return parseWindowSettings(bytes);
}

bool saveWindowSettings(const std::string& dir, const eng::WindowGeometry& geometry) {
    auto* files = eng::PosixStoreFileSystem::getInstance();
    const std::string path = joined(dir, kWindowSettingsFile);
    const std::string bytes = formatWindowSettings(geometry);
    std::string temp;
    eng::StoreFileSystem::Created created;
    // A name already taken (EEXIST) moves on to the next suffix; another error ends the attempts
    // at once.
    for (int attempt = 0; attempt < 8 && created.handle < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        created = files->createNew(temp);
        if (created.handle < 0 && created.status.error != EEXIST) break;
    }
    if (created.handle < 0) return false;
    const int handle = created.handle;
    bool ok = files->writeAll(handle, bytes.data(), bytes.size()).ok() && files->syncFile(handle).ok();
    // closeFile stands first in the expression so that the handle is closed even when the write or
    // the sync failed.
    ok = files->closeFile(handle).ok() && ok;
    ok = ok && files->rename(temp, path).ok();
    if (!ok) {
        files->remove(temp);
        return false;
    }
    return files->syncDirectory(dir.empty() ? "." : dir).ok();
}

bool moveWindowSettings(const std::string& from, const std::string& to) {
    const std::string old = joined(from, kWindowSettingsFile);
    const std::string now = joined(to, kWindowSettingsFile);
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is not followed, fails S_ISREG and is
    // left alone.
    if (from == to || ::lstat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    if (ec) return false;
    // A file already in its new place is the newer one: the old one only goes.
    if (::lstat(now.c_str(), &st) != 0) {
        // A failed save returns before the unlink, which keeps the old file for another try.
        auto geometry = loadWindowSettings(from);
        if (geometry && !saveWindowSettings(to, *geometry)) return false;
    }
    return ::unlink(old.c_str()) == 0;
}

} // namespace app

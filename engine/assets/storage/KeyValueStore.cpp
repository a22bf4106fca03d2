#include "assets/storage/KeyValueStore.h"

#include "assets/storage/StoreFileSystem.h"
#include "base/Log.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace eng {
namespace {

// Every temporary file of a write is named the store's file name and this; the rest of its name is
// unique to the write.
const char* const TempSuffix = ".tmp";

// A name no other write uses. Anything already under it, a planted link included, makes createNew fail
// instead of being followed, so a collision costs one more try and never a write elsewhere.
std::string uniqueTempSuffix() {
    static unsigned long long counter = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char buf[64];
    std::snprintf(buf, sizeof buf, "-%ld-%llx-%llu", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(now), ++counter);
    return buf;
}

} // namespace

bool KeyValueStore::parseInteger(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    if (first == last) return false;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return false;
    out = value;
    return true;
}

namespace {

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

PrefsElement valueElement(const char* tag, const std::string& key, std::string value) {
    PrefsElement e;
    e.tag = tag;
    e.attributes = {{"name", key}, {"value", std::move(value)}};
    return e;
}

} // namespace

KeyValueStore* KeyValueStore::getInstance() {
    static KeyValueStore instance;
    return &instance;
}

KeyValueStore::KeyValueStore(std::string dir, StoreFileSystem* fileSystem)
    : directory(std::move(dir)), files(fileSystem ? fileSystem : PosixStoreFileSystem::getInstance()) {}

void KeyValueStore::setDirectory(const std::string& dir) {
    directory = dir;
    batchDepth = 0;
    load();
}

void KeyValueStore::setFileName(const std::string& name) {
    if (name == fileName) return;
    fileName = name;
    batchDepth = 0;
    loaded = false;
}

void KeyValueStore::setFileSystem(StoreFileSystem* fileSystem) {
    files = fileSystem ? fileSystem : PosixStoreFileSystem::getInstance();
}

std::string KeyValueStore::filePath() const {
    return joinedPath(fileName);
}

std::string KeyValueStore::joinedPath(const std::string& name) const {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

void KeyValueStore::removeLeftoverTemporaries() {
    const std::string tempPrefix = fileName + TempSuffix;
    std::error_code ec;
    std::vector<std::string> leftovers;
    for (std::filesystem::directory_iterator it(directory.empty() ? "." : directory, ec), end;
         !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(tempPrefix, 0) == 0)
            leftovers.push_back(it->path().string());
    // Unlinking a name never touches what a link there points at.
    for (const std::string& leftover : leftovers)
        files->remove(leftover);
}

const std::vector<PrefsElement>& KeyValueStore::entries() {
    ensureLoaded();
    return elements;
}

void KeyValueStore::ensureLoaded() {
    if (!loaded) load();
}

void KeyValueStore::load() {
    loaded = true;
    elements.clear();
    indexByName.clear();
    dirty = false;
    writeFailed = false;
    writeFailure.clear();
    writesBlocked = false;
    movedAside.clear();

    std::string bytes;
    const StoreFileSystem::ReadStatus read = files->readAll(filePath(), bytes);
    switch (read.result) {
    case StoreFileSystem::ReadResult::Missing:
        return; // a first run: every read gives its default
    case StoreFileSystem::ReadResult::Error:
        moveAside(std::strerror(read.error));
        return;
    case StoreFileSystem::ReadResult::NotRegular:
        moveAside("it is not a regular file: a folder, a FIFO, a device or a link to one");
        return;
    case StoreFileSystem::ReadResult::TooLarge:
        moveAside("it is larger than " + std::to_string(StoreFileSystem::kMaxFileBytes >> 20) +
                  " MB, far more than any save");
        return;
    case StoreFileSystem::ReadResult::Ok:
        break;
    }
    std::vector<PrefsElement> parsed;
    std::string error;
    if (!PrefsXml::parse(bytes, parsed, error)) {
        moveAside(error);
        return;
    }
    for (PrefsElement& e : parsed) {
        const std::string* name = e.attribute("name");
        if (!name) {
            elements.push_back(std::move(e)); // kept, but nothing can look it up
            continue;
        }
        auto [it, inserted] = indexByName.try_emplace(*name, elements.size());
        if (inserted)
            elements.push_back(std::move(e));
        else
            elements[it->second] = std::move(e); // the last of two entries with one name wins
    }
}

void KeyValueStore::moveAside(const std::string& reason) {
    const std::string path = filePath();
    const std::string base = path + ".corrupt-" + utcStamp();
    std::string target = base;
    for (int n = 1; files->exists(target); ++n)
        target = base + "-" + std::to_string(n);
    const FileStatus moved = files->rename(path, target);
    if (moved.ok()) {
        files->syncDirectory(directory.empty() ? "." : directory);
        movedAside = target;
        log("KeyValueStore: %s could not be read (%s); moved it to %s; defaults apply", path.c_str(),
            reason.c_str(), target.c_str());
    } else {
        // Saving now would destroy the only copy of the old progress, so the session keeps its
        // values in memory only.
        writesBlocked = true;
        log("KeyValueStore: %s could not be read (%s) nor moved aside (%s); defaults apply and saves are off",
            path.c_str(), reason.c_str(), std::strerror(moved.error));
    }
}

const PrefsElement* KeyValueStore::find(const std::string& key) {
    ensureLoaded();
    auto it = indexByName.find(key);
    return it == indexByName.end() ? nullptr : &elements[it->second];
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) {
    const PrefsElement* e = find(key);
    if (!e || e->tag != "boolean") return defaultValue;
    const std::string* value = e->attribute("value");
    return value && strcasecmp(value->c_str(), "true") == 0;
}

int KeyValueStore::getIntegerForKey(const std::string& key, int defaultValue) {
    const PrefsElement* e = find(key);
    if (!e || e->tag != "int") return defaultValue;
    const std::string* value = e->attribute("value");
    int parsed = 0;
    return value && parseInteger(*value, parsed) ? parsed : defaultValue;
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    setEntry(key, valueElement("boolean", key, value ? "true" : "false"));
}

void KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    setEntry(key, valueElement("int", key, std::to_string(value)));
}

void KeyValueStore::setEntry(const std::string& key, PrefsElement element) {
    ensureLoaded();
    auto [it, inserted] = indexByName.try_emplace(key, elements.size());
    if (inserted) {
        elements.push_back(std::move(element));
        dirty = true;
    } else if (!(elements[it->second] == element)) {
        elements[it->second] = std::move(element);
        dirty = true;
    }
    if (batchDepth == 0 && dirty) flush();
}

void KeyValueStore::beginBatch() {
    ensureLoaded();
    ++batchDepth;
}

void KeyValueStore::commitBatch() {
    if (batchDepth == 0) {
        logOnce("KeyValueStore: commitBatch without beginBatch ignored");
        return;
    }
    if (--batchDepth == 0 && dirty) flush();
}

void KeyValueStore::flush() {
    if (writesBlocked) {
        reportWriteFailure("the unreadable file could not be moved aside", 0);
        return;
    }
    if (writeFile(PrefsXml::serialize(elements))) {
        dirty = false;
        writeFailed = false;
        writeFailure.clear();
    }
}

// A new temp file in the same folder, every byte, fsync, rename over the old file, fsync the folder: a
// crash at any point leaves either the old file or the new one, never a mix. The temp file is created
// under a fresh name and never opened if it exists, so a link planted there is never written through.
bool KeyValueStore::writeFile(const std::string& bytes) {
    const std::string path = filePath();
    // A save folder given on the command line may not exist yet.
    if (!directory.empty() && !files->exists(directory)) files->createDirectories(directory);
    std::string temp;
    StoreFileSystem::Created created;
    for (int attempt = 0; attempt < 8 && created.handle < 0; ++attempt) {
        temp = joinedPath(fileName + TempSuffix) + uniqueTempSuffix();
        created = files->createNew(temp);
        if (created.handle < 0 && created.status.error != EEXIST) break;
    }
    if (created.handle < 0) {
        reportWriteFailure("cannot create " + temp, created.status.error);
        return false;
    }
    // The first step to fail names the failure; the file is closed whatever happened before.
    const char* step = nullptr;
    FileStatus failure;
    auto check = [&](const char* what, FileStatus status) {
        if (step || status.ok()) return;
        step = what;
        failure = status;
    };
    check("write", files->writeAll(created.handle, bytes.data(), bytes.size()));
    if (!step) check("fsync", files->syncFile(created.handle));
    check("close", files->closeFile(created.handle));
    if (!step) check("rename", files->rename(temp, path));
    if (step) {
        files->remove(temp);
        reportWriteFailure(std::string(step) + " of " + temp + " failed", failure.error);
        return false;
    }
    if (const FileStatus synced = files->syncDirectory(directory.empty() ? "." : directory); !synced.ok()) {
        reportWriteFailure("fsync of the folder failed", synced.error);
        return false;
    }
    return true;
}

void KeyValueStore::reportWriteFailure(const std::string& what, int err) {
    if (!writeFailed)
        log("KeyValueStore: could not save %s (%s%s%s); the game plays on with the values in memory",
            filePath().c_str(), what.c_str(), err ? ": " : "", err ? std::strerror(err) : "");
    writeFailed = true;
    writeFailure = err ? what + ": " + std::strerror(err) : what;
}

} // namespace eng

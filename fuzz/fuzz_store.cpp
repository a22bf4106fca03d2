// Feeds arbitrary bytes to the key-value store as its file, through an in-memory file system, and
// checks what it writes back: a save must always parse, and parse to the entries it was made from.
#include "assets/storage/KeyValueStore.h"
#include "assets/storage/PrefsXml.h"
#include "assets/storage/StoreFileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Keeps each file as one string under its path, and each open handle as the path it was created
// with. Nothing outlives the object, so a run starts from just the bytes placed in files; the sync
// and directory calls have nothing to do and report success.
class MemoryFileSystem : public eng::StoreFileSystem {
public:
    std::map<std::string, std::string> files;

    ReadStatus readAll(const std::string& path, std::string& bytes) override {
        auto it = files.find(path);
        if (it == files.end()) return {ReadResult::Missing};
        bytes = it->second;
        return {ReadResult::Ok};
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    Created createNew(const std::string& path) override {
        // Creation is exclusive: a path that exists is refused with EEXIST and its content is left
        // alone. Handles count up from 1 and are not reused, so -1 stays free for failure.
        if (files.count(path)) return {-1, eng::FileStatus::failed(EEXIST)};
        open[++lastHandle] = path;
        files[path].clear();
        return {lastHandle, {}};
    }
    eng::FileStatus writeAll(int handle, const char* data, std::size_t size) override {
        // Bytes are appended under the path recorded at creation; a rename is not followed, so a
        // handle should be closed first.
        files[open[handle]].append(data, size);
        return {};
    }
    eng::FileStatus syncFile(int) override { return {}; }
    eng::FileStatus closeFile(int handle) override { return done(open.erase(handle) == 1); }
    eng::FileStatus rename(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end()) return eng::FileStatus::failed(ENOENT);
        // The bytes are taken out before the entry is erased. An existing target is replaced, as
        // with POSIX rename.
        std::string bytes = std::move(it->second);
        files.erase(it);
        files[to] = std::move(bytes);
        return {};
    }
    eng::FileStatus remove(const std::string& path) override { return done(files.erase(path) == 1); }
    eng::FileStatus syncDirectory(const std::string&) override { return {}; }
    eng::FileStatus createDirectories(const std::string&) override { return {}; }

private:
    static eng::FileStatus done(bool found) {
        return found ? eng::FileStatus{} : eng::FileStatus::failed(EBADF);
    }

    std::map<int, std::string> open;
    int lastHandle = 0;
};

void roundTrip(const std::string& bytes) {
    std::vector<eng::PrefsElement> first, second;
    std::string error;
    // Rejected input is fine here; only text the parser accepts has to survive serialize and a
    // second parse unchanged.
    if (!eng::PrefsXml::parse(bytes, first, error)) return;
    const std::string saved = eng::PrefsXml::serialize(first);
    if (!eng::PrefsXml::parse(saved, second, error) || second != first) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    roundTrip(bytes);

    // Declared before the stores that are given its address, so it outlives them.
    MemoryFileSystem fs;
    fs.files[std::string("/save/") + eng::KeyValueStore::DefaultFileName] = bytes;
    eng::KeyValueStore store("/save", &fs);
    // Reads of every kind against whatever the file held, then one save over it.
    (void)store.getIntegerForKey("money", 0);
    (void)store.getBoolForKey("isPlayEffect", true);
    for (const eng::PrefsElement& e : store.entries()) {
        if (const std::string* name = e.attribute("name")) {
            (void)store.getIntegerForKey(*name, 0);
            (void)store.getBoolForKey(*name, false);
        }
    }
    // No flush follows, so the save must be complete when this setter returns.
    store.setIntegerForKey("money", 1);

    std::vector<eng::PrefsElement> written;
    std::string error;
    if (!eng::PrefsXml::parse(fs.files[std::string("/save/") + eng::KeyValueStore::DefaultFileName], written,
                              error))
        std::abort();
    // A second store sees just what reached the file system, not values held in the first. It must
    // read 1 back and report no moved-aside path.
    eng::KeyValueStore reread("/save", &fs);
    if (reread.getIntegerForKey("money", 0) != 1 || !reread.movedAsidePath().empty()) std::abort();
    return 0;
}

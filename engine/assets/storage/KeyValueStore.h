#pragma once

#include "assets/storage/PrefsXml.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class StoreFileSystem;

/// Booleans and integers by key, kept in one file of a folder (`<dir>/<file name>`) in the XML format of
/// Android's SharedPreferences so a save moves between a phone and a desktop. Every write is atomic and
/// durable; entries of other types or keys the game does not know are kept as read.
/// Main thread only.
class KeyValueStore {
public:
    /// The file's name until the program gives the store its own (setFileName).
    static constexpr const char* DefaultFileName = "store.xml";

    /// The process-wide store (the folder is "." until setDirectory, the file DefaultFileName until
    /// setFileName).
    static KeyValueStore* getInstance();

    /// A store of its own over `directory` (tests); `fileSystem` nullptr means the real one.
    explicit KeyValueStore(std::string directory = ".", StoreFileSystem* fileSystem = nullptr);

    /// Reads an int entry's text as Java's Integer.parseInt does: an optional sign and decimal digits
    /// only, within 32 bits. False (and `out` unchanged) for anything else.
    static bool parseInteger(const std::string& text, int& out);

    /// Points the store at another folder and reads its file now; an open batch is dropped.
    void setDirectory(const std::string& dir);
    /// Names the file in the folder; its temporary files and moved-aside copies start with the name. A
    /// new name is read at the next use and drops an open batch; the same name again changes nothing.
    void setFileName(const std::string& name);
    /// Replaces the file operations (fault injection in tests); nullptr restores the real ones.
    void setFileSystem(StoreFileSystem* fileSystem);

    /// The stored boolean, or `defaultValue` when the key is absent or not a boolean.
    bool getBoolForKey(const std::string& key, bool defaultValue);
    /// The stored integer, or `defaultValue` when absent, not an integer, or not a signed 32-bit value.
    int getIntegerForKey(const std::string& key, int defaultValue);
    /// Stores a boolean (replacing an entry of any type under `key`); written at once outside a batch.
    void setBoolForKey(const std::string& key, bool value);
    /// Stores an integer (replacing an entry of any type under `key`); written at once outside a batch.
    void setIntegerForKey(const std::string& key, int value);

    /// Holds sets in memory until the matching commitBatch; batches nest.
    void beginBatch();
    /// Ends a batch; the outermost one writes every change in one atomic, durable file write.
    void commitBatch();

    /// The full path of the store's file.
    std::string filePath() const;
    /// Deletes the temporary files of writes that a killed process left in the folder. Only for a folder
    /// this process holds alone (the program's save-folder lock): another writer's file would go too.
    void removeLeftoverTemporaries();
    /// The entries as they will be written, in file order (for dumps and tests).
    const std::vector<PrefsElement>& entries();
    /// True when the last attempt to write the file failed (memory is ahead of the disk).
    bool lastWriteFailed() const { return writeFailed; }
    /// Why the last write failed ("cannot create ...: No space left on device"); empty after a success.
    const std::string& lastWriteFailure() const { return writeFailure; }
    /// Where an unreadable file was moved on the last read; empty when none was.
    const std::string& movedAsidePath() const { return movedAside; }

private:
    std::string joinedPath(const std::string& name) const;
    void ensureLoaded();
    void load();
    void moveAside(const std::string& reason);
    void setEntry(const std::string& key, PrefsElement element);
    const PrefsElement* find(const std::string& key);
    void flush();
    bool writeFile(const std::string& bytes);
    void reportWriteFailure(const std::string& what, int err);

    std::string directory = ".";
    std::string fileName = DefaultFileName;
    StoreFileSystem* files = nullptr;
    bool loaded = false;
    std::vector<PrefsElement> elements;
    std::unordered_map<std::string, std::size_t> indexByName; // name -> position in `elements`
    int batchDepth = 0;
    bool dirty = false;         // memory differs from the file
    bool writeFailed = false;   // the last write failed; logged once until one succeeds
    std::string writeFailure;   // what failed, and why
    bool writesBlocked = false; // an unreadable file could not be moved aside: never overwrite it
    std::string movedAside;
};

} // namespace eng

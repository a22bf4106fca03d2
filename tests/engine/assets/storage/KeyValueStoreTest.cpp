/*
 * Checks a key-value store that keeps integers and booleans in an Android-style XML map file
 * inside a folder. The usual path is to set values through one store, then compare the raw bytes
 * on disk or read them through a second store on the same folder, which shares no memory with the
 * first. Failure cases hand the store a file system whose chosen step returns a chosen error,
 * count its renames as finished saves, and capture the log lines. Outside a batch each changed
 * value is saved at once, and many expectations here rest on that.
 */
#include "assets/storage/KeyValueStore.h"

#include "support/StoreFixture.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using eng::KeyValueStore;
using namespace storetest;

namespace {

// Expected files are compared byte for byte, so the quotes, the spacing and the newline in this
// line all count.
const std::string Header = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n";
const std::string kFile = KeyValueStore::DefaultFileName;

TEST(KeyValueStore, RoundTripThroughTheFileInAndroidsFormat) {
    TempDir dir;
    {
        KeyValueStore store(dir.path);
        store.setBoolForKey("isPlayEffect", true);
        store.setBoolForKey("rateGameState", false);
        store.setIntegerForKey("money", 1200);
        store.setIntegerForKey("low", INT_MIN);
        store.setIntegerForKey("high", INT_MAX);
        store.setIntegerForKey("money", -3); // replaces in place, keeps its position
    }
    // The order is that of first insertion: money was set third and changed last, yet it stays in
    // third place with its final value.
    EXPECT_EQ(readFile(dir.file(kFile)), Header + "<map>\n"
                                                  "    <boolean name=\"isPlayEffect\" value=\"true\" />\n"
                                                  "    <boolean name=\"rateGameState\" value=\"false\" />\n"
                                                  "    <int name=\"money\" value=\"-3\" />\n"
                                                  "    <int name=\"low\" value=\"-2147483648\" />\n"
                                                  "    <int name=\"high\" value=\"2147483647\" />\n"
                                                  "</map>\n");
    // This store starts with nothing in memory, so what it returns for the stored keys has to come
    // from the file.
    KeyValueStore again(dir.path);
    EXPECT_TRUE(again.getBoolForKey("isPlayEffect", false));
    // The default is the opposite of the stored value, as in the other reads of stored keys here,
    // so a lookup that fell back to its default would fail the check.
    EXPECT_FALSE(again.getBoolForKey("rateGameState", true));
    EXPECT_EQ(again.getIntegerForKey("money", 0), -3);
    EXPECT_EQ(again.getIntegerForKey("low", 0), INT_MIN);
    EXPECT_EQ(again.getIntegerForKey("high", 0), INT_MAX);
    EXPECT_EQ(again.getIntegerForKey("absent", 5), 5);
    EXPECT_TRUE(again.getBoolForKey("absent", true));
    EXPECT_EQ(again.filePath(), dir.file(kFile));
}

TEST(KeyValueStore, EscapesNamesLikeAndroidAndReadsThemBack) {
    struct Case {
        std::string key;
        std::string written;
    };
    // Quotes, ampersands and angle brackets become named entities, while control characters become
    // decimal references: a tab is character 9 and is written as &#9;. An apostrophe and the UTF-8
    // bytes of an accented letter are written as they are.
    const std::vector<Case> cases = {
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"a&b", "a&amp;b"},
        {"<tag>", "&lt;tag&gt;"},
        {"tab\there", "tab&#9;here"},
        {"two\nlines\r", "two&#10;lines&#13;"},
        {std::string("\x01\x1f", 2), "&#1;&#31;"},
        {"it's ok", "it's ok"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        TempDir dir;
        // No batch is open, so the set writes the file before this temporary store is destroyed at
        // the end of the statement.
        KeyValueStore(dir.path).setIntegerForKey(c.key, 42);
        EXPECT_EQ(readFile(dir.file(kFile)),
                  Header + "<map>\n    <int name=\"" + c.written + "\" value=\"42\" />\n</map>\n");
        // Reading back has to undo every escape, including references such as &#1; that XML 1.0
        // itself does not permit. A strict XML parser in the store would break this case.
        EXPECT_EQ(KeyValueStore(dir.path).getIntegerForKey(c.key, 0), 42);
    }
}

TEST(KeyValueStore, KeepsAnAndroidWrittenFileAcrossASave) {
    TempDir dir;
    const std::string android = readFile(SQUADRUN_TEST_FIXTURES "/android_prefs.xml");
    // Stops here on an empty fixture, since find would then return npos below and replace would
    // throw.
    ASSERT_FALSE(android.empty());
    writeFile(dir.file(kFile), android);

    KeyValueStore store(dir.path);
    EXPECT_EQ(store.getIntegerForKey("money", 0), 1200);
    EXPECT_FALSE(store.getBoolForKey("isPlayEffect", true));
    EXPECT_EQ(store.getIntegerForKey("playTime", 0), 7);
    store.setIntegerForKey("money", 1300);

    // Only the changed line differs: the long, float, string, set and null entries come back
    // byte for byte, escapes and empty elements included.
    std::string expected = android;
    // 12 is the length of value="1200" with its quotes: seven characters up to the opening quote,
    // four digits and the closing quote. The new text has the same length.
    expected.replace(expected.find("value=\"1200\""), 12, "value=\"1300\"");
    EXPECT_EQ(readFile(dir.file(kFile)), expected);

    // And in meaning: the entries read back equal the ones first read.
    KeyValueStore reread(dir.path);
    const auto& e = reread.entries();
    // An assertion that ends the test, because the indexing below is only valid when the entries
    // are there.
    ASSERT_EQ(e.size(), 10u);
    // In memory the text is unescaped; the escaped form exists only in the file.
    EXPECT_EQ(e[3].text, "Sam & \"Ace\" <3>\nline two");
    EXPECT_EQ(e[5].tag, "set");
    ASSERT_EQ(e[5].children.size(), 2u);
    EXPECT_EQ(e[5].children[1].text, "city & port");
}

TEST(KeyValueStore, KeepsUnknownTypesAndEntriesWithoutAName) {
    TempDir dir;
    // Three shapes that a stricter reader would drop or alter: an unknown tag with an extra
    // attribute, an entry that no key can reach, and a string made only of spaces, which must not
    // be trimmed.
    writeFile(dir.file(kFile), Header + "<map>\n"
                                        "    <double name=\"d\" value=\"2.5\" unit=\"m\" />\n"
                                        "    <int value=\"3\" />\n"
                                        "    <string name=\"blank\">   </string>\n"
                                        "</map>\n");
    // A save rewrites the whole file, so one unrelated set is enough to show whether the other
    // entries survive it. The new entry goes to the end.
    KeyValueStore(dir.path).setBoolForKey("b", true);
    EXPECT_EQ(readFile(dir.file(kFile)), Header + "<map>\n"
                                                  "    <double name=\"d\" value=\"2.5\" unit=\"m\" />\n"
                                                  "    <int value=\"3\" />\n"
                                                  "    <string name=\"blank\">   </string>\n"
                                                  "    <boolean name=\"b\" value=\"true\" />\n"
                                                  "</map>\n");
}

TEST(KeyValueStore, ReadsValuesAsAndroidDoes) {
    TempDir dir;
    writeFile(dir.file(kFile), Header + "<map>\n"
                                        "    <int name=\"dup\" value=\"1\" />\n"
                                        "    <boolean name=\"upper\" value=\"TRUE\" />\n"
                                        "    <boolean name=\"mixed\" value=\"tRuE\" />\n"
                                        "    <boolean name=\"yes\" value=\"yes\" />\n"
                                        "    <boolean name=\"one\" value=\"1\" />\n"
                                        "    <boolean name=\"novalue\" />\n"
                                        "    <int name=\"plus\" value=\"+5\" />\n"
                                        "    <int name=\"space\" value=\" 5\" />\n"
                                        "    <int name=\"junk\" value=\"12a\" />\n"
                                        "    <int name=\"empty\" value=\"\" />\n"
                                        "    <int name=\"over\" value=\"2147483648\" />\n"
                                        "    <int name=\"under\" value=\"-2147483649\" />\n"
                                        "    <int name=\"signs\" value=\"+-5\" />\n"
                                        "    <int name=\"anInt\" value=\"9\" />\n"
                                        "    <boolean name=\"aBool\" value=\"true\" />\n"
                                        "    <long name=\"aLong\" value=\"9\" />\n"
                                        "    <string name=\"aString\">9</string>\n"
                                        "    <int name=\"dup\" value=\"2\" />\n"
                                        "</map>\n");
    KeyValueStore store(dir.path);
    // The two entries stand at opposite ends of the file with other keys between them, so the rule
    // does not depend on their being neighbours.
    EXPECT_EQ(store.getIntegerForKey("dup", 0), 2) << "the last of two entries wins";

    struct BoolCase {
        const char* key;
        bool expected;
    };
    // The default is true for each key, so a false result means the entry was found and judged not
    // true. That includes a boolean with no value attribute, which reads as false and not as the
    // default.
    for (auto [key, expected] : std::vector<BoolCase>{{"upper", true},
                                                      {"mixed", true},
                                                      {"yes", false},
                                                      {"one", false},
                                                      {"novalue", false},
                                                      {"anInt", true}, // another type: the default
                                                      {"aLong", true}}) {
        EXPECT_EQ(store.getBoolForKey(key, true), expected) << key;
    }
    // The same key with the other default: together with the row above it shows that the result
    // follows the default and not the stored 9.
    EXPECT_FALSE(store.getBoolForKey("anInt", false));

    struct IntCase {
        const char* key;
        int expected;
    };
    // None of the stored numbers is -1, so -1 means the text was refused. The two range cases lie
    // one past INT_MAX and one below INT_MIN; they must not wrap or clamp. One leading plus is
    // accepted, but a space, trailing letters or a second sign is not.
    for (auto [key, expected] : std::vector<IntCase>{{"plus", 5},
                                                     {"space", -1},
                                                     {"junk", -1},
                                                     {"empty", -1},
                                                     {"over", -1},
                                                     {"under", -1},
                                                     {"signs", -1},
                                                     {"aBool", -1}, // a boolean read as an integer
                                                     {"aLong", -1},
                                                     {"aString", -1},
                                                     {"anInt", 9}}) {
        EXPECT_EQ(store.getIntegerForKey(key, -1), expected) << key;
    }

    // A set replaces an entry of another type under the same name.
    store.setIntegerForKey("aBool", 4);
    EXPECT_EQ(store.getIntegerForKey("aBool", 0), 4);
    EXPECT_TRUE(store.getBoolForKey("aBool", true));
}

TEST(KeyValueStore, MovesAnUnreadableFileAsideWithItsBytes) {
    // The garbage case passes its length because the literal holds zero bytes that would otherwise
    // end it. Several cases are close to valid: the wrong root and the doctype are well-formed
    // XML, and the missing end tag follows a complete entry. A file of no bytes counts as
    // unreadable too, unlike a file that does not exist.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0garbage", 16)},
        {"truncated", Header + "<map>\n    <int name=\"money\" value=\"12"},
        {"no end tag", Header + "<map>\n    <int name=\"money\" value=\"12\" />\n"},
        {"wrong root", Header + "<prefs>\n    <int name=\"money\" value=\"12\" />\n</prefs>\n"},
        {"doctype", Header + "<!DOCTYPE map [<!ENTITY a \"aaaa\">]>\n<map>\n    <int name=\"money\" "
                             "value=\"12\" />\n</map>\n"},
        {"empty", ""},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        TempDir dir;
        writeFile(dir.file(kFile), bytes);
        LogCapture log;
        KeyValueStore store(dir.path);
        // The default 7 occurs in none of the files. Three of them hold a complete money entry of
        // 12, so this also shows that nothing is salvaged from a refused file.
        EXPECT_EQ(store.getIntegerForKey("money", 7), 7);

        const std::string aside = store.movedAsidePath();
        // rfind with position 0 can only match at the start, which makes this a prefix test; what
        // follows the prefix varies from run to run.
        ASSERT_EQ(aside.rfind(dir.file(kFile + ".corrupt-"), 0), 0u) << aside;
        EXPECT_EQ(readFile(aside), bytes);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(aside), std::string::npos) << log.lines[0];

        // Saving afterwards starts a fresh file and leaves the evidence alone.
        store.setIntegerForKey("money", 1);
        EXPECT_EQ(KeyValueStore(dir.path).getIntegerForKey("money", 0), 1);
        EXPECT_EQ(readFile(aside), bytes);
    }
}

TEST(KeyValueStore, NeverOverwritesAnEarlierCorruptCopy) {
    TempDir dir;
    // Occupy the names for this second and the next two so the store must pick a suffix.
    std::vector<std::string> taken;
    // The end is computed once from the starting second, so the loop takes exactly three names:
    // now, now + 1 and now + 2. The store has to do its move within that span for the collision to
    // happen.
    for (std::time_t t = std::time(nullptr), end = t + 3; t < end; ++t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[32];
        // The format must be the one the store uses for its own copies, or no name would collide.
        // The stamp is 16 characters long: eight digits, T, six digits and Z.
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
        taken.push_back(dir.file(kFile + ".corrupt-") + stamp);
        writeFile(taken.back(), "older evidence");
    }
    writeFile(dir.file(kFile), "not xml");
    KeyValueStore store(dir.path);
    // A read makes sure the file has been loaded, and so moved aside, before the path is asked
    // for.
    store.getIntegerForKey("x", 0);
    // The plain stamped name is taken, so the copy gets the first numbered suffix.
    EXPECT_EQ(store.movedAsidePath().substr(store.movedAsidePath().size() - 2), "-1");
    EXPECT_EQ(readFile(store.movedAsidePath()), "not xml");
    for (const std::string& t : taken)
        EXPECT_EQ(readFile(t), "older evidence");
}

TEST(KeyValueStore, KeepsAnUnreadableFileThatCannotBeMovedAside) {
    TempDir dir;
    writeFile(dir.file(kFile), "not xml");
    FaultyFileSystem fs;
    // Both the move aside and the last step of a save are renames, so this one fault blocks the
    // two of them.
    fs.failing = FaultyFileSystem::Step::Rename;
    fs.error = EROFS;
    LogCapture log;
    KeyValueStore store(dir.path, &fs);
    store.setIntegerForKey("money", 5);
    // The value lives on in memory although the file could be neither read nor replaced.
    EXPECT_EQ(store.getIntegerForKey("money", 0), 5);
    EXPECT_TRUE(store.lastWriteFailed());
    EXPECT_EQ(readFile(dir.file(kFile)), "not xml");
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].find(std::string("nor moved aside (") + std::strerror(EROFS) + ")"),
              std::string::npos)
        << log.lines[0];
}

TEST(KeyValueStore, ABatchIsOneFileWrite) {
    TempDir dir;
    // Declared before the store, which keeps using it through a pointer, so that it is destroyed
    // after the store.
    FaultyFileSystem fs;
    KeyValueStore store(dir.path, &fs);

    store.beginBatch();
    for (int i = 0; i < 31; ++i)
        store.setIntegerForKey("key" + std::to_string(i), i);
    // A save ends by renaming its temporary file over the real one, so the number of renames
    // stands for the number of saves.
    EXPECT_EQ(fs.renames, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file(kFile))) << "nothing reaches the disk mid-batch";
    store.commitBatch();
    EXPECT_EQ(fs.renames, 1);
    EXPECT_EQ(KeyValueStore(dir.path).getIntegerForKey("key30", 0), 30);

    // Nested batches write once, at the outermost commit; a batch that changes nothing writes nothing.
    store.beginBatch();
    store.beginBatch();
    store.setIntegerForKey("key0", 100);
    store.commitBatch();
    // The inner commit only closes its own level; the change waits for the outer one.
    EXPECT_EQ(fs.renames, 1);
    store.commitBatch();
    EXPECT_EQ(fs.renames, 2);
    store.beginBatch();
    // key0 already holds 100, so this set changes nothing and the commit has nothing to save.
    store.setIntegerForKey("key0", 100);
    store.commitBatch();
    EXPECT_EQ(fs.renames, 2);

    // Outside a batch every change is its own write.
    store.setBoolForKey("a", true);
    store.setBoolForKey("b", true);
    // Two saves from the batches above plus one for each of the two sets.
    EXPECT_EQ(fs.renames, 4);
    store.commitBatch(); // unmatched: ignored
    EXPECT_EQ(fs.renames, 4);
}

// The one log line names the step that failed and the reason that very call gave.
TEST(KeyValueStore, AFailedWriteKeepsTheOldFileAndLogsOnce) {
    using Step = FaultyFileSystem::Step;
    // The error codes all differ, so a line built from the wrong errno, for example one left by
    // the clean-up after the failure, does not match.
    const struct {
        Step step;
        int error;
        const char* named; // how the log line names the step
    } cases[] = {
        {Step::Open, EACCES, "cannot create "}, {Step::PartialWrite, ENOSPC, "write of "},
        {Step::Sync, EIO, "fsync of "},         {Step::Close, EDQUOT, "close of "},
        {Step::Rename, EXDEV, "rename of "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        TempDir dir;
        FaultyFileSystem fs;
        KeyValueStore store(dir.path, &fs);
        store.setIntegerForKey("money", 1);
        // Taken after one good save, so the failing writes below have an old file to endanger.
        const std::string before = readFile(dir.file(kFile));

        fs.failing = c.step;
        fs.error = c.error;
        LogCapture log;
        store.setIntegerForKey("money", 2);
        // A second failure in a row, which must not add a second log line.
        store.setIntegerForKey("money", 3);
        EXPECT_EQ(readFile(dir.file(kFile)), before);
        ASSERT_EQ(log.lines.size(), 1u);
        // The match stops at .tmp because the rest of the temporary name differs from write to
        // write.
        EXPECT_NE(log.lines[0].find(std::string("(") + c.named + dir.file(kFile + ".tmp")), std::string::npos)
            << log.lines[0];
        EXPECT_NE(log.lines[0].find(std::string(": ") + std::strerror(c.error) + ")"), std::string::npos)
            << log.lines[0];
        EXPECT_TRUE(store.lastWriteFailed());
        EXPECT_EQ(store.getIntegerForKey("money", 0), 3) << "the game plays on with memory";
        EXPECT_EQ(dir.names(), std::vector<std::string>{kFile}) << "no temp file left behind";

        // Once the disk recovers the next write carries everything.
        fs.failing = Step::None;
        store.setBoolForKey("other", true);
        EXPECT_FALSE(store.lastWriteFailed());
        // The 3 was set only while writes were failing and the last set touched another key, so a
        // save must write all entries and not just the changed one.
        EXPECT_EQ(KeyValueStore(dir.path).getIntegerForKey("money", 0), 3);
    }
}

TEST(KeyValueStore, AFolderFsyncFailureIsReportedNotHidden) {
    TempDir dir;
    FaultyFileSystem fs;
    // The folder is synced after the rename. At that point the new file is already in place, but
    // the rename may not survive a power loss, so the save still counts as failed.
    fs.failing = FaultyFileSystem::Step::SyncDir;
    KeyValueStore store(dir.path, &fs);
    store.setIntegerForKey("money", 2);
    EXPECT_TRUE(store.lastWriteFailed());
    fs.failing = FaultyFileSystem::Step::None;
    store.setIntegerForKey("money", 2); // unchanged, but not yet known durable: written again
    // The first save had already reached its rename when it failed, so it counts as one of the
    // two.
    EXPECT_EQ(fs.renames, 2);
    EXPECT_FALSE(store.lastWriteFailed());
}

// A link planted where the store writes its temporary file, pointing at a file outside the folder: at
// the old fixed name, and at the very name a write picks (planted between choosing it and creating it).
// The outside file keeps every byte; the save still lands, as a regular file.
TEST(KeyValueStore, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
    struct PlantingFileSystem : eng::PosixStoreFileSystem {
        std::string target;
        int planted = 0;
        Created createNew(const std::string& path) override {
            // Only the first call plants a link. The counter goes up on each call, so it also
            // tells how many names the store tried.
            if (planted++ == 0) std::filesystem::create_symlink(target, path);
            // The base class now finds the name occupied and has to refuse it without following
            // the link; the store then asks again with another name.
            return PosixStoreFileSystem::createNew(path);
        }
    };
    TempDir dir, outside;
    const std::string victim = outside.file("precious");
    writeFile(victim, "precious bytes");
    std::filesystem::create_symlink(victim, dir.file(kFile + ".tmp"));
    PlantingFileSystem fs;
    fs.target = victim;
    KeyValueStore store(dir.path, &fs);
    store.setIntegerForKey("money", 5);
    EXPECT_FALSE(store.lastWriteFailed());
    EXPECT_EQ(fs.planted, 2) << "the write tried a fresh name after the planted one";
    EXPECT_EQ(readFile(victim), "precious bytes");
    // symlink_status does not follow links, so a link standing in place of the save would be seen
    // as a link and fail.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file(kFile))));
    EXPECT_EQ(KeyValueStore(dir.path).getIntegerForKey("money", 0), 5);

    // Left-over temporaries (links included) are removed as names; what they point at stays.
    EXPECT_EQ(dir.names().size(), 3u);
    // Three names are present before this call: the save, the link at the fixed name and the link
    // at the first chosen name. The temporary that succeeded is gone, because it was renamed to
    // the save.
    store.removeLeftoverTemporaries();
    EXPECT_EQ(dir.names(), std::vector<std::string>{kFile});
    EXPECT_EQ(readFile(victim), "precious bytes");
}

// Only a regular file of at most 64 MB is read: a FIFO (which would block), a link to a device (which
// never ends) and a huge file (sparse here, so nothing is written) are turned down before any read.
TEST(KeyValueStore, ReadsOnlyARegularFileOfBoundedSize) {
    using Result = eng::StoreFileSystem::ReadResult;
    TempDir dir;
    auto* fs = eng::PosixStoreFileSystem::getInstance();
    std::string bytes;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(fs->readAll(dir.file("fifo"), bytes).result, Result::NotRegular);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    EXPECT_EQ(fs->readAll(dir.file("zero"), bytes).result, Result::NotRegular);
    // A folder is refused in the same way as the special files.
    EXPECT_EQ(fs->readAll(dir.path, bytes).result, Result::NotRegular);

    const auto bound = static_cast<off_t>(eng::StoreFileSystem::kMaxFileBytes);
    // The limit itself is allowed and one byte more is not. The last size, 2 to the power of 40,
    // is far beyond 32 bits, so a size cut to 32 bits would show up as 0.
    for (const auto& [size, expected] : std::vector<std::pair<off_t, Result>>{
             {bound, Result::Ok}, {bound + 1, Result::TooLarge}, {off_t{1} << 40, Result::TooLarge}}) {
        SCOPED_TRACE(size);
        const std::string path = dir.file("big");
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Growing a file with ftruncate leaves a hole that reads as zeros, so even the largest
        // size needs no real space.
        const bool sized = ::ftruncate(fd, size) == 0;
        ::close(fd);
        if (!sized) continue; // a file system without sparse files this large
        EXPECT_EQ(fs->readAll(path, bytes).result, expected);
        // A refused file must leave the buffer empty, while an accepted one must arrive at its
        // full length.
        EXPECT_EQ(bytes.size(), expected == Result::Ok ? static_cast<std::size_t>(size) : 0u);
        bytes = {};
    }
}

// A real file system that fills up: a small tmpfs (mounting needs root; skipped otherwise). The save
// that does not fit fails and says so, the old file keeps every byte, no temporary file is left, and
// once there is room again the next save carries everything.
TEST(KeyValueStore, AFullFileSystemKeepsTheOldSave) {
    TempDir dir;
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "a wasm program cannot mount a file system";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    if (::mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Declared after the temporary folder, so it is destroyed first and the mount is gone before
    // the folder is cleaned up. It also runs when an assertion ends the test early.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{dir.path};
#endif

    KeyValueStore store(dir.path);
    store.setIntegerForKey("money", 1200);
    const std::string saved = readFile(dir.file(kFile));
    // Fill the rest of the file system.
    {
        // The enclosing block closes the stream before the store writes again. The loop ends when
        // a write fails.
        std::ofstream filler(dir.file("filler"), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    LogCapture log;
    // The batch turns all these changes into one attempt to save, hence the single log line
    // expected below.
    store.beginBatch();
    store.setIntegerForKey("money", 1300);
    // The shortest of these entries takes 35 bytes with its indent and newline, so 200 of them
    // need at least 7000 bytes, more than one page of 4096.
    for (int i = 0; i < 200; ++i)
        store.setIntegerForKey("key_" + std::to_string(i), i); // more than one page of file
    store.commitBatch();
    EXPECT_TRUE(store.lastWriteFailed());
    EXPECT_EQ(readFile(dir.file(kFile)), saved);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("No space left on device"), std::string::npos) << log.lines[0];
    auto names = dir.names();
    // Sorted so that the comparison does not depend on the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", kFile}));

    std::filesystem::remove(dir.file("filler"));
    // Only money is set here. The 200 keys of the failed batch are still in memory and must reach
    // the disk with it.
    store.setIntegerForKey("money", 1400);
    EXPECT_FALSE(store.lastWriteFailed());
    KeyValueStore reread(dir.path);
    EXPECT_EQ(reread.getIntegerForKey("money", 0), 1400);
    EXPECT_EQ(reread.getIntegerForKey("key_199", 0), 199);
}

// The program names the file: the save, its temporaries and a moved-aside copy go by that name, and the
// files of another name in the folder are not the store's to read, replace or clean up.
TEST(KeyValueStore, TheFileGoesByTheNameItIsGiven) {
    TempDir dir;
    const std::string other = Header + "<map>\n    <int name=\"money\" value=\"7\" />\n</map>\n";
    writeFile(dir.file(kFile), other);
    writeFile(dir.file(kFile + ".tmp-1-2-3"), "another name's temporary");
    writeFile(dir.file("game.xml.tmp-4-5-6"), "left by a killed write");
    KeyValueStore store(dir.path);
    // Loads the file under the default name first, so the change of name below has to discard
    // values already held.
    EXPECT_EQ(store.getIntegerForKey("money", 0), 7);

    store.setFileName("game.xml");
    EXPECT_EQ(store.filePath(), dir.file("game.xml"));
    EXPECT_EQ(store.getIntegerForKey("money", 0), 0) << "the new name is read at the next use";
    store.setIntegerForKey("money", 9);
    // Removes only the game.xml temporary; the one that belongs to the default name must stay.
    store.removeLeftoverTemporaries();
    auto names = dir.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game.xml", kFile, kFile + ".tmp-1-2-3"}));
    // The store once loaded this file, yet saving under the new name must not have touched it.
    EXPECT_EQ(readFile(dir.file(kFile)), other);

    writeFile(dir.file("game.xml"), "not xml");
    // A fresh store is needed, because the first one has already loaded game.xml and holds 9 in
    // memory.
    KeyValueStore next(dir.path);
    next.setFileName("game.xml");
    EXPECT_EQ(next.getIntegerForKey("money", 0), 0);
    EXPECT_EQ(next.movedAsidePath().rfind(dir.file("game.xml.corrupt-"), 0), 0u) << next.movedAsidePath();
}

TEST(KeyValueStore, SetDirectoryRereadsAndTheSharedInstanceUsesIt) {
    TempDir a, b;
    KeyValueStore(a.path).setIntegerForKey("money", 10);
    // One instance serves the whole process and keeps the last folder it was given, so other code
    // that uses it has to set its own folder first.
    KeyValueStore* shared = KeyValueStore::getInstance();
    shared->setDirectory(a.path);
    EXPECT_EQ(shared->getIntegerForKey("money", 0), 10);
    shared->setDirectory(b.path);
    // The 10 read from the first folder must not linger after the switch.
    EXPECT_EQ(shared->getIntegerForKey("money", 0), 0);
    EXPECT_EQ(shared->filePath(), b.file(kFile));

    // A folder that does not exist yet is created by the first save.
    shared->setDirectory(b.file("new/folder"));
    shared->setIntegerForKey("money", 3);
    EXPECT_FALSE(shared->lastWriteFailed());
    EXPECT_EQ(KeyValueStore(b.file("new/folder")).getIntegerForKey("money", 0), 3);
}

} // namespace

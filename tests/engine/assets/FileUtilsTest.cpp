/*
 * Checks how a file name becomes a path on disk: the default root is tried first, then the search
 * paths in order, with an alias replacing the front of a search path. The fixture writes a small
 * tree where a.txt holds different text in each folder, so the text read back tells which folder
 * answered. FileUtils is one shared instance, so the fixture resets it before and after its tests.
 * The last test covers the two path helpers, which need no files.
 */
#include "assets/FileUtils.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A scratch tree:
//   root/a.txt           root/res/a.txt  root/res/only_res.txt  root/res/font/f.ttf
//   other/a.txt          other/only_other.txt
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = scratch.path;
        write("root/a.txt", "root");
        write("root/res/a.txt", "res");
        write("root/res/only_res.txt", "only res");
        write("root/res/font/f.ttf", "font");
        write("other/a.txt", "other");
        write("other/only_other.txt", "only other");
        files()->reset();
    }
    void TearDown() override { files()->reset(); }
    // An ofstream does not create folders, so they come first. The unnamed stream closes at the
    // end of its statement, so the text is on disk before any lookup.
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((base / rel).parent_path());
        std::ofstream(base / rel, std::ios::binary) << text;
    }
    std::string dir(const std::string& rel) const { return (base / rel).string(); }
    // A miss reads as a marker that no file in the tree holds, so a failed comparison shows it
    // apart from an empty file.
    std::string contents(const std::string& name) const {
        auto data = files()->getDataFromFile(name);
        return data ? *data : "<missing>";
    }
    static FileUtils* files() { return FileUtils::getInstance(); }
    support::ScratchDir scratch{"squadrun-fileutils"};
    fs::path base;
};

} // namespace

TEST_F(FileUtilsTest, DefaultRootComesBeforeSearchPathsInOrder) {
    files()->setDefaultRoot(dir("root"));
    files()->addSearchPath("res");
    files()->addSearchPath(dir("other"));
    EXPECT_EQ(contents("a.txt"), "root");
    // The relative "res" is taken under the default root, giving root/res.
    EXPECT_EQ(contents("only_res.txt"), "only res");
    EXPECT_EQ(contents("only_other.txt"), "only other");
    EXPECT_EQ(contents("font/f.ttf"), "font");
    EXPECT_EQ(files()->fullPathForFilename("font/f.ttf"), dir("root/res/font/f.ttf"));
    EXPECT_EQ(files()->getSearchPaths(), (std::vector<std::string>{"res", dir("other")}));

    // A path put in front wins over those after it; adding a path twice changes nothing.
    files()->setDefaultRoot(dir("none"));
    files()->setSearchPathAlias("res", dir("root/res"));
    files()->setSearchPaths({"res"});
    EXPECT_EQ(contents("a.txt"), "res");
    files()->addSearchPath(dir("other"), true);
    files()->addSearchPath("res");
    EXPECT_EQ(contents("a.txt"), "other");
    EXPECT_EQ(files()->getSearchPaths().size(), 2u);
}

TEST_F(FileUtilsTest, AliasMapsASearchPathToAFolder) {
    files()->setDefaultRoot(dir("none"));
    files()->addSearchPath("res");
    EXPECT_EQ(files()->fullPathForFilename("only_other.txt"), "");
    // The lookup above was cached as a miss; the alias must invalidate it.
    files()->setSearchPathAlias("res", dir("other"));
    EXPECT_EQ(contents("only_other.txt"), "only other");
    EXPECT_FALSE(files()->isFileExist("only_res.txt"));
    // An alias also covers the front of a longer path: once it is replaced below, res/font means
    // root/res/font, where f.ttf lies.
    files()->addSearchPath("res/font");
    files()->setSearchPathAlias("res", dir("root/res"));
    EXPECT_TRUE(files()->isFileExist("f.ttf"));
}

TEST_F(FileUtilsTest, AwkwardNames) {
    files()->setDefaultRoot(dir("root"));
    files()->addSearchPath("res");
    // Absolute names are used as they are.
    EXPECT_EQ(contents(dir("other/only_other.txt")), "only other");
    EXPECT_EQ(files()->fullPathForFilename(dir("other/nothing.txt")), "");
    // ".." inside the tree folds away; climbing out of it is refused.
    EXPECT_EQ(contents("font/../only_res.txt"), "only res");
    EXPECT_EQ(contents("./font/./f.ttf"), "font");
    // Both names would reach the real other/a.txt, this one from root and the next from root/res,
    // so the empty answer is a refusal and not a missing file.
    EXPECT_EQ(files()->fullPathForFilename("../other/a.txt"), "");
    EXPECT_EQ(files()->fullPathForFilename("font/../../../other/a.txt"), "");
    // Folders, empty and missing names are not files.
    EXPECT_EQ(files()->fullPathForFilename("font"), "");
    EXPECT_EQ(files()->fullPathForFilename(""), "");
    EXPECT_FALSE(files()->getDataFromFile("missing.txt"));
}

TEST(PathTest, JoinAndParent) {
    EXPECT_EQ(joinPath("a/b", "c.png"), "a/b/c.png");
    // The trailing slash adds no empty part, so ".." removes b.
    EXPECT_EQ(joinPath("a/b/", "../c.png"), "a/c.png");
    EXPECT_EQ(joinPath("", "c.png"), "c.png");
    EXPECT_EQ(joinPath("a", "/abs/c.png"), "/abs/c.png");
    EXPECT_EQ(parentPath("a/b.plist"), "a");
    EXPECT_EQ(parentPath("b.plist"), "");
    EXPECT_EQ(parentPath("/b.plist"), "/");
}

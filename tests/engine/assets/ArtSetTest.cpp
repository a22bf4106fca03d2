#include "assets/ArtSet.h"
#include "assets/FileUtils.h"
#include "assets/Font.h"
#include "assets/ImagePreloader.h"
#include "assets/SpriteFrameCache.h"
#include "assets/TextureCache.h"
#include "base/Log.h"
#include "scene/Label.h"
#include "scene/Sprite.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eng;
namespace fs = std::filesystem;

namespace {

void resetCaches() {
    SpriteFrameCache::getInstance()->clear();
    TextureCache::getInstance()->clear();
    FileUtils::getInstance()->reset();
}

// What a sprite of a picture or an atlas frame occupies, in design units of its own box.
struct Placed {
    Size content;
    Vec2 quad[4];
    float texScale = 0;
};

Placed place(Sprite* s) {
    Placed p;
    p.content = s->getContentSize();
    Vec2 uv[4];
    if (s->pictureQuad(p.quad, uv)) p.texScale = s->getTexture()->scale;
    return p;
}

// The pictures and atlases the generated set's manifest lists for its base set.
struct Manifest {
    std::vector<std::string> pictures;
    std::vector<std::pair<std::string, std::string>> atlases; // plist, picture
};

Manifest baseManifest(const fs::path& res) {
    Manifest m;
    std::ifstream in(res / "manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name, picture;
        words >> kind >> name;
        if (name.find("x/") == 1) continue;         // "2x/...", "3x/...": the denser sets
        if (name.rfind("icons/", 0) == 0) continue; // the window's icons come in pixel sizes of their own
        if (kind == "picture") m.pictures.push_back(name);
        if (kind == "atlas" && words >> picture) m.atlases.emplace_back(name, picture);
    }
    return m;
}

} // namespace

TEST(ArtSet, TheSetFollowsTheCanvasDensity) {
    const struct {
        float pixelsPerUnit;
        int scale;
    } cases[] = {
        {1.0f, 1},                      // 640 x 960
        {1.05f, 1},                     // a touch of enlargement is not worth twice the texels
        {1.125f, 2},                    // 720 x 1280
        {1.6875f, 2},                   // 1080 x 1920 .. 2400
        {2.1f, 2},          {2.25f, 3}, // 1440 x 3200
        {2.4f, 3},                      // 1536 x 2048
        {4.0f, 3},                      // denser than any set: the densest
        {0.5f, 1},                      // a small window
        {std::nanf(""), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(artScaleFor(c.pixelsPerUnit), c.scale) << c.pixelsPerUnit;
    EXPECT_EQ(artSetFolder(1), "");
    EXPECT_EQ(artSetFolder(3), "3x");
}

// A name is looked up in the densest set first, then the next, then the folder itself, and a file found
// in a set carries that set's scale.
TEST(ArtSet, LookUpFallsBackThroughTheLessDenseSets) {
    const support::ScratchDir scratch("squadrun-artset");
    const fs::path dir = scratch.path;
    for (const char* f : {"a.png", "b.png", "c.png", "sound.mp3", "2x/a.png", "2x/b.png", "3x/a.png"}) {
        fs::create_directories((dir / f).parent_path());
        std::ofstream(dir / f) << "x";
    }
    FileUtils* files = FileUtils::getInstance();
    files->reset();
    files->setDefaultRoot(dir.string());
    const std::string root = dir.string();
    struct Case {
        float pixelsPerUnit;
        const char* name;
        const char* found;
        float scale;
    };
    const Case cases[] = {
        {2.25f, "a.png", "3x/a.png", 3},      {2.25f, "b.png", "2x/b.png", 2}, {2.25f, "c.png", "c.png", 1},
        {2.25f, "sound.mp3", "sound.mp3", 1}, {1.7f, "a.png", "2x/a.png", 2},  {1.0f, "a.png", "a.png", 1},
    };
    for (const auto& c : cases) {
        useArtSetFor(c.pixelsPerUnit);
        const std::string path = files->fullPathForFilename(c.name);
        EXPECT_EQ(path, root + "/" + c.found) << c.pixelsPerUnit << " " << c.name;
        EXPECT_EQ(files->artScaleOf(path), c.scale) << c.pixelsPerUnit << " " << c.name;
    }
    // Preloading every picture takes each name once, from the set in use, never the other sets' copies.
    useArtSetFor(2.25f);
    EXPECT_EQ(ImagePreloader::everyPicture(),
              (std::vector<std::string>{root + "/3x/a.png", root + "/2x/b.png", root + "/c.png"}));
    useArtSetFor(1);
    EXPECT_EQ(ImagePreloader::everyPicture(),
              (std::vector<std::string>{root + "/a.png", root + "/b.png", root + "/c.png"}));
    files->reset();
}

// Every picture and atlas frame of the generated sets takes the same place in design units whichever set
// it is drawn from: only the texels per unit change.
TEST(ArtSet, EveryGeneratedPictureAndFrameHasOneSizeInEverySet) {
    const fs::path res = SQUADRUN_RES_DIR;
    if (!fs::exists(res / "manifest.txt")) GTEST_SKIP() << "build/res has not been generated";
    const Manifest manifest = baseManifest(res);
    ASSERT_FALSE(manifest.pictures.empty());
    ASSERT_FALSE(manifest.atlases.empty());
    std::vector<std::string> logs;
    setLogObserver([&](const std::string& line) { logs.push_back(line); });

    // name -> what it looks like from the set of each scale
    std::map<std::string, std::map<int, Placed>> seen;
    for (int scale : {1, 2, 3}) {
        resetCaches();
        FileUtils::getInstance()->setDefaultRoot(res.string());
        EXPECT_EQ(useArtSetFor(static_cast<float>(scale)), scale);
        for (const auto& name : manifest.pictures) {
            RefPtr<Sprite> s(Sprite::create(name));
            seen[name][scale] = place(s.get());
        }
        for (const auto& [plist, picture] : manifest.atlases) {
            ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, picture)) << plist;
        }
        std::ifstream in(res / "manifest.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind, plist, picture, clip;
            words >> kind >> plist >> picture;
            if (kind != "atlas" || plist.find("x/") == 1) continue;
            while (words >> clip) {
                const auto colon = clip.rfind(':');
                const std::string prefix = clip.substr(0, colon);
                const int count = std::stoi(clip.substr(colon + 1));
                for (int i = 1; i <= count; ++i) {
                    const std::string frame = prefix + std::to_string(i) + ".png";
                    RefPtr<Sprite> s(Sprite::createWithSpriteFrameName(frame));
                    seen[frame][scale] = place(s.get());
                }
            }
        }
    }
    setLogObserver(nullptr);
    for (const auto& line : logs)
        ADD_FAILURE() << line;

    int denser = 0;
    for (const auto& [name, byScale] : seen) {
        const Placed& base = byScale.at(1);
        ASSERT_GT(base.content.width, 0) << name;
        EXPECT_EQ(base.texScale, 1) << name;
        for (int scale : {2, 3}) {
            const Placed& p = byScale.at(scale);
            SCOPED_TRACE(name + " at " + std::to_string(scale) + "x");
            // The same box in design units; a denser set only moves the edges of a trimmed frame inside
            // it, by the faint antialiased texels trimming keeps (a whole unit in the base set, a third
            // of one in the 3x set) and the texel an edge grows to keep its offset whole: under 2 units.
            EXPECT_EQ(p.content.width, base.content.width);
            EXPECT_EQ(p.content.height, base.content.height);
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(p.quad[k].x, base.quad[k].x, 2.0f);
                EXPECT_NEAR(p.quad[k].y, base.quad[k].y, 2.0f);
            }
            // A set leaves out only what would pass the largest texture phones take; then the next one
            // serves.
            EXPECT_TRUE(p.texScale == static_cast<float>(scale) || (scale == 3 && p.texScale == 2))
                << p.texScale;
            if (p.texScale > 1) ++denser;
        }
    }
    EXPECT_GT(denser, 100);
    resetCaches();
}

// Text is set at the design size (so it measures and wraps the same) and rasterised for the canvas's pixels.
TEST(ArtSet, LabelsRasteriseForTheCanvasPixels) {
    const fs::path res = SQUADRUN_RES_DIR;
    if (!fs::exists(res / "font/Impact.ttf")) GTEST_SKIP() << "build/res has not been generated";
    FileUtils::getInstance()->reset();
    FileUtils::getInstance()->setDefaultRoot(res.string());
    auto make = [] {
        RefPtr<Label> label(Label::createWithTTF("Increase double UZI's power and fire rate!",
                                                 "font/Impact.ttf", 20, Size{180, 0}));
        label->setLineBreakWithoutSpace(true);
        return label;
    };
    RefPtr<Label> base = make();
    const RenderedText at1 = Font::render(base->getString(), base->getStyle());
    ASSERT_TRUE(at1.texture);
    EXPECT_EQ(at1.texture->scale, 1);
    EXPECT_EQ(at1.texture->width, static_cast<int>(at1.size.width));

    Font::setPixelScale(2.25f);
    RefPtr<Label> dense = make();
    const RenderedText at225 = Font::render(dense->getString(), dense->getStyle());
    Font::setPixelScale(1);
    ASSERT_TRUE(at225.texture);
    EXPECT_EQ(dense->getContentSize().width, base->getContentSize().width);
    EXPECT_EQ(dense->getContentSize().height, base->getContentSize().height);
    EXPECT_EQ(at225.size.width, at1.size.width);
    EXPECT_EQ(at225.texture->scale, 2.25f);
    // The same two lines, in about 2.25 times the texels each way (hinting rounds advances to whole
    // pixels at each size, so the widths differ by a few per cent).
    EXPECT_NEAR(at225.texture->width, at1.size.width * 2.25f, at1.size.width * 2.25f * 0.05f);
    EXPECT_NEAR(at225.texture->height, at1.size.height * 2.25f, 4);
    FileUtils::getInstance()->reset();
}

// The generator's atlas writer and the engine's loader must agree on trimming, offsets (y up) and the
// direction of rotation: frames packed by the generator and drawn back through the engine's sprite
// quad give the original pixels.
#include "support/EngineFixture.h"
#include "support/Scratch.h"

#include "AssetSet.h"
#include "assets/FileUtils.h"
#include "assets/SpriteFrameCache.h"
#include "assets/TextureCache.h"
#include "scene/Sprite.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A frame whose four quadrants differ and whose opaque part sits off-centre, so a wrong rotation,
// mirror or offset shows as wrong colours.
assetgen::Pixels quadrants(int w, int h, int left, int top, int right, int bottom) {
    assetgen::Pixels p;
    p.width = w;
    p.height = h;
    p.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    const int midX = (left + w - right) / 2, midY = (top + h - bottom) / 2;
    for (int y = top; y < h - bottom; ++y)
        for (int x = left; x < w - right; ++x) {
            uint8_t* px =
                &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            const int q = (x < midX ? 0 : 1) + (y < midY ? 0 : 2);
            const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
            px[0] = colours[q][0];
            px[1] = colours[q][1];
            px[2] = colours[q][2];
            px[3] = static_cast<uint8_t>(100 + x + y); // a gradient catches off-by-one placement
        }
    return p;
}

class AtlasRoundTrip : public eng::test::CoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(AtlasRoundTrip, FramesDrawBackAsTheirOriginalPixels) {
    const int format = GetParam();
    const support::ScratchDir scratch("assetgen-roundtrip");
    const fs::path dir = scratch.path;
    // Tall frames are stored rotated, wide ones not; odd trims exercise the whole-pixel offset rule.
    const std::vector<assetgen::Pixels> frames = {
        quadrants(30, 50, 3, 5, 8, 2), // tall: rotated
        quadrants(50, 30, 9, 1, 2, 6), // wide: upright
        quadrants(25, 37, 0, 4, 3, 0), // odd sizes touching two edges
        quadrants(20, 20, 0, 0, 0, 0), // untrimmed
    };
    assetgen::AssetSet set(dir.string());
    set.atlas("rt.plist", "rt.png", format, {{"rt_", 4}}, frames, true);
    ASSERT_TRUE(set.finish());

    eng::FileUtils::getInstance()->reset();
    eng::FileUtils::getInstance()->addSearchPath(dir.string());
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("rt.plist"));
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string name = "rt_" + std::to_string(i + 1) + ".png";
        SCOPED_TRACE(name);
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(name);
        ASSERT_NE(sprite, nullptr);
        const assetgen::Pixels& want = frames[i];
        ASSERT_EQ(sprite->getContentSize(),
                  eng::Size(static_cast<float>(want.width), static_cast<float>(want.height)));
        eng::Vec2 pos[4], uv[4];
        ASSERT_TRUE(sprite->pictureQuad(pos, uv));
        const auto& tex = *sprite->getSpriteFrame()->texture;
        int mismatches = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                // The pixel centre in the sprite's space (y up), then its place in the quad.
                const float px = static_cast<float>(x) + 0.5f,
                            py = static_cast<float>(want.height - y) - 0.5f;
                const float s = (px - pos[0].x) / (pos[1].x - pos[0].x),
                            t = (py - pos[0].y) / (pos[3].y - pos[0].y);
                uint8_t got[4] = {0, 0, 0, 0};
                if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
                    const float u = uv[0].x + (uv[1].x - uv[0].x) * s + (uv[3].x - uv[0].x) * t;
                    const float v = uv[0].y + (uv[1].y - uv[0].y) * s + (uv[3].y - uv[0].y) * t;
                    const int tx = static_cast<int>(u), ty = static_cast<int>(v);
                    ASSERT_TRUE(tx >= 0 && ty >= 0 && tx < tex.width && ty < tex.height);
                    std::copy_n(&tex.pixels[(static_cast<size_t>(ty) * static_cast<size_t>(tex.width) +
                                             static_cast<size_t>(tx)) *
                                            4],
                                4, got);
                }
                const uint8_t* w = &want.rgba[(static_cast<size_t>(y) * static_cast<size_t>(want.width) +
                                               static_cast<size_t>(x)) *
                                              4];
                const bool same = w[3] == 0 ? got[3] == 0 : std::equal(w, w + 4, got);
                if (!same && ++mismatches <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
            }
        EXPECT_EQ(mismatches, 0);
    }
    eng::SpriteFrameCache::getInstance()->clear();
    eng::TextureCache::getInstance()->clear();
    eng::FileUtils::getInstance()->reset();
}

INSTANTIATE_TEST_SUITE_P(Formats, AtlasRoundTrip, ::testing::Values(2, 3));

} // namespace

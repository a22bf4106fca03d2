// The sprite workload the SFML comparison draws, through the engine: N moving 32 x 32 sprites of one
// texture (a disc, opaque inside, half-transparent rim) as Sprite nodes of a scene, turned into a draw list
// and drawn by SdlPlatform in a 640 x 1138 window with vsync off: SDL's accelerated renderer (the default),
// SDL's software renderer, or our own OpenGL ES 3 renderer (gles). Each frame moves the sprites
// with the comparison's own motion and random start, then clears, draws and presents; the median frame
// time over FRAMES frames after 20 warm-up frames is printed last as median_ms=X.
//
//   sprites_window N FRAMES [accelerated|software|gles]
#include "base/Ref.h"
#include "platform/sdl/SdlPlatform.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr int kWidth = 640, kHeight = 1138, kSide = 32;

TexturePtr disc() {
    std::vector<uint8_t> px(kSide * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - 16, dy = y - 16;
            uint8_t* p = &px[static_cast<size_t>((y * kSide + x) * 4)];
            const int d2 = dx * dx + dy * dy;
            if (d2 < 256) p[0] = 200, p[1] = 220, p[2] = 90, p[3] = d2 < 225 ? 255 : 128;
        }
    return Texture::make("disc", kSide, kSide, std::move(px));
}

struct Body {
    float x, y, vx, vy;
};

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 200;
    const char* name = argc > 3 ? argv[3] : "accelerated";
    const bool known =
        !std::strcmp(name, "accelerated") || !std::strcmp(name, "software") || !std::strcmp(name, "gles");
    if (n < 0 || frames < 1 || !known) {
        std::fprintf(stderr, "usage: sprites_window N FRAMES [accelerated|software|gles]\n");
        return 2;
    }
    SdlOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "sprites";
    options.renderer = !std::strcmp(name, "software") ? SdlOptions::Renderer::Software
                       : !std::strcmp(name, "gles")   ? SdlOptions::Renderer::Gles
                                                      : SdlOptions::Renderer::Accelerated;
    options.vsync = false;
    options.mute = true;
    auto platform = SdlPlatform::create(options);
    if (!platform) {
        std::fprintf(stderr, "sprites_window: cannot open the window: %s\n", SDL_GetError());
        return 1;
    }
    const std::string renderer = platform->rendererName();

    auto frame = std::make_shared<SpriteFrame>();
    frame->name = "disc";
    frame->texture = disc();
    frame->rect = {0, 0, kSide, kSide};
    frame->originalSize = {kSide, kSide};
    RefPtr<Scene> scene(Scene::create());
    std::vector<Sprite*> sprites;
    std::vector<Body> bodies(static_cast<size_t>(n));
    std::srand(7);
    for (Body& b : bodies) {
        b.x = static_cast<float>(std::rand() % 608);
        b.y = static_cast<float>(std::rand() % 1106);
        b.vx = static_cast<float>(std::rand() % 7 - 3) + 0.5f;
        b.vy = static_cast<float>(std::rand() % 7 - 3) + 0.5f;
        Sprite* s = Sprite::createWithSpriteFrame(frame);
        s->setAnchorPoint({0, 0});
        scene->addChild(s);
        sprites.push_back(s);
    }
    AutoreleasePool::instance().clear();

    DrawList list;
    std::vector<double> ms;
    for (int f = 0; f < frames + 20; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < bodies.size(); ++i) {
            Body& b = bodies[i];
            b.x += b.vx;
            b.y += b.vy;
            if (b.x < 0 || b.x > 608) b.vx = -b.vx;
            if (b.y < 0 || b.y > 1106) b.vy = -b.vy;
            // The comparison's y runs down from the top; the design's runs up from the bottom.
            sprites[i]->setPosition(b.x, static_cast<float>(kHeight - kSide) - b.y);
        }
        list.clear();
        list.designSize = {kWidth, kHeight};
        scene->visit(list, AffineTransform::identity(), RenderState{});
        platform->render(list, 1.0f);
        const auto t1 = std::chrono::steady_clock::now();
        if (f >= 20) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("sprites_window n=%d frames=%d renderer=%s draws=%zu\n", n, frames, renderer.c_str(),
                list.commands.size());
    std::printf("min_ms=%.3f\nmedian_ms=%.3f\n", ms.front(), ms[ms.size() / 2]);
    sprites.clear();
    scene.reset();
    platform.reset();
    return 0;
}

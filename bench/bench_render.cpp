// The SDL backend's cost over raw SDL: the same N blended 32 x 32 quads from one atlas drawn through a
// DrawList and SdlPlatform, and drawn straight with SDL_RenderGeometry, on the same software renderer.
// Also the time from process start to the first presented frame of the real program.
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

using namespace eng;

namespace {

constexpr int kDeviceW = 640, kDeviceH = 960, kAtlas = 256, kSide = 32;

// A 256 x 256 sheet of 64 soft-edged discs, so blending has real work on every pixel's edge.
TexturePtr makeAtlas() {
    std::vector<uint8_t> px(kAtlas * kAtlas * 4);
    for (int y = 0; y < kAtlas; ++y)
        for (int x = 0; x < kAtlas; ++x) {
            const float dx = static_cast<float>(x % kSide) - 15.5f,
                        dy = static_cast<float>(y % kSide) - 15.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &px[static_cast<size_t>((y * kAtlas + x) * 4)];
            p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 160;
            p[3] = static_cast<uint8_t>(d < 14 ? 255 : d < 16 ? 255 * (16 - d) / 2 : 0);
        }
    return Texture::make("bench atlas", kAtlas, kAtlas, std::move(px));
}

struct Quad {
    float x, y; // design units, bottom left corner
    int frame;
};

std::vector<Quad> makeQuads(int n) {
    std::vector<Quad> quads;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t mod) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % mod;
    };
    for (int i = 0; i < n; ++i)
        quads.push_back({static_cast<float>(next(kDeviceW - kSide)),
                         static_cast<float>(next(kDeviceH - kSide)), static_cast<int>(next(64))});
    return quads;
}

struct Fixture {
    std::unique_ptr<SdlPlatform> platform;
    TexturePtr atlas = makeAtlas();
    SDL_Texture* raw = nullptr;
    Fixture() {
        SdlOptions o;
        o.headless = true;
        o.width = kDeviceW;
        o.height = kDeviceH;
        platform = SdlPlatform::create(o);
        if (!platform) return;
        raw = SDL_CreateTexture(platform->sdlRenderer(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                kAtlas, kAtlas);
        SDL_UpdateTexture(raw, nullptr, atlas->pixels.data(), kAtlas * 4);
        SDL_SetTextureBlendMode(raw, SDL_BLENDMODE_BLEND);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_DrawListThroughSdlPlatform(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.platform) return state.SkipWithError("no offscreen renderer");
    DrawList list;
    for (const Quad& q : makeQuads(static_cast<int>(state.range(0)))) {
        const auto u = static_cast<float>(q.frame % 8 * kSide), v = static_cast<float>(q.frame / 8 * kSide);
        const Vec2 pos[4] = {{q.x, q.y}, {q.x + kSide, q.y}, {q.x + kSide, q.y + kSide}, {q.x, q.y + kSide}};
        const Vec2 uv[4] = {{u, v + kSide}, {u + kSide, v + kSide}, {u + kSide, v}, {u, v}};
        list.addQuad(f.atlas, pos, uv, Color4B{255, 255, 255, 255});
    }
    for (auto _ : state) {
        f.platform->draw(list, 1);
        SDL_RenderFlush(f.platform->sdlRenderer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawListThroughSdlPlatform)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RawSdlRenderGeometry(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.platform) return state.SkipWithError("no offscreen renderer");
    SDL_Renderer* r = f.platform->sdlRenderer();
    std::vector<SDL_Vertex> verts;
    const SDL_Color white{255, 255, 255, 255};
    for (const Quad& q : makeQuads(static_cast<int>(state.range(0)))) {
        const float u0 = static_cast<float>(q.frame % 8 * kSide) / kAtlas;
        const float v0 = static_cast<float>(q.frame / 8 * kSide) / kAtlas,
                    d = static_cast<float>(kSide) / kAtlas;
        const float x0 = q.x, y0 = static_cast<float>(kDeviceH) - q.y - kSide, x1 = x0 + kSide,
                    y1 = y0 + kSide;
        const SDL_Vertex tl{{x0, y0}, white, {u0, v0}}, tr{{x1, y0}, white, {u0 + d, v0}},
            bl{{x0, y1}, white, {u0, v0 + d}}, br{{x1, y1}, white, {u0 + d, v0 + d}};
        // Split along the top-left to bottom-right diagonal, as SDL's software renderer prefers.
        verts.insert(verts.end(), {tl, bl, br, tl, br, tr});
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderGeometry(r, f.raw, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
        SDL_RenderFlush(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSdlRenderGeometry)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The real program from exec to exit after one tick that presents its first frame: a software-rendered
// window when a display is there, otherwise the headless run that rasterises for a screenshot.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
    const std::string exe = SQUADRUN_EXE;
    const std::string shot = "/tmp/squadrun_bench_first_frame.png";
    std::vector<std::string> args = {exe, "--frames", "1", "--mute", "--res", SQUADRUN_RES_DIR};
    if (std::getenv("DISPLAY"))
        args.insert(args.end(), {"--renderer", "software"});
    else
        args.insert(args.end(), {"--headless", "--screenshot", shot});
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return state.SkipWithError("cannot start the program");
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("the program failed");
    }
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

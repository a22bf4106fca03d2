// Pixel tests of the SDL backend on the software renderer (offscreen video driver). Draw lists are built by
// hand the way the scene emits them, so these pin the backend alone: design → device mapping, texel uvs,
// tint and opacity, atlas rotation and trim, radial fans and the transition snapshot.
#include "base/Log.h"
#include "platform/sdl/SdlPlatform.h"
#include "support/LogCapture.h"

#include "support/Scratch.h"
#include <SDL_image.h>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQUADRUN_LSAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define SQUADRUN_LSAN 1
#endif
#ifdef SQUADRUN_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace eng {
namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

TexturePtr makeTexture(int w, int h, const std::function<Color4B(int x, int y)>& at) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4B c = at(x, y);
            uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return Texture::make("test picture", w, h, std::move(px));
}

// 8 x 8: red top left, green top right, blue bottom left, white bottom right (texel rows top to bottom).
TexturePtr quadrants() {
    return makeTexture(
        8, 8, [](int x, int y) { return y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite); });
}

// A whole texture on an axis-aligned design rectangle, optionally rotated clockwise about its centre and
// flipped horizontally, as a sprite would emit it.
void addSprite(DrawList& list, const TexturePtr& t, Rect r, float degreesCw = 0, bool flipX = false,
               Color4B color = kWhite) {
    Vec2 c{r.getMidX(), r.getMidY()};
    Vec2 corners[4] = {{r.getMinX(), r.getMinY()},
                       {r.getMaxX(), r.getMinY()},
                       {r.getMaxX(), r.getMaxY()},
                       {r.getMinX(), r.getMaxY()}};
    const float a = -degreesCw * 3.14159265f / 180.0f;
    for (Vec2& p : corners) {
        Vec2 d = p - c;
        p = {c.x + d.x * std::cos(a) - d.y * std::sin(a), c.y + d.x * std::sin(a) + d.y * std::cos(a)};
    }
    auto w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    Vec2 uv[4] = {{0, h}, {w, h}, {w, 0}, {0, 0}};
    if (flipX) std::swap(uv[0], uv[1]), std::swap(uv[2], uv[3]);
    list.addQuad(t, corners, uv, color);
}

enum class Renderer { Software, Gles };

// Every case runs on SDL's software renderer (the headless surface) and on our OpenGL ES 3 renderer in a
// window of SDL's offscreen video driver (an EGL surface, no display needed), which must agree.
class SdlRender : public ::testing::TestWithParam<Renderer> {
protected:
    void SetUp() override { open(false); }
    void TearDown() override {
        platform.reset();
#ifdef SQUADRUN_LSAN
        if (leaksIgnored) __lsan_enable();
        leaksIgnored = false;
#endif
        if (hadDriver)
            setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    void open(bool releasePixels) {
        platform.reset();
        SdlOptions o;
        o.width = 64;
        o.height = 64;
        o.releasePixels = releasePixels;
        if (GetParam() == Renderer::Software) {
            o.headless = true;
        } else {
            if (const char* d = std::getenv("SDL_VIDEODRIVER")) hadDriver = true, oldDriver = d;
#ifdef SQUADRUN_LSAN
            // Mesa's EGL and GL drivers keep allocations past their unloading; the leak check would blame
            // every test that made a context. Memory errors are still caught.
            if (!leaksIgnored) __lsan_disable();
            leaksIgnored = true;
#endif
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            o.renderer = SdlOptions::Renderer::Gles;
            o.mute = true;
            o.vsync = false;
        }
        platform = SdlPlatform::create(o);
        ASSERT_TRUE(platform);
        if (GetParam() == Renderer::Gles) {
            ASSERT_TRUE(platform->glesRenderer()) << platform->rendererName();
        }
    }
    // Renders `list` and reads the frame back.
    void frame(const DrawList& list, float scale = 1) {
        platform->render(list, scale);
        ASSERT_TRUE(platform->readPixels(pixels, width, height));
    }
    Color4B at(int x, int y) const {
        const uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    static bool near(Color4B a, Color4B b, int tolerance = 2) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    std::unique_ptr<SdlPlatform> platform;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    bool hadDriver = false;
    std::string oldDriver;
    bool leaksIgnored = false;
};

::testing::AssertionResult pixelIs(Color4B got, Color4B want, int x, int y) {
    if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << int(got.r) << "," << int(got.g) << "," << int(got.b)
           << " but should be " << int(want.r) << "," << int(want.g) << "," << int(want.b);
}

struct Probe {
    int x, y; // device pixels, y down
    Color4B color;
};

struct SpriteCase {
    const char* name;
    float scale;
    float rotation;
    bool flip;
    Color4B tint;
    Color4B under; // what lies below the picture
    std::vector<Probe> probes;
};

// The picture covers design (10,10)-(26,26); at scale 1 on a 64-high frame that is device x 10..26,
// y 38..54, so its top-left quadrant is around (14, 42) and its bottom-right around (22, 50).
TEST_P(SdlRender, SpriteLandsOnExpectedPixels) {
    const Color4B half{128, 128, 128, 255};
    const std::vector<SpriteCase> cases = {
        {"placed",
         1,
         0,
         false,
         kWhite,
         kBlack,
         {{14, 42, kRed},
          {22, 42, kGreen},
          {14, 50, kBlue},
          {22, 50, kWhite},
          {9, 42, kBlack},
          {14, 37, kBlack},
          {26, 50, kBlack},
          {14, 54, kBlack},
          {10, 38, kRed},
          {25, 53, kWhite}}},
        // Scale 2 doubles every design unit and keeps the origin at the bottom left: device x 20..52,
        // y 12..44.
        {"scaled",
         2,
         0,
         false,
         kWhite,
         kBlack,
         {{28, 20, kRed},
          {44, 20, kGreen},
          {28, 36, kBlue},
          {44, 36, kWhite},
          {19, 20, kBlack},
          {28, 45, kBlack}}},
        // A quarter turn clockwise: the top-left quadrant moves to the top right.
        {"rotated",
         1,
         90,
         false,
         kWhite,
         kBlack,
         {{22, 42, kRed}, {22, 50, kGreen}, {14, 42, kBlue}, {14, 50, kWhite}}},
        {"flipped",
         1,
         0,
         true,
         kWhite,
         kBlack,
         {{22, 42, kRed}, {14, 42, kGreen}, {22, 50, kBlue}, {14, 50, kWhite}}},
        {"tinted",
         1,
         0,
         false,
         Color4B{255, 0, 255, 255},
         kBlack,
         {{14, 42, kRed}, {22, 42, kBlack}, {14, 50, kBlue}, {22, 50, Color4B{255, 0, 255, 255}}}},
        // Half opacity over black halves every channel; over white it goes halfway to white.
        {"faded",
         1,
         0,
         false,
         Color4B{255, 255, 255, 128},
         kBlack,
         {{14, 42, Color4B{128, 0, 0, 255}}, {22, 50, half}}},
        {"faded over white",
         1,
         0,
         false,
         Color4B{255, 255, 255, 128},
         kWhite,
         {{14, 42, Color4B{255, 127, 127, 255}}, {14, 50, Color4B{127, 127, 255, 255}}, {40, 10, kWhite}}},
    };
    const TexturePtr pic = quadrants();
    const TexturePtr white = makeTexture(1, 1, [](int, int) { return kWhite; });
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        addSprite(list, white, Rect(0, 0, 64, 64), 0, false, c.under);
        addSprite(list, pic, Rect(10, 10, 16, 16), c.rotation, c.flip, c.tint);
        frame(list, c.scale);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(pixelIs(at(p.x, p.y), p.color, p.x, p.y));
    }
}

TEST_P(SdlRender, UntexturedTrianglesFillWithTheirColour) {
    DrawList list;
    Vec2 pos[4] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    Vec2 uv[4] = {};
    list.addQuad(nullptr, pos, uv, kGreen);
    frame(list);
    EXPECT_TRUE(pixelIs(at(5, 60), kGreen, 5, 60));
    EXPECT_TRUE(pixelIs(at(40, 60), kBlack, 40, 60));
}

// Pixels of `a` (not black) with no pixel of the same colour within one pixel in `b`. SDL's software
// renderer copies an unturned axis-aligned quad as a scaled rectangle and rasterises a turned one as
// triangles, and the two sample up to a pixel apart at a given spot; a wrong offset, turn or mirror moves
// colours much further than that.
int unmatchedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    auto px = [](const std::vector<uint8_t>& v, int x, int y) {
        const uint8_t* p = &v[static_cast<size_t>((y * 64 + x) * 4)];
        return Color4B{p[0], p[1], p[2], 255};
    };
    int unmatched = 0;
    for (int y = 1; y < 63; ++y)
        for (int x = 1; x < 63; ++x) {
            const Color4B c = px(a, x, y);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = px(b, x + dx, y + dy) == c;
            if (!found) ++unmatched;
        }
    return unmatched;
}

// A 4 x 6 picture inside an 8 x 12 source with a transparent margin, stored trimmed in a sheet (as is or
// turned a quarter clockwise), must draw as the untrimmed picture does.
TEST_P(SdlRender, TrimmedAtlasFrameMatchesUntrimmed) {
    const int srcW = 8, srcH = 12, left = 2, top = 3, w = 4, h = 6;
    auto content = [](int u, int v) {
        return Color4B{static_cast<uint8_t>(40 + 50 * u), static_cast<uint8_t>(20 + 35 * v), 200, 255};
    };
    const TexturePtr untrimmed = makeTexture(srcW, srcH, [&](int x, int y) {
        bool inside = x >= left && x < left + w && y >= top && y < top + h;
        return inside ? content(x - left, y - top) : Color4B{0, 0, 0, 0};
    });
    // The frame sits at (ax, ay) of a sheet among unrelated pixels; turned, it is h wide and w tall there.
    const int ax = 5, ay = 3;
    const TexturePtr sheet = makeTexture(16, 16, [&](int sx, int sy) {
        int dx = sx - ax, dy = sy - ay;
        if (dx >= 0 && dx < w && dy >= 0 && dy < h) return content(dx, dy);
        return kGreen;
    });
    const TexturePtr turnedSheet = makeTexture(16, 16, [&](int sx, int sy) {
        int dx = sx - ax, dy = sy - ay;
        if (dx >= 0 && dx < h && dy >= 0 && dy < w) return content(dy, h - 1 - dx);
        return kGreen;
    });

    struct Case {
        bool rotated;
        float scale;
    };
    for (Case c : {Case{false, 1}, Case{false, 1.5f}, Case{true, 1}, Case{true, 2}, Case{true, 1.125f}}) {
        SCOPED_TRACE(::testing::Message() << "rotated " << c.rotated << " scale " << c.scale);
        // Scaled, the GPU filters, blending neighbouring texels into colours of neither picture (the trimmed
        // frame's neighbours in its sheet are not the untrimmed margin); where scaled and turned pictures
        // land is pinned by the sprites above.
        if (GetParam() == Renderer::Gles && c.scale != 1) continue;
        DrawList plain;
        addSprite(plain, untrimmed, Rect(10, 10, srcW, srcH));
        frame(plain, c.scale);
        const std::vector<uint8_t> expected = pixels;

        // The trimmed rectangle sits at its offset inside the source rectangle (y up: the margin below is
        // srcH - top - h); a turned frame's uv corners are the sheet corners turned with it.
        const float x0 = 10 + left, y0 = 10 + static_cast<float>(srcH - top - h);
        Vec2 pos[4] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
        const auto fax = static_cast<float>(ax), fay = static_cast<float>(ay);
        const Vec2 straight[4] = {{fax, fay + h}, {fax + w, fay + h}, {fax + w, fay}, {fax, fay}};
        const Vec2 turned[4] = {{fax, fay}, {fax, fay + w}, {fax + h, fay + w}, {fax + h, fay}};
        DrawList trimmed;
        trimmed.addQuad(c.rotated ? turnedSheet : sheet, pos, c.rotated ? turned : straight, kWhite);
        frame(trimmed, c.scale);

        EXPECT_EQ(unmatchedPixels(pixels, expected), 0);
        EXPECT_EQ(unmatchedPixels(expected, pixels), 0);
        // At whole scales the frame's top-left texel is exactly where the untrimmed content begins (between
        // them SDL's nearest sampling may round either way).
        if (c.scale == std::floor(c.scale)) {
            const int px = static_cast<int>(c.scale * (x0 + 0.5f));
            const int py = static_cast<int>(64 - c.scale * (y0 + h - 0.5f));
            EXPECT_TRUE(pixelIs(at(px, py), content(0, 0), px, py));
        }
    }
}

// Fan triangles from the centre of a square, clockwise from 12 o'clock through `percent` of a turn,
// clipped to the square: the outline points are where rays at each angle leave it, plus the corners.
void addFan(DrawList& list, const TexturePtr& t, Vec2 centre, float half, float percent,
            Color4B color = kWhite) {
    std::vector<float> angles = {0};
    const float end = percent / 100 * 360;
    for (float corner : {45.f, 135.f, 225.f, 315.f})
        if (corner < end) angles.push_back(corner);
    if (end > 0) angles.push_back(end);
    auto edge = [&](float deg) {
        float a = deg * 3.14159265f / 180;
        float dx = std::sin(a), dy = std::cos(a);
        float k = half / std::max(std::abs(dx), std::abs(dy));
        return Vec2{centre.x + dx * k, centre.y + dy * k};
    };
    auto uvOf = [&](Vec2 p) {
        return Vec2{(p.x - (centre.x - half)) / (2 * half) * static_cast<float>(t->width),
                    ((centre.y + half) - p.y) / (2 * half) * static_cast<float>(t->height)};
    };
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        Vec2 a = edge(angles[i]), b = edge(angles[i + 1]);
        Vertex v[3] = {{centre, uvOf(centre), color}, {a, uvOf(a), color}, {b, uvOf(b), color}};
        list.addTriangles(t, v, 3);
    }
}

TEST_P(SdlRender, RadialFanFillsClockwiseFromTwelve) {
    struct Case {
        float percent;
        bool topRight, bottomRight, bottomLeft, topLeft;
    };
    const Case cases[] = {
        {0, false, false, false, false},
        {25, true, false, false, false},
        {50, true, true, false, false},
        {100, true, true, true, true},
    };
    const TexturePtr pic = makeTexture(4, 4, [](int, int) { return kWhite; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        DrawList list;
        addFan(list, pic, {32, 32}, 16, c.percent);
        frame(list);
        // Device quadrants of the square 16..48: top right (40, 24), bottom right (40, 40), ...
        EXPECT_EQ(at(40, 24).r > 128, c.topRight);
        EXPECT_EQ(at(40, 40).r > 128, c.bottomRight);
        EXPECT_EQ(at(24, 40).r > 128, c.bottomLeft);
        EXPECT_EQ(at(24, 24).r > 128, c.topLeft);
        // Never past the picture.
        EXPECT_EQ(at(10, 32).r, 0);
        EXPECT_EQ(at(32, 10).r, 0);
    }
}

// The old screen is captured once and sampled by later frames' snapshot triangles (y-up design uvs), even
// in a headless run that rasterises only when pixels are asked for.
TEST_P(SdlRender, SnapshotIsCapturedOnceAndSampledByLaterFrames) {
    const TexturePtr white = makeTexture(1, 1, [](int, int) { return kWhite; });
    DrawList old;
    addSprite(old, white, Rect(0, 0, 64, 32), 0, false, kRed);    // bottom half red
    addSprite(old, white, Rect(0, 32, 64, 32), 0, false, kGreen); // top half green

    auto newFrame = [&](DrawList& list, bool capture) {
        list.clear();
        list.snapshot = &old;
        addSprite(list, white, Rect(0, 0, 64, 64), 0, false, kBlue);
        if (capture) {
            DrawCommand c;
            c.kind = DrawCommand::Kind::CaptureSnapshot;
            list.commands.push_back(c);
        }
        // The snapshot drawn over the left half of the screen, sampling the same place.
        DrawCommand s;
        s.kind = DrawCommand::Kind::SnapshotTriangles;
        s.firstVertex = static_cast<uint32_t>(list.vertices.size());
        s.vertexCount = 6;
        Vec2 p[6] = {{0, 0}, {32, 0}, {32, 64}, {0, 0}, {32, 64}, {0, 64}};
        for (Vec2 q : p)
            list.vertices.push_back({q, q, kWhite});
        list.commands.push_back(s);
    };

    DrawList first, later;
    newFrame(first, true);
    platform->render(first, 1);
    // The old screen changes after its capture: the snapshot must not follow it.
    old.commands.clear();
    newFrame(later, false);
    frame(later);
    EXPECT_TRUE(pixelIs(at(10, 50), kRed, 10, 50));
    EXPECT_TRUE(pixelIs(at(10, 10), kGreen, 10, 10));
    EXPECT_TRUE(pixelIs(at(50, 50), kBlue, 50, 50));
    EXPECT_TRUE(pixelIs(at(50, 10), kBlue, 50, 10));
}

// A canvas of 32 x 64 pixels at x 16 of the 64 x 64 frame, 64 design units wide (scale 0.5): the design
// origin is device (16, 64), and nothing lands in the bands at x < 16 and x >= 48, even a picture
// reaching far past the canvas, or the snapshot sampled through the same canvas.
TEST_P(SdlRender, TheCanvasPlacesTheDesignAndClipsTheBands) {
    const TexturePtr white = makeTexture(1, 1, [](int, int) { return kWhite; });
    const Rect canvas{16, 0, 32, 64};
    DrawList old;
    old.canvas = canvas;
    addSprite(old, white, Rect(0, 0, 64, 64), 0, false, kRed);      // bottom half red
    addSprite(old, white, Rect(0, 64, 64, 64), 0, false, kGreen);   // top half green
    addSprite(old, white, Rect(-100, 0, 300, 20), 0, false, kBlue); // a strip far wider than the canvas

    DrawList list;
    list.canvas = canvas;
    list.snapshot = &old;
    DrawCommand capture;
    capture.kind = DrawCommand::Kind::CaptureSnapshot;
    list.commands.push_back(capture);
    DrawCommand snap;
    snap.kind = DrawCommand::Kind::SnapshotTriangles;
    snap.vertexCount = 6;
    for (Vec2 q : {Vec2{0, 0}, Vec2{64, 0}, Vec2{64, 128}, Vec2{0, 0}, Vec2{64, 128}, Vec2{0, 128}})
        list.vertices.push_back({q, q, kWhite});
    list.commands.push_back(snap);
    frame(list, 0.5f);
    for (Probe p : std::vector<Probe>{{20, 10, kGreen},
                                      {44, 10, kGreen},
                                      {20, 40, kRed},
                                      {30, 60, kBlue}, // design y < 20 is device y > 54
                                      {8, 60, kBlack},
                                      {15, 30, kBlack},
                                      {48, 30, kBlack},
                                      {60, 60, kBlack}})
        EXPECT_TRUE(pixelIs(at(p.x, p.y), p.color, p.x, p.y));
}

TEST_P(SdlRender, UploadsAreReusedAndDroppedWhenTheirTextureDies) {
    DrawList list;
    TexturePtr pic = quadrants();
    addSprite(list, pic, Rect(0, 0, 8, 8));
    addSprite(list, pic, Rect(20, 0, 8, 8));
    frame(list);
    EXPECT_EQ(platform->uploadCount(), 1u);
    list.clear();
    pic.reset();
    for (int i = 0; i < 300; ++i)
        platform->draw(list, 1);
    EXPECT_EQ(platform->uploadCount(), 0u);
}

TEST_P(SdlRender, BrokenCommandsDrawNothingAndLogOnce) {
    support::LogCapture log;
    auto& lines = log.lines;
    DrawList list;
    // Pixels that do not fill the picture's size.
    const TexturePtr broken = Texture::make("broken.png", 16, 16, std::vector<uint8_t>(10));
    addSprite(list, broken, Rect(0, 0, 64, 64));
    // A command that claims more vertices than the list has.
    DrawCommand c;
    c.texture = quadrants();
    c.firstVertex = 0;
    c.vertexCount = 600;
    list.commands.push_back(c);
    frame(list);
    frame(list);
    log.stop();
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7)
            ASSERT_TRUE(pixelIs(at(x, y), kBlack, x, y));
    int brokenLines = 0;
    for (const auto& l : lines)
        if (l.find("broken.png") != std::string::npos) ++brokenLines;
    EXPECT_EQ(brokenLines, 1);
}

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_P(SdlRender, ScreenshotIsADeviceSizedPngWithTheSameBytesEveryTime) {
    const support::ScratchDir scratch("squadrun-sdl-shot");
    const std::filesystem::path dir = scratch.path;
    DrawList list;
    addSprite(list, quadrants(), Rect(10, 10, 16, 16), 30);
    platform->render(list, 1);
    ASSERT_TRUE(platform->screenshot((dir / "a.png").string()));
    ASSERT_TRUE(platform->screenshot((dir / "b.png").string()));
    EXPECT_EQ(slurp(dir / "a.png"), slurp(dir / "b.png"));

    SDL_Surface* s = IMG_Load((dir / "a.png").string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 64);
    EXPECT_EQ(s->h, 64);
    SDL_FreeSurface(s);

    EXPECT_FALSE(platform->screenshot((dir / "no such folder" / "c.png").string()));
}

// A window's pictures are kept only by the renderer once uploaded; what they show does not change.
TEST_P(SdlRender, PicturesDrawTheSameOnceTheirCpuPixelsAreFreed) {
    open(true);
    const TexturePtr pic = quadrants();
    DrawList list;
    addSprite(list, pic, Rect(10, 10, 16, 16));
    addSprite(list, pic, Rect(40, 40, 16, 16), 90); // the same picture turned: a second run of it
    frame(list);
    EXPECT_TRUE(pic->pixels.empty());
    EXPECT_EQ(pic->width, 8);
    frame(list); // drawn again from the upload alone
    for (const Probe& p :
         std::vector<Probe>{{14, 42, kRed}, {22, 50, kWhite}, {52, 12, kRed}, {44, 20, kWhite}})
        EXPECT_TRUE(pixelIs(at(p.x, p.y), p.color, p.x, p.y));
}

INSTANTIATE_TEST_SUITE_P(Renderers, SdlRender, ::testing::Values(Renderer::Software, Renderer::Gles),
                         [](const ::testing::TestParamInfo<Renderer>& test) {
                             return std::string(test.param == Renderer::Software ? "Software" : "Gles");
                         });

TEST(SdlPlatformOpen, HeadlessReportsItsDeviceSizeAndRejectsAnEmptyOne) {
    SdlOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    auto p = SdlPlatform::create(o);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->frameSize(), Size(720, 1280));
    EXPECT_FALSE(p->realTime());
    EXPECT_TRUE(p->softwareRenderer());
    // Nothing rendered yet: the screenshot is a black frame, not a failure.
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(p->readPixels(px, w, h));
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 1280);

    o.width = 0;
    EXPECT_FALSE(SdlPlatform::create(o));
}

} // namespace
} // namespace eng

// The renderer strings of Mesa's CPU rasterisers (and of GPUs, which must not match).
TEST(SdlRendererChoice, CpuRasterisersAreToldApartFromGpus) {
    const struct {
        const char* glRenderer;
        const char* cpu;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "llvmpipe"},
        {"Gallium 0.4 on softpipe", "softpipe"},
        {"Software Rasterizer (swrast)", "swrast"},
        {"LLVMPIPE", "llvmpipe"},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", nullptr},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = eng::SdlPlatform::cpuRasteriserIn(c.glRenderer);
        if (c.cpu)
            EXPECT_STREQ(got, c.cpu) << c.glRenderer;
        else
            EXPECT_EQ(got, nullptr) << c.glRenderer;
    }
}

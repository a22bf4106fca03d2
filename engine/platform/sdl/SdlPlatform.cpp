#include "platform/sdl/SdlPlatform.h"

#include "base/Log.h"
#include "base/WholeFile.h"
#include "platform/sdl/RunSampling.h"
#include "platform/sdl/SdlAudioDevice.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace eng {
namespace {

// An SDL stream that writes into a growing string (SDL's own memory streams have a fixed size). The
// position lives in data2.
std::size_t position(SDL_RWops* rw) {
    return reinterpret_cast<std::size_t>(rw->hidden.unknown.data2);
}

SDL_RWops* memoryWriter(std::string& into) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &into;
    rw->hidden.unknown.data2 = nullptr;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        const auto size = static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? static_cast<Sint64>(position(self))
                                                    : size;
        const Sint64 at = base + offset;
        if (at < 0) return SDL_SetError("seek before the start");
        self->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::size_t>(at));
        return at;
    };
    rw->read = [](SDL_RWops*, void*, std::size_t, std::size_t) -> std::size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, std::size_t size, std::size_t count) -> std::size_t {
        auto* bytes = static_cast<std::string*>(self->hidden.unknown.data1);
        const std::size_t at = position(self), n = size * count;
        if (bytes->size() < at + n) bytes->resize(at + n);
        if (n) std::memcpy(bytes->data() + at, data, n);
        self->hidden.unknown.data2 = reinterpret_cast<void*>(at + n);
        return count;
    };
    rw->close = [](SDL_RWops*) { return 0; }; // freed by its maker
    return rw;
}

// Sweep dead uploads this often, or sooner when the cache has doubled since the last sweep.
constexpr unsigned kSweepInterval = 240;

SDL_Color toSdl(Color4B c) {
    return SDL_Color{c.r, c.g, c.b, c.a};
}

bool same(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.tex_coord.x == b.tex_coord.x &&
           a.tex_coord.y == b.tex_coord.y && a.color.r == b.color.r && a.color.g == b.color.g &&
           a.color.b == b.color.b && a.color.a == b.color.a;
}

// True when the triangle has a horizontal or vertical edge along which the texture runs the other way: the
// uv axes are swapped against the screen axes there.
bool transposed(const SDL_Vertex* t) {
    for (int i = 0; i < 3; ++i) {
        const SDL_Vertex& a = t[i];
        const SDL_Vertex& b = t[(i + 1) % 3];
        if (a.position.y == b.position.y && a.position.x != b.position.x && a.tex_coord.y != b.tex_coord.y)
            return true;
        if (a.position.x == b.position.x && a.position.y != b.position.y && a.tex_coord.x != b.tex_coord.x)
            return true;
    }
    return false;
}

bool topLeftOf(const SDL_Vertex& v, const SDL_Vertex* quad) {
    for (int i = 0; i < 4; ++i)
        if (quad[i].position.x < v.position.x || quad[i].position.y < v.position.y) return false;
    return true;
}

// A quarter-turned picture on an axis-aligned screen rectangle with one colour: how to copy it as a
// rectangle turned 90° clockwise about its centre, flipped first as `flip` says.
struct TurnedCopy {
    SDL_Rect src;
    SDL_FRect dst;
    SDL_RendererFlip flip;
};

bool turnedCopy(const SDL_Vertex* quad, int texW, int texH, TurnedCopy& out) {
    float minX = quad[0].position.x, maxX = minX, minY = quad[0].position.y, maxY = minY;
    float minU = quad[0].tex_coord.x, maxU = minU, minV = quad[0].tex_coord.y, maxV = minV;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, quad[i].position.x), maxX = std::max(maxX, quad[i].position.x);
        minY = std::min(minY, quad[i].position.y), maxY = std::max(maxY, quad[i].position.y);
        minU = std::min(minU, quad[i].tex_coord.x), maxU = std::max(maxU, quad[i].tex_coord.x);
        minV = std::min(minV, quad[i].tex_coord.y), maxV = std::max(maxV, quad[i].tex_coord.y);
    }
    const SDL_Vertex *tl = nullptr, *tr = nullptr, *bl = nullptr;
    for (int i = 0; i < 4; ++i) {
        const SDL_Vertex& v = quad[i];
        if (SDL_memcmp(&v.color, &quad[0].color, sizeof v.color) != 0) return false;
        bool left = v.position.x == minX, top = v.position.y == minY;
        if (!left && v.position.x != maxX) return false; // not an axis-aligned rectangle
        if (!top && v.position.y != maxY) return false;
        if (left && top) tl = &v;
        if (!left && top) tr = &v;
        if (left && !top) bl = &v;
    }
    if (!tl || !tr || !bl || maxX <= minX || maxY <= minY) return false;
    // Turned: across the screen only v changes, down the screen only u.
    if (tl->tex_coord.x != tr->tex_coord.x || tl->tex_coord.y != bl->tex_coord.y) return false;
    if (tl->tex_coord.y == tr->tex_coord.y || tl->tex_coord.x == bl->tex_coord.x) return false;
    const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, w = maxX - minX, h = maxY - minY;
    out.dst = SDL_FRect{cx - h / 2, cy - w / 2, h, w}; // before the turn it lies the other way
    out.src = SDL_Rect{static_cast<int>(std::lround(minU * static_cast<float>(texW))),
                       static_cast<int>(std::lround(minV * static_cast<float>(texH))),
                       static_cast<int>(std::lround((maxU - minU) * static_cast<float>(texW))),
                       static_cast<int>(std::lround((maxV - minV) * static_cast<float>(texH)))};
    // Turned clockwise, the picture's u runs down the screen and its v runs right to left; a flip first
    // reverses either.
    int flip = SDL_FLIP_NONE;
    if (bl->tex_coord.x < tl->tex_coord.x) flip |= SDL_FLIP_HORIZONTAL;
    if (tr->tex_coord.y > tl->tex_coord.y) flip |= SDL_FLIP_VERTICAL;
    out.flip = static_cast<SDL_RendererFlip>(flip);
    return out.src.w > 0 && out.src.h > 0;
}

// GL_RENDERER of an OpenGL context on a hidden window of its own, or "" when there is no OpenGL.
std::string probeGlRenderer() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return "";
    std::string name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned int);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned int kGlRenderer = 0x1F01;
        const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
        if (text) name = reinterpret_cast<const char*>(text);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return name;
}

} // namespace

const char* SdlPlatform::cpuRasteriserIn(const std::string& glRenderer) {
    std::string lower = glRenderer;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast"})
        if (lower.find(cpu) != std::string::npos) return cpu;
    return nullptr;
}

// SDL's software renderer redraws two triangles that make an axis-aligned rectangle as one rectangle copy.
// It finds the rectangle's corners only when the pair shares its top-left to bottom-right diagonal, and it
// copies between the uv and position diagonals, which mirrors instead of turning a picture whose uv axes
// run across the screen axes (a quarter-turned sprite or atlas frame); its triangle rasteriser, in turn,
// samples such pictures up to a texel off. So each quad (v0 v1 v2, v0 v2 v3, as DrawList::addQuad writes
// it) is split along that diagonal, a turned one-colour quad is copied as a turned rectangle, and any other
// turned triangle is kept apart from its neighbour by an empty triangle so it is drawn as a true triangle.
void SdlPlatform::drawSoftware(SDL_Texture* tex, const std::vector<SDL_Vertex>& in) {
    const SDL_Vertex none{SDL_FPoint{-1, -1}, SDL_Color{0, 0, 0, 0}, SDL_FPoint{0, 0}};
    int texW = 0, texH = 0;
    if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
    std::vector<SDL_Vertex>& out = softScratch;
    out.clear();
    auto flush = [&] {
        if (!out.empty())
            SDL_RenderGeometry(renderer, tex, out.data(), static_cast<int>(out.size()), nullptr, 0);
        out.clear();
    };
    size_t i = 0;
    while (i + 3 <= in.size()) {
        const SDL_Vertex* v = &in[i];
        if (i + 6 <= in.size() && same(v[3], v[0]) && same(v[4], v[2])) {
            const SDL_Vertex quad[4] = {v[0], v[1], v[2], v[5]};
            TurnedCopy copy;
            if (tex && turnedCopy(quad, texW, texH, copy)) {
                flush();
                SDL_SetTextureColorMod(tex, quad[0].color.r, quad[0].color.g, quad[0].color.b);
                SDL_SetTextureAlphaMod(tex, quad[0].color.a);
                SDL_RenderCopyExF(renderer, tex, &copy.src, &copy.dst, 90, nullptr, copy.flip);
                SDL_SetTextureColorMod(tex, 255, 255, 255);
                SDL_SetTextureAlphaMod(tex, 255);
                i += 6;
                continue;
            }
            const bool mainDiagonal = topLeftOf(quad[0], quad) || topLeftOf(quad[2], quad);
            if (mainDiagonal)
                out.insert(out.end(), {quad[0], quad[1], quad[2]});
            else
                out.insert(out.end(), {quad[0], quad[1], quad[3]});
            const bool turned = transposed(&out[out.size() - 3]);
            if (turned) out.insert(out.end(), 3, none);
            if (mainDiagonal)
                out.insert(out.end(), {quad[0], quad[2], quad[3]});
            else
                out.insert(out.end(), {quad[1], quad[2], quad[3]});
            if (turned) out.insert(out.end(), 3, none);
            i += 6;
            continue;
        }
        out.insert(out.end(), v, v + 3);
        if (transposed(v)) out.insert(out.end(), 3, none);
        i += 3;
    }
    flush();
}

std::unique_ptr<SdlPlatform> SdlPlatform::create(const SdlOptions& options) {
    std::unique_ptr<SdlPlatform> p(new SdlPlatform(options));
    if (!p->open()) return nullptr;
    return p;
}

bool SdlPlatform::openWindow(bool opengl) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (opengl) flags |= SDL_WINDOW_OPENGL;
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              options.width, options.height, flags);
    if (!window) {
        log("SDL: cannot open the window: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlPlatform::openGles(const char** cpu) {
    std::string why;
    gles = GlesRenderer::create(window, options.vsync, why, cpu ? &cpuRasteriserIn : nullptr, cpu);
    if (!gles && cpu && *cpu) return false; // the CPU rasteriser is told of below
    if (!gles) {
        log("SDL: our OpenGL ES 3 renderer cannot start (%s); using SDL's renderers", why.c_str());
        return false;
    }
    gles->setReleasePixels(options.releasePixels);
    return true;
}

std::string SdlPlatform::rendererName() const {
    if (gles) return "gles (" + gles->deviceName() + ")";
    SDL_RendererInfo info{};
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name) return info.name;
    return "?";
}

bool SdlPlatform::open() {
    if (options.width <= 0 || options.height <= 0) {
        log("SDL: the device size %d x %d is not usable", options.width, options.height);
        return false;
    }
    if (options.headless) {
        // SDL's software renderer straight on a surface: the same rasteriser the offscreen video driver's
        // window would use, without starting a video driver at all (that driver loads EGL and a GL stack
        // at start-up, most of a headless run's launch time, for pixels it never draws).
        software = true;
        surface =
            SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            log("SDL: cannot open the offscreen renderer: %s", SDL_GetError());
            return false;
        }
        audioDevice = std::make_unique<MixerAudioDevice>(MixerAudioDevice::Clock::Ticks);
        return true;
    }

    // SDL's own messages beyond its errors only when asked for.
    if (isVerbose()) SDL_LogSetAllPriority(SDL_LOG_PRIORITY_INFO);
    // SDL reads the class from the environment as its video starts.
    if (!options.windowClass.empty()) {
        ::setenv("SDL_VIDEO_X11_WMCLASS", options.windowClass.c_str(), 0);
        ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.windowClass.c_str(), 0);
    }
    videoInit = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!videoInit) {
        log("SDL: cannot start video: %s", SDL_GetError());
        return false;
    }
    // Our own renderer first (unless SDL's are asked for). It needs an OpenGL window; when it cannot start,
    // or Auto finds that its OpenGL rasterises on the CPU, the window is made again without OpenGL (still
    // hidden), as SDL's software renderer needs.
    const bool tryGles =
        options.renderer == SdlOptions::Renderer::Gles || options.renderer == SdlOptions::Renderer::Auto;
    if (!openWindow(tryGles)) return false;
    // Auto refuses a CPU rasteriser as soon as the context names it, before compiling anything for it.
    const char* cpu = nullptr;
    if (tryGles) openGles(options.renderer == SdlOptions::Renderer::Auto ? &cpu : nullptr);
    if (tryGles && !gles) {
        SDL_DestroyWindow(window);
        window = nullptr;
        if (!openWindow(false)) return false;
    }
    if (!options.iconPath.empty()) {
        if (SDL_Surface* icon = IMG_Load(options.iconPath.c_str())) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        } else {
            log("SDL: no window icon (%s)", IMG_GetError());
        }
    }
    // Shown first: the window manager's frame is known only once the window is on the screen.
    SDL_ShowWindow(window);
    placeWindow();
    // Gamepads are welcome but not needed: without the subsystem the keyboard still plays.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        gamepadInit = true;
        input.openGamepads();
    } else {
        log("SDL: no gamepads (%s)", SDL_GetError());
    }
    if (!options.vsync) SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    auto tryRenderer = [this](Uint32 kind) {
        // Vsync when the driver offers it, otherwise without.
        SDL_Renderer* r =
            options.vsync ? SDL_CreateRenderer(window, -1,
                                               kind | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC)
                          : nullptr;
        if (!r) r = SDL_CreateRenderer(window, -1, kind | SDL_RENDERER_TARGETTEXTURE);
        return r;
    };
    if (!gles) {
        // Without our renderer, SDL's are chosen as Auto chooses them unless one was asked for.
        const SdlOptions::Renderer choice =
            options.renderer == SdlOptions::Renderer::Gles ? SdlOptions::Renderer::Auto : options.renderer;
        bool accelerated = choice != SdlOptions::Renderer::Software;
        if (choice == SdlOptions::Renderer::Auto) {
            // Asked of a hidden window of its own, unless our renderer's context has told already: a GL
            // renderer made on the game's window and then dropped leaves that window unfit for the software
            // renderer.
            if (!cpu) cpu = cpuRasteriserIn(probeGlRenderer());
            if (cpu) {
                debugLog(
                    "SDL: OpenGL draws on the CPU here (%s); using the software renderer (--renderer gles "
                    "or accelerated keeps OpenGL)",
                    cpu);
                accelerated = false;
            }
        }
        if (accelerated) {
            renderer = tryRenderer(SDL_RENDERER_ACCELERATED);
            if (!renderer)
                log("SDL: no accelerated renderer (%s); using the software renderer", SDL_GetError());
        }
        if (!renderer) {
            software = true;
            // The software renderer draws into the window's surface; without this SDL would present that
            // surface through a GL texture on X11, loading a whole GL stack to copy pixels.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer = tryRenderer(SDL_RENDERER_SOFTWARE);
        }
        if (!renderer) {
            log("SDL: cannot open a renderer: %s", SDL_GetError());
            return false;
        }
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
            software = true;
    }
    outputSize(reportedWidth, reportedHeight);
    if (options.mute)
        audioDevice = std::make_unique<MixerAudioDevice>(MixerAudioDevice::Clock::Ticks);
    else
        audioDevice = std::make_unique<SdlAudioDevice>();
    return true;
}

void SdlPlatform::placeWindow() {
    if (!options.fitToDisplay && !options.remembered) return;
    // A window manager frames the window a moment after it is shown; without one it never does.
    WindowBorders b;
    const Uint32 until = SDL_GetTicks() + 500;
    do {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = {};
        if (b.top > 0 || b.left > 0 || b.bottom > 0 || b.right > 0) break;
        SDL_Delay(10);
    } while (!SDL_TICKS_PASSED(SDL_GetTicks(), until));
    std::vector<ScreenRect> usables;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0) usables.push_back({r.x, r.y, r.w, r.h});
    }
    if (options.remembered && fitsOnADisplay(options.remembered->client, b, usables)) {
        const ScreenRect& c = options.remembered->client;
        SDL_SetWindowSize(window, c.w, c.h);
        SDL_SetWindowPosition(window, c.x, c.y);
        if (options.remembered->maximized) SDL_MaximizeWindow(window);
    } else if (options.fitToDisplay && !usables.empty()) {
        int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || static_cast<size_t>(display) >= usables.size()) display = 0;
        const ScreenRect c =
            fitWindow(usables[static_cast<size_t>(display)], b, options.width, options.height);
        SDL_SetWindowSize(window, c.w, c.h);
        SDL_SetWindowPosition(window, c.x, c.y);
    }
    trackWindow();
}

void SdlPlatform::trackWindow() {
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (manualFullscreen || (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP))) return;
    if (flags & SDL_WINDOW_MINIMIZED) return;
    maximizedNow = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    if (maximizedNow) return;
    SDL_GetWindowPosition(window, &ordinary.client.x, &ordinary.client.y);
    SDL_GetWindowSize(window, &ordinary.client.w, &ordinary.client.h);
}

std::optional<WindowGeometry> SdlPlatform::windowGeometry() const {
    if (!window || ordinary.client.w <= 0) return std::nullopt;
    WindowGeometry g = ordinary;
    g.maximized = maximizedNow;
    return g;
}

SdlPlatform::~SdlPlatform() {
    audioDevice.reset();
    gles.reset();
    for (auto& [id, upload] : uploads)
        if (upload.texture) SDL_DestroyTexture(upload.texture);
    if (snapshotTarget) SDL_DestroyTexture(snapshotTarget);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    input.closeGamepads();
    if (gamepadInit) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPlatform::outputSize(int& w, int& h) const {
    if (gles && !options.headless) {
        gles->drawableSize(w, h);
        return;
    }
    if (options.headless || SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
        w = options.width;
        h = options.height;
    }
}

Size SdlPlatform::frameSize() const {
    int w = 0, h = 0;
    outputSize(w, h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlPlatform::pollEvents(std::vector<InputEvent>& out) {
    // Headless input comes from the input script; the offscreen window has nothing to say.
    if (options.headless) return;
    int windowW = 0, windowH = 0, pixelW = 0, pixelH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    outputSize(pixelW, pixelH);
    float ratio = windowW > 0 ? static_cast<float>(pixelW) / static_cast<float>(windowW) : 1.0f;
    size_t first = out.size();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            windowW = event.window.data1;
            windowH = event.window.data2;
        }
        input.translate(event, {static_cast<float>(windowW), static_cast<float>(windowH)}, ratio, out);
    }
    for (size_t i = first; i < out.size(); ++i) {
        if (out[i].kind == InputEvent::Kind::ToggleFullscreen) toggleFullscreen();
    }
    trackWindow();
    // The frame is the renderer's real pixels (larger than the window on a high-DPI screen). Every
    // resize reports them, and so does any change no window event announced (some window managers, and
    // none at all, resize a window without telling it).
    for (size_t i = first; i < out.size(); ++i) {
        if (out[i].kind != InputEvent::Kind::Resized) continue;
        outputSize(out[i].width, out[i].height);
    }
    int w = 0, h = 0;
    outputSize(w, h);
    if (w != reportedWidth || h != reportedHeight) {
        bool told = false;
        for (size_t i = first; i < out.size(); ++i)
            told = told || out[i].kind == InputEvent::Kind::Resized;
        if (!told) {
            InputEvent e;
            e.kind = InputEvent::Kind::Resized;
            e.width = w;
            e.height = h;
            out.push_back(std::move(e));
        }
        reportedWidth = w;
        reportedHeight = h;
    }
}

void SdlPlatform::toggleFullscreen() {
    const bool full = manualFullscreen || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (full) {
        if (manualFullscreen) {
            manualFullscreen = false;
            SDL_SetWindowBordered(window, SDL_TRUE);
        } else if (SDL_SetWindowFullscreen(window, 0) != 0) {
            log("SDL: cannot leave fullscreen: %s", SDL_GetError());
            return;
        }
        // Back to the same window: without a window manager nothing else remembers it.
        if (windowedRect.w > 0) {
            SDL_SetWindowSize(window, windowedRect.w, windowedRect.h);
            SDL_SetWindowPosition(window, windowedRect.x, windowedRect.y);
        }
        if (windowedMaximized) SDL_MaximizeWindow(window);
        return;
    }
    SDL_GetWindowPosition(window, &windowedRect.x, &windowedRect.y);
    SDL_GetWindowSize(window, &windowedRect.w, &windowedRect.h);
    windowedMaximized = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    SDL_Rect display;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) {
        log("SDL: cannot find the window's display: %s", SDL_GetError());
        return;
    }
    // Fullscreen is asked of the window manager, which draws the frame; with none (no frame around a
    // framed window) nobody would answer, and SDL would draw a display-sized frame into the small window.
    // Then the window covers the display itself, without its frame.
    WindowBorders b;
    const bool framed = SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) == 0 &&
                        (b.top > 0 || b.left > 0 || b.bottom > 0 || b.right > 0);
    if (framed) {
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            log("SDL: cannot go fullscreen: %s", SDL_GetError());
        return;
    }
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
    SDL_RaiseWindow(window);
    manualFullscreen = true;
}

void SdlPlatform::render(const DrawList& list, float scale) {
    lastList = &list;
    lastScale = scale;
    // The capture happens now even in a lazy headless run: the old screen's list is only promised for
    // this tick.
    for (const DrawCommand& c : list.commands) {
        if (c.kind != DrawCommand::Kind::CaptureSnapshot || !list.snapshot) continue;
        int w = 0, h = 0;
        outputSize(w, h);
        if (gles)
            gles->captureSnapshot(*list.snapshot, scale, w, h);
        else
            captureSnapshot(*list.snapshot, scale, w, h);
        break;
    }
    if (options.headless) return;
    draw(list, scale);
    if (gles)
        gles->present();
    else
        SDL_RenderPresent(renderer);
}

void SdlPlatform::prepareTexture(const TexturePtr& texture) {
    // A headless run rasterises only for screenshots: uploading everything ahead would be wasted there.
    if (!texture || options.headless) return;
    if (gles)
        gles->prepare(texture);
    else
        textureFor(texture);
}

SDL_Texture* SdlPlatform::textureFor(const TexturePtr& texture) {
    auto it = uploads.find(texture->id);
    if (it != uploads.end()) return it->second.texture;
    Upload up;
    up.source = texture;
    const size_t expected = static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height) * 4;
    if (texture->width <= 0 || texture->height <= 0 || texture->pixels.size() != expected) {
        logOnce("SDL: picture '" + texture->name + "' has no usable pixels; it is not drawn");
    } else {
        up.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       texture->width, texture->height);
        if (!up.texture ||
            SDL_UpdateTexture(up.texture, nullptr, texture->pixels.data(), texture->width * 4) != 0) {
            logOnce("SDL: cannot upload picture '" + texture->name + "': " + SDL_GetError());
            if (up.texture) SDL_DestroyTexture(up.texture);
            up.texture = nullptr;
        } else {
            SDL_SetTextureBlendMode(up.texture, SDL_BLENDMODE_BLEND);
            // The software rasteriser samples nearest either way; smoothing elsewhere keeps scaled art clean.
            if (!software) SDL_SetTextureScaleMode(up.texture, SDL_ScaleModeLinear);
            // SDL's texture (GPU memory, or the software renderer's own surface) is all that draws it now.
            if (options.releasePixels) texture->releasePixels();
        }
    }
    return uploads.emplace(texture->id, up).first->second.texture;
}

void SdlPlatform::sweepUploads() {
    ++framesSinceSweep;
    if (framesSinceSweep < kSweepInterval && uploads.size() < 2 * uploadsAtSweep + 16) return;
    framesSinceSweep = 0;
    for (auto it = uploads.begin(); it != uploads.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = uploads.erase(it);
        } else {
            ++it;
        }
    }
    uploadsAtSweep = uploads.size();
}

// A picture with no transparent texel drawn at full opacity covers what is under it: it is copied, not
// blended. A run whose every triangle maps texels one to one onto whole device pixels (a sprite at scale 1
// on an integer position) is sampled nearest, which is pixel-exact there; anything scaled, turned or
// between pixels is filtered. The software renderer samples nearest always.
void SdlPlatform::chooseSampling(SDL_Texture* tex, const Texture& texture, const Vertex* src, float ox,
                                 float bottom, float scale) {
    const size_t n = scratch.size();
    const SDL_BlendMode mode = runNeedsBlending(texture, src, n) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    if (SDL_BlendMode was; SDL_GetTextureBlendMode(tex, &was) == 0 && was != mode)
        SDL_SetTextureBlendMode(tex, mode);
    if (software) return;
    const SDL_ScaleMode sampling =
        runIsTexelExact(src, n, ox, bottom, scale) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    // SDL queues draws and sets a texture's sampling at once, so the draws still queued would take the new
    // sampling too: they go out first.
    if (SDL_ScaleMode was; SDL_GetTextureScaleMode(tex, &was) == 0 && was != sampling) {
        SDL_RenderFlush(renderer);
        SDL_SetTextureScaleMode(tex, sampling);
    }
}

void SdlPlatform::drawCommands(const DrawList& list, float scale, int frameWidth, int frameHeight,
                               bool allowSnapshot) {
    const CanvasPlacement place = placeCanvas(list, frameWidth, frameHeight);
    const float ox = place.ox, bottom = place.bottom;
    if (place.clip) {
        const SDL_Rect r{place.x, place.y, place.width, place.height};
        SDL_RenderSetClipRect(renderer, &r);
    }
    for (const DrawCommand& c : list.commands) {
        if (c.kind == DrawCommand::Kind::CaptureSnapshot) continue; // captured before drawing starts
        if (c.vertexCount < 3) continue;
        if (static_cast<size_t>(c.firstVertex) + c.vertexCount > list.vertices.size()) {
            logOnce("SDL: a draw command reaches past its vertices; it is skipped");
            continue;
        }
        SDL_Texture* tex = nullptr;
        float uScale = 0, vScale = 0; // texel → normalised
        float uOffset = 0, vOffset = 0;
        bool flipV = false; // snapshot uvs are y-up design units
        if (c.kind == DrawCommand::Kind::SnapshotTriangles) {
            if (!allowSnapshot || !snapshotTarget) continue;
            tex = snapshotTarget;
            // The snapshot is a whole frame with the canvas where this frame has it.
            uScale = scale / static_cast<float>(snapshotWidth);
            vScale = scale / static_cast<float>(snapshotHeight);
            uOffset = ox / static_cast<float>(snapshotWidth);
            vOffset = bottom / static_cast<float>(snapshotHeight);
            flipV = true;
        } else if (c.texture) {
            tex = textureFor(c.texture);
            if (!tex) continue;
            uScale = 1.0f / static_cast<float>(c.texture->width);
            vScale = 1.0f / static_cast<float>(c.texture->height);
        }
        scratch.resize(c.vertexCount - c.vertexCount % 3);
        const Vertex* src = list.vertices.data() + c.firstVertex;
        for (size_t i = 0; i < scratch.size(); ++i) {
            const Vertex& v = src[i];
            scratch[i] = SDL_Vertex{
                SDL_FPoint{ox + v.pos.x * scale, bottom - v.pos.y * scale}, toSdl(v.color),
                SDL_FPoint{uOffset + v.uv.x * uScale, flipV ? vOffset - v.uv.y * vScale : v.uv.y * vScale}};
        }
        if (c.kind == DrawCommand::Kind::Triangles && c.texture)
            chooseSampling(tex, *c.texture, src, ox, bottom, scale);
        if (software) {
            drawSoftware(tex, scratch);
            continue;
        }
        SDL_RenderGeometry(renderer, tex, scratch.data(), static_cast<int>(scratch.size()), nullptr, 0);
    }
    if (place.clip) SDL_RenderSetClipRect(renderer, nullptr);
}

void SdlPlatform::captureSnapshot(const DrawList& snapshot, float scale, int frameWidth, int frameHeight) {
    if (!snapshotTarget || snapshotWidth != frameWidth || snapshotHeight != frameHeight) {
        if (snapshotTarget) SDL_DestroyTexture(snapshotTarget);
        snapshotTarget = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                           frameWidth, frameHeight);
        if (!snapshotTarget) {
            logOnce(std::string("SDL: cannot make the snapshot target: ") + SDL_GetError());
            return;
        }
        snapshotWidth = frameWidth;
        snapshotHeight = frameHeight;
        SDL_SetTextureBlendMode(snapshotTarget, SDL_BLENDMODE_BLEND);
    }
    SDL_SetRenderTarget(renderer, snapshotTarget);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The old screen's own snapshot (a transition interrupted by another) is not nested: it is being
    // replaced.
    drawCommands(snapshot, scale, frameWidth, frameHeight, false);
    SDL_SetRenderTarget(renderer, nullptr);
}

void SdlPlatform::draw(const DrawList& list, float scale) {
    int w = 0, h = 0;
    outputSize(w, h);
    if (gles) {
        gles->draw(list, scale, w, h);
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    drawCommands(list, scale, w, h, true);
    sweepUploads();
}

bool SdlPlatform::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    outputSize(width, height);
    if (gles) {
        const DrawList empty;
        draw(lastList ? *lastList : empty, lastScale);
        return gles->readPixels(rgba, width, height);
    }
    if (lastList) {
        draw(*lastList, lastScale);
    } else {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) {
        log("SDL: cannot read the frame back: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlPlatform::screenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!readPixels(rgba, w, h)) return false;
    // The frame is opaque; dropping alpha keeps the file small and its bytes independent of blending detail.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    if (!s) {
        log("SDL: cannot write screenshot '%s': %s", path.c_str(), SDL_GetError());
        return false;
    }
    // Encoded in memory, then written with every step checked: the encoder's own file output ignores a
    // failed close, so a full disk would leave a truncated picture and report success.
    std::string png;
    SDL_RWops* out = memoryWriter(png);
    bool ok = out && IMG_SavePNG_RW(s, out, 0) == 0;
    if (!ok) log("SDL: cannot encode screenshot '%s': %s", path.c_str(), IMG_GetError());
    if (out) SDL_FreeRW(out);
    SDL_FreeSurface(s);
    std::string error;
    if (ok && !writeWholeFile(path, png, error)) {
        log("SDL: cannot write screenshot '%s': %s", path.c_str(), error.c_str());
        ok = false;
    }
    return ok;
}

} // namespace eng

#include "platform/sdl/SdlPlatform.h"

#include "base/Log.h"
#include "base/WholeFile.h"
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
    drawer = gles.get();
    return true;
}

std::string SdlPlatform::rendererName() const {
    if (gles) return "gles (" + gles->deviceName() + ")";
    return sdl ? sdl->name() : "?";
}

bool SdlPlatform::open() {
    if (options.width <= 0 || options.height <= 0) {
        log("SDL: the device size %d x %d is not usable", options.width, options.height);
        return false;
    }
    if (options.headless) return openOffscreen();
    if (!openWindowAndRenderer()) return false;
    std::vector<InputEvent> none; // nothing is held yet
    input.setBindings(options.controls, none);
    outputSize(reportedWidth, reportedHeight);
    if (options.mute)
        audioDevice = std::make_unique<MixerAudioDevice>(MixerAudioDevice::Clock::Ticks);
    else
        audioDevice = std::make_unique<SdlAudioDevice>();
    return true;
}

bool SdlPlatform::openOffscreen() {
    // SDL's software renderer straight on a surface: the same rasteriser the offscreen video driver's
    // window would use, without starting a video driver at all (that driver loads EGL and a GL stack at
    // start-up, most of a headless run's launch time, for pixels it never draws).
    surface = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_RGBA32);
    std::string why = surface ? "" : SDL_GetError();
    if (surface) sdl = SdlRenderer::onSurface(surface, why);
    if (!sdl) {
        log("SDL: cannot open the offscreen renderer: %s", why.c_str());
        return false;
    }
    sdl->setReleasePixels(options.releasePixels);
    drawer = sdl.get();
    audioDevice = std::make_unique<MixerAudioDevice>(MixerAudioDevice::Clock::Ticks);
    return true;
}

bool SdlPlatform::openWindowAndRenderer() {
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
    return gles || openSdlRenderer(cpu);
}

bool SdlPlatform::openSdlRenderer(const char* cpu) {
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
                "SDL: OpenGL draws on the CPU here (%s); using the software renderer (--renderer gles or "
                "accelerated keeps OpenGL)",
                cpu);
            accelerated = false;
        }
    }
    std::string why;
    sdl = SdlRenderer::onWindow(window, accelerated, options.vsync, why);
    if (!sdl) {
        log("SDL: cannot open a renderer: %s", why.c_str());
        return false;
    }
    sdl->setReleasePixels(options.releasePixels);
    drawer = sdl.get();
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
    drawer = nullptr;
    gles.reset();
    sdl.reset();
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    input.closeGamepads();
    if (gamepadInit) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPlatform::outputSize(int& w, int& h) const {
    if (options.headless || !drawer->outputSize(w, h)) {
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
        drawer->captureSnapshot(*list.snapshot, scale, w, h);
        break;
    }
    if (options.headless) return;
    draw(list, scale);
    drawer->present();
}

void SdlPlatform::prepareTexture(const TexturePtr& texture) {
    // A headless run rasterises only for screenshots: uploading everything ahead would be wasted there.
    if (!texture || options.headless) return;
    drawer->prepare(texture);
}

void SdlPlatform::draw(const DrawList& list, float scale) {
    int w = 0, h = 0;
    outputSize(w, h);
    drawer->draw(list, scale, w, h);
}

bool SdlPlatform::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    outputSize(width, height);
    const DrawList empty;
    draw(lastList ? *lastList : empty, lastScale);
    return drawer->readPixels(rgba, width, height);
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

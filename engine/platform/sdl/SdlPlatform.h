#pragma once

#include "platform/Platform.h"
#include "platform/sdl/GlesRenderer.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlOptions.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/WindowPlacement.h"

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// The desktop backend: a window (or an offscreen surface) drawn by our own OpenGL ES 3 renderer
// (GlesRenderer) or by SDL's renderers (SdlRenderer), which show the same pixels; SDL input; our mixer on
// SDL audio. It opens as an offscreen surface with SDL's software renderer (headless), or as a window with
// the renderer SdlOptions::renderer chooses.
//
// Drawing: design units become device pixels as (canvas x + x * scale, canvas bottom - y * scale), so the
// design origin sits at the bottom left of the list's canvas; nothing is drawn outside the canvas, and the
// bands beside it stay black.
//
// Headless runs do not rasterise in render(): they keep a pointer to the list and rasterise it when pixels
// are asked for, so thousands of frames cost nothing here. The list passed to render() must therefore stay
// alive and unchanged until the next render() or screenshot(). A CaptureSnapshot is rasterised at once in
// every mode, so the old screen's list need only live for the tick that asks for its capture.
class SdlPlatform final : public Platform {
public:
    /// Opens the window or offscreen surface; nullptr (with a log line) when SDL cannot.
    static std::unique_ptr<SdlPlatform> create(const SdlOptions& options);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    Size frameSize() const override;
    void pollEvents(std::vector<InputEvent>& out) override;
    void render(const DrawList& list, float scale) override;
    bool screenshot(const std::string& path) override;
    void prepareTexture(const TexturePtr& texture) override;
    AudioDevice& audio() override { return *audioDevice; }
    bool realTime() const override { return !options.headless; }

    /// Rasterises `list` into the back buffer without presenting it (benchmarks, tests).
    void draw(const DrawList& list, float scale);
    /// Rasterises the last rendered list and reads it back as RGBA8 rows top to bottom, frame-sized.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    /// SDL's renderer, for benchmarks that compare against raw SDL calls; nullptr on our own renderer.
    SDL_Renderer* sdlRenderer() const { return sdl ? sdl->sdlRenderer() : nullptr; }
    /// True when our own OpenGL ES 3 renderer draws.
    bool glesRenderer() const { return gles != nullptr; }
    /// A name for the renderer in use: "gles (DEVICE)", or SDL's renderer's name.
    std::string rendererName() const;
    /// The name of a CPU rasteriser in an OpenGL renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)"), or
    /// nullptr when it names none.
    static const char* cpuRasteriserIn(const std::string& glRenderer);
    /// True when the software renderer is in use (asked for, headless, or the accelerated one failed).
    bool softwareRenderer() const { return sdl && sdl->software(); }
    /// The window's last ordinary place (neither maximised, fullscreen nor minimised) and whether it is
    /// maximised, to come back to next time; nullopt headless.
    std::optional<WindowGeometry> windowGeometry() const;
    /// Textures currently uploaded (tests check that dead ones are dropped).
    size_t uploadCount() const { return drawer->uploadCount(); }

private:
    explicit SdlPlatform(const SdlOptions& opts) : options(opts) {}
    bool open();
    bool openOffscreen();
    /// The window, then our renderer on it or (failing that, or not asked for) SDL's.
    bool openWindowAndRenderer();
    bool openWindow(bool opengl);
    /// Starts our renderer; with `cpu`, refuses a CPU rasteriser and sets `*cpu` to its name.
    bool openGles(const char** cpu = nullptr);
    /// SDL's renderer on the window; `cpu` names the CPU rasteriser our renderer's context found, if any.
    bool openSdlRenderer(const char* cpu);
    void outputSize(int& w, int& h) const;
    void toggleFullscreen();
    void placeWindow();
    void trackWindow();

    SdlOptions options;
    bool videoInit = false;
    bool gamepadInit = false;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr; // the headless target
    // Exactly one of the two draws once open; `drawer` is that one.
    std::unique_ptr<GlesRenderer> gles;
    std::unique_ptr<SdlRenderer> sdl;
    FrameRenderer* drawer = nullptr;
    std::unique_ptr<AudioDevice> audioDevice;
    SdlInput input;
    int reportedWidth = 0; // the frame size last reported
    int reportedHeight = 0;
    SDL_Rect windowedRect{0, 0, 0, 0}; // the window before it went fullscreen
    bool windowedMaximized = false;
    bool manualFullscreen = false; // covering the display by itself, there being no window manager to ask
    WindowGeometry ordinary;       // the last place the window had while neither maximised nor fullscreen
    bool maximizedNow = false;

    const DrawList* lastList = nullptr;
    float lastScale = 1;
};

} // namespace eng

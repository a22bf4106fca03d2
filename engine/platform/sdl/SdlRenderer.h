#pragma once

#include "platform/sdl/FrameRenderer.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// SDL's renderers (its OpenGL one, or its software rasteriser) drawing our draw lists. Every picture is
// straight alpha, drawn with SDL_BLENDMODE_BLEND (copied without blending where it has no transparency and
// is drawn at full opacity); vertex colours tint and fade it. Each Texture is uploaded once, keyed by its
// id, and the upload is dropped once the Texture itself is gone. The radial transition's snapshot is a
// target texture of the frame's size.
class SdlRenderer final : public FrameRenderer {
public:
    /// SDL's software renderer drawing into `surface` (kept by the caller, alive longer than this).
    static std::unique_ptr<SdlRenderer> onSurface(SDL_Surface* surface, std::string& why);
    /// One of SDL's renderers on `window`: the accelerated one when `accelerated` and it opens (a log line
    /// when it does not), otherwise the software one. With `vsync` it presents on the display's refresh
    /// where the driver offers that.
    static std::unique_ptr<SdlRenderer> onWindow(SDL_Window* window, bool accelerated, bool vsync,
                                                 std::string& why);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    bool outputSize(int& w, int& h) const override;
    void draw(const DrawList& list, float scale, int frameWidth, int frameHeight) override;
    void captureSnapshot(const DrawList& snapshot, float scale, int frameWidth, int frameHeight) override;
    void present() override;
    bool readPixels(std::vector<uint8_t>& rgba, int width, int height) override;
    void prepare(const TexturePtr& texture) override { textureFor(texture); }
    size_t uploadCount() const override { return uploads.size(); }

    /// When set, a picture's CPU pixels are freed once it is uploaded: SDL's copy is all that draws it.
    void setReleasePixels(bool release) { releasePixels = release; }
    /// True on the software rasteriser.
    bool software() const { return softwareRasteriser; }
    SDL_Renderer* sdlRenderer() const { return renderer; }
    /// SDL's name for the renderer ("opengl", "software", ...).
    std::string name() const;

private:
    SdlRenderer(SDL_Renderer* r, bool software) : renderer(r), softwareRasteriser(software) {}
    struct Upload {
        std::weak_ptr<const Texture> source;
        SDL_Texture* texture = nullptr; // null when the upload failed: such a picture draws nothing
    };
    SDL_Texture* textureFor(const TexturePtr& texture);
    void sweepUploads();
    void drawSoftware(SDL_Texture* tex, const std::vector<SDL_Vertex>& vertices);
    void chooseSampling(SDL_Texture* tex, const Texture& texture, const Vertex* src, float ox, float bottom,
                        float scale);
    void drawCommands(const DrawList& list, float scale, int frameWidth, int frameHeight, bool allowSnapshot);

    SDL_Renderer* renderer = nullptr;
    bool softwareRasteriser = false;
    bool releasePixels = false;

    std::unordered_map<uint64_t, Upload> uploads;
    unsigned framesSinceSweep = 0;
    size_t uploadsAtSweep = 0;
    // Reused every command: the frame loop allocates nothing once warm.
    std::vector<SDL_Vertex> scratch;
    std::vector<SDL_Vertex> softScratch; // scratch rearranged for the software renderer

    SDL_Texture* snapshotTarget = nullptr;
    int snapshotWidth = 0;
    int snapshotHeight = 0;
};

} // namespace eng

#pragma once

#include "platform/DrawList.h"
#include "platform/sdl/FrameRenderer.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

struct GlesFunctions;

// The game's own renderer on OpenGL ES 3 (WebGL 2 in a browser), drawing the same draw lists as SDL's
// renderers and showing the same pixels: straight alpha blended as SDL_BLENDMODE_BLEND does it, opaque
// runs copied without blending, nearest sampling where texels land one to one on device pixels, linear
// elsewhere, the canvas's letterbox clipped with the scissor.
//
// Per frame the whole list's vertices go to the GPU in one streamed buffer, as the scene wrote them
// (design units and texel coordinates: the vertex shader maps them to the target), and each command is one
// draw call. The radial transition's snapshot is an offscreen framebuffer of the frame's size.
class GlesRenderer final : public FrameRenderer {
public:
    /// Makes an OpenGL ES 3 context on `window` (made with SDL_WINDOW_OPENGL) and compiles the shader;
    /// nullptr with `why` set when any of it fails (the window is then left as it was). When `refuse`
    /// says no to the context's GL_RENDERER it stops there, before any shader is compiled, and returns
    /// nullptr with `refused` set to that name.
    static std::unique_ptr<GlesRenderer> create(SDL_Window* window, bool vsync, std::string& why,
                                                const char* (*refuse)(const std::string&) = nullptr,
                                                const char** refused = nullptr);
    ~GlesRenderer() override;
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    /// GL_RENDERER: the device (or CPU rasteriser) that draws.
    const std::string& deviceName() const { return device; }
    /// The drawable's size in pixels (larger than the window on a high-density screen).
    void drawableSize(int& w, int& h) const;
    bool outputSize(int& w, int& h) const override {
        drawableSize(w, h);
        return true;
    }
    /// Clears the back buffer and draws `list` into it (the snapshot target must be captured first).
    void draw(const DrawList& list, float scale, int frameWidth, int frameHeight) override;
    /// Draws `snapshot` into the offscreen target that SnapshotTriangles sample.
    void captureSnapshot(const DrawList& snapshot, float scale, int frameWidth, int frameHeight) override;
    void present() override;
    /// The back buffer as RGBA8 rows top to bottom.
    bool readPixels(std::vector<uint8_t>& rgba, int width, int height) override;
    /// Uploads `texture` now unless it already is.
    void prepare(const TexturePtr& texture) override;
    /// When set, a picture's CPU pixels are freed once it is uploaded: the GPU copy is all that draws it.
    void setReleasePixels(bool release) { releasePixels = release; }
    size_t uploadCount() const override { return uploads.size(); }

private:
    GlesRenderer() = default;
    bool init(std::string& why, const char* (*refuse)(const std::string&), const char** refused);
    struct Program {
        unsigned int id = 0;
        int place = -1;  // uPlace: scale, canvas x, canvas bottom
        int target = -1; // uTarget: target width, height in pixels
        int uv = -1;     // uUv: uv multiplier (x, y) and offset (z, w)
        float uvHeld[4] = {-1, -1, -1, -1};
    };
    bool link(Program& out, bool tint, std::string& why);
    struct Upload {
        std::weak_ptr<const Texture> source;
        unsigned int texture = 0; // 0 when the upload failed: such a picture draws nothing
        bool nearest = false;     // the sampling last set on it
    };
    unsigned int textureFor(const TexturePtr& texture, Upload*& upload);
    void sweepUploads();
    void drawCommands(const DrawList& list, float scale, int targetWidth, int targetHeight,
                      bool allowSnapshot);
    void setBlending(bool on);

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlesFunctions> gl;
    std::string device;
    Program programs[2]; // the picture as it is; tinted and faded by the vertex colour
    unsigned int vertexArray = 0;
    unsigned int vertexBuffer = 0;
    unsigned int white = 0; // 1 x 1 white picture for untextured triangles
    int maxTextureSide = 0;
    bool blending = false;
    bool releasePixels = false;

    std::unordered_map<uint64_t, Upload> uploads;
    unsigned framesSinceSweep = 0;
    size_t uploadsAtSweep = 0;

    unsigned int snapshotTexture = 0;
    unsigned int snapshotFramebuffer = 0;
    int snapshotWidth = 0;
    int snapshotHeight = 0;
};

} // namespace eng

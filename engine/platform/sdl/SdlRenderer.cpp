#include "platform/sdl/SdlRenderer.h"

#include "base/Log.h"
#include "platform/sdl/RunSampling.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace eng {
namespace {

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

} // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::onSurface(SDL_Surface* surface, std::string& why) {
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        why = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(r, true));
}

std::unique_ptr<SdlRenderer> SdlRenderer::onWindow(SDL_Window* window, bool accelerated, bool vsync,
                                                   std::string& why) {
    if (!vsync) SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    auto tryRenderer = [&](Uint32 kind) {
        // Vsync when the driver offers it, otherwise without.
        SDL_Renderer* r =
            vsync ? SDL_CreateRenderer(window, -1,
                                       kind | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC)
                  : nullptr;
        if (!r) r = SDL_CreateRenderer(window, -1, kind | SDL_RENDERER_TARGETTEXTURE);
        return r;
    };
    SDL_Renderer* renderer = nullptr;
    if (accelerated) {
        renderer = tryRenderer(SDL_RENDERER_ACCELERATED);
        if (!renderer) log("SDL: no accelerated renderer (%s); using the software renderer", SDL_GetError());
    }
    if (!renderer) {
        // The software renderer draws into the window's surface; without this SDL would present that
        // surface through a GL texture on X11, loading a whole GL stack to copy pixels.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = tryRenderer(SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        why = SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info;
    const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, software));
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, upload] : uploads)
        if (upload.texture) SDL_DestroyTexture(upload.texture);
    if (snapshotTarget) SDL_DestroyTexture(snapshotTarget);
    SDL_DestroyRenderer(renderer);
}

bool SdlRenderer::outputSize(int& w, int& h) const {
    return SDL_GetRendererOutputSize(renderer, &w, &h) == 0;
}

std::string SdlRenderer::name() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name) return info.name;
    return "?";
}

void SdlRenderer::draw(const DrawList& list, float scale, int frameWidth, int frameHeight) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    drawCommands(list, scale, frameWidth, frameHeight, true);
    sweepUploads();
}

void SdlRenderer::present() {
    SDL_RenderPresent(renderer);
}

bool SdlRenderer::readPixels(std::vector<uint8_t>& rgba, int width, int height) {
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) {
        log("SDL: cannot read the frame back: %s", SDL_GetError());
        return false;
    }
    return true;
}

// SDL's software renderer redraws two triangles that make an axis-aligned rectangle as one rectangle copy.
// It finds the rectangle's corners only when the pair shares its top-left to bottom-right diagonal, and it
// copies between the uv and position diagonals, which mirrors instead of turning a picture whose uv axes
// run across the screen axes (a quarter-turned sprite or atlas frame); its triangle rasteriser, in turn,
// samples such pictures up to a texel off. So each quad (v0 v1 v2, v0 v2 v3, as DrawList::addQuad writes
// it) is split along that diagonal, a turned one-colour quad is copied as a turned rectangle, and any other
// turned triangle is kept apart from its neighbour by an empty triangle so it is drawn as a true triangle.
void SdlRenderer::drawSoftware(SDL_Texture* tex, const std::vector<SDL_Vertex>& in) {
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

SDL_Texture* SdlRenderer::textureFor(const TexturePtr& texture) {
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
            if (!softwareRasteriser) SDL_SetTextureScaleMode(up.texture, SDL_ScaleModeLinear);
            // SDL's texture (GPU memory, or the software renderer's own surface) is all that draws it now.
            if (releasePixels) texture->releasePixels();
        }
    }
    return uploads.emplace(texture->id, up).first->second.texture;
}

void SdlRenderer::sweepUploads() {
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
void SdlRenderer::chooseSampling(SDL_Texture* tex, const Texture& texture, const Vertex* src, float ox,
                                 float bottom, float scale) {
    const size_t n = scratch.size();
    const SDL_BlendMode mode = runNeedsBlending(texture, src, n) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    if (SDL_BlendMode was; SDL_GetTextureBlendMode(tex, &was) == 0 && was != mode)
        SDL_SetTextureBlendMode(tex, mode);
    if (softwareRasteriser) return;
    const SDL_ScaleMode sampling =
        runIsTexelExact(src, n, ox, bottom, scale) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    // SDL queues draws and sets a texture's sampling at once, so the draws still queued would take the new
    // sampling too: they go out first.
    if (SDL_ScaleMode was; SDL_GetTextureScaleMode(tex, &was) == 0 && was != sampling) {
        SDL_RenderFlush(renderer);
        SDL_SetTextureScaleMode(tex, sampling);
    }
}

void SdlRenderer::drawCommands(const DrawList& list, float scale, int frameWidth, int frameHeight,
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
        if (softwareRasteriser) {
            drawSoftware(tex, scratch);
            continue;
        }
        SDL_RenderGeometry(renderer, tex, scratch.data(), static_cast<int>(scratch.size()), nullptr, 0);
    }
    if (place.clip) SDL_RenderSetClipRect(renderer, nullptr);
}

void SdlRenderer::captureSnapshot(const DrawList& snapshot, float scale, int frameWidth, int frameHeight) {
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

} // namespace eng

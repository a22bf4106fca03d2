#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A picture decoded on the CPU: straight (non-premultiplied) RGBA8, rows top to bottom.
// Backends upload it once, keyed by `id`, and keep the upload for as long as they like.
struct Texture {
    uint64_t id = 0;  // unique for the life of the process, never reused
    std::string name; // the resolved file path, or a description for generated pictures (labels)
    int width = 0;
    int height = 0;
    float scale = 1; // texels per design unit: the art set a picture came from, the raster scale of text
    std::vector<uint8_t> pixels; // width * height * 4 bytes
    bool opaque = false;         // every texel's alpha is 255 (set by make())

    /// A new texture with a fresh id.
    static std::shared_ptr<Texture> make(std::string name, int width, int height,
                                         std::vector<uint8_t> pixels);
    /// The same with `opaque` already known (found where the picture was decoded, off the main thread).
    static std::shared_ptr<Texture> make(std::string name, int width, int height, std::vector<uint8_t> pixels,
                                         bool opaque);
    /// True when every texel's alpha is 255.
    static bool allOpaque(const std::vector<uint8_t>& pixels);
    /// Frees the CPU copy of the pixels (a backend that uploaded them and never needs them again). Width,
    /// height and `opaque` stay. Only for textures made by make(), on the thread that draws.
    void releasePixels() const;
};

using TexturePtr = std::shared_ptr<const Texture>;

} // namespace eng

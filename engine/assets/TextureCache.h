#pragma once

#include "platform/Texture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace eng {

// Bounds checked before a picture is decoded. A small file can declare a huge picture (a 1 MB PNG of
// 16,000 x 16,000 pixels decodes to 1 GB), so the header is read first and nothing larger is decoded.
inline constexpr int kMaxPictureSide = 8192;
// Far above any picture the game ships (its largest atlas is well under 1 MB).
inline constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{32} << 20;

/// Decodes a PNG, JPEG or WebP held in memory (the format told by its bytes, not its name) into straight
/// RGBA8; nullopt (and `error` set) when it cannot, or when its header declares more than kMaxPictureSide
/// pixels on a side (refused before decoding).
std::optional<Texture> decodeImage(std::string_view bytes, std::string* error = nullptr);

// Pictures decoded once and shared. Keyed by resolved path, so two names for one file share a texture.
class TextureCache {
public:
    /// The shared instance.
    static TextureCache* getInstance();
    /// The picture `name` resolves to through FileUtils, decoded on first use; nullptr (logged once, with
    /// the file's size) when it is missing, cannot be decoded, or is beyond the bounds above.
    TexturePtr addImage(const std::string& name);
    /// Caches a picture decoded ahead (by the ImagePreloader) under its resolved `path`, unless that path
    /// is cached already; the cached texture.
    TexturePtr addDecoded(const std::string& path, Texture&& decoded);
    /// True when the resolved `path` has been loaded (or tried).
    bool hasPicture(const std::string& path) const { return textures.count(path) != 0; }
    /// The cached picture for `name` without loading it; nullptr if not loaded.
    TexturePtr getTextureForKey(const std::string& name) const;
    /// Drops every cached picture (textures still held elsewhere stay alive).
    void clear();
    /// The resolved paths kept while nothing else holds them (what the screens ahead need); replaces the
    /// last set.
    void keep(std::unordered_set<std::string> paths) { kept = std::move(paths); }
    /// Forgets every picture that nothing but this cache holds and that is not kept, so its memory (and its
    /// upload, at the backend's next sweep) goes; asked for again it is decoded again. Pictures that failed
    /// stay forgotten as failures. Returns how many went.
    size_t releaseUnused();

private:
    // Resolved path -> texture; a failed decode is kept as nullptr so it is not retried every frame.
    std::unordered_map<std::string, TexturePtr> textures;
    std::unordered_set<std::string> kept;
};

} // namespace eng

/*
 * Decodes pictures from memory into RGBA8 and shares the resulting textures by resolved path. A
 * request first looks in the map, then asks the ImagePreloader for pixels decoded ahead, and only
 * then reads and decodes the file itself. Pixels that arrive from the preloader unasked enter the
 * same map through addDecoded(). Failed decodes stay in the map as null entries, which the release
 * pass leaves alone. Since sprite frames hold their texture, unused sheets must leave the
 * SpriteFrameCache before their pictures can be released here.
 */
#include "assets/TextureCache.h"

#include "assets/FileUtils.h"
#include "assets/ImagePreloader.h"
#include "base/Log.h"

#include <stb/stb_image.h>
#include <webp/decode.h>

#include <climits>
#include <cstring>
#include <filesystem>

namespace eng {

namespace {

// A RIFF container whose form is WEBP (the page's packages carry their pictures so, lossy or lossless).
bool isWebp(std::string_view bytes) {
    // Bytes 4 to 7 hold the container's size and are not compared. The length test must come
    // first, because substr(8, 4) throws on a view shorter than 8 bytes.
    return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP";
}

std::optional<Texture> decodeWebp(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Texture> {
        if (error) *error = why;
        return std::nullopt;
    };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int w = 0, h = 0;
    // The header alone first, as for the other formats.
    if (!WebPGetInfo(data, bytes.size(), &w, &h)) return fail("cannot read its WebP header");
    if (w > kMaxPictureSide || h > kMaxPictureSide)
        return fail("its header declares " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels, more than " + std::to_string(kMaxPictureSide) + " on a side");
    uint8_t* pixels = WebPDecodeRGBA(data, bytes.size(), &w, &h);
    if (!pixels) return fail("cannot decode its WebP data");
    Texture tex;
    tex.width = w;
    tex.height = h;
    // Four bytes a pixel: the largest picture let through, 8192 x 8192, takes 268,435,456 bytes.
    // The pixels are copied because the buffer belongs to the WebP library and has to go back
    // through WebPFree.
    tex.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    tex.opaque = Texture::allOpaque(tex.pixels);
    WebPFree(pixels);
    return tex;
}

} // namespace

// Works on the given bytes alone and touches no cache. `error` may be null and is written only on
// failure.
std::optional<Texture> decodeImage(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Texture> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.empty()) return fail("empty file");
    // stb_image takes the length as an int, so a larger size would not survive the casts below.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("file too large");
    if (isWebp(bytes)) return decodeWebp(bytes, error);
    int w = 0, h = 0, channels = 0;
    // The header alone: no pixel buffer exists until the declared size has passed.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                               &w, &h, &channels)) {
        const char* reason = stbi_failure_reason();
        return fail(reason ? reason : "cannot read its header");
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide)
        return fail("its header declares " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels, more than " + std::to_string(kMaxPictureSide) + " on a side");
    // The final 4 asks for RGBA whatever the file stores; `channels` still receives the file's own
    // count, so the buffer size below must use 4 and not `channels`.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        return fail(reason ? reason : "cannot decode");
    }
    Texture tex;
    tex.width = w;
    tex.height = h;
    size_t n = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    tex.pixels.assign(data, data + n);
    tex.opaque = Texture::allOpaque(tex.pixels);
    stbi_image_free(data);
    return tex;
}

TextureCache* TextureCache::getInstance() {
    static TextureCache instance;
    return &instance;
}

// A name that resolves to no path is not remembered, so it is looked up again on each call; a file
// that was found but failed to decode is remembered as null.
TexturePtr TextureCache::addImage(const std::string& name) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    if (path.empty()) {
        logOnce("TextureCache: missing picture \"" + name + "\"");
        return nullptr;
    }
    // A picture that failed was logged when it failed; asking again (every frame) adds nothing.
    if (auto it = textures.find(path); it != textures.end()) return it->second;
    TexturePtr result;
    std::error_code ec;
    // With `ec` given, file_size reports failure there instead of throwing, and its result is then
    // the largest possible value. That is why `ec` is tested before the size is compared, and why
    // the log prints "?" in that case.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string error = "cannot read file";
    std::optional<Texture> decoded = ImagePreloader::getInstance()->take(path);
    if (decoded) {
        // Decoded ahead, by the same decodeImage.
    } else if (!ec && size > kMaxPictureFileBytes) {
        error = "the file is larger than " + std::to_string(kMaxPictureFileBytes >> 20) + " MB";
    } else if (auto bytes = FileUtils::getInstance()->getDataFromFile(path)) {
        decoded = decodeImage(*bytes, &error);
    }
    if (decoded) {
        auto texture =
            Texture::make(path, decoded->width, decoded->height, std::move(decoded->pixels), decoded->opaque);
        // SpriteFrameCache refuses a sheet whose picture has another scale than its plist, so the
        // scale has to be set before the texture is handed out. addDecoded() does the same.
        texture->scale = FileUtils::getInstance()->artScaleOf(path);
        result = std::move(texture);
    } else {
        logOnce("TextureCache: cannot decode picture \"" + path + "\" (" + (ec ? "?" : std::to_string(size)) +
                " bytes): " + error);
    }
    textures.emplace(path, result);
    return result;
}

TexturePtr TextureCache::addDecoded(const std::string& path, Texture&& decoded) {
    // The entry found may be null when an earlier attempt failed; `decoded` is then left unused
    // and the failure stands.
    if (auto it = textures.find(path); it != textures.end()) return it->second;
    auto texture =
        Texture::make(path, decoded.width, decoded.height, std::move(decoded.pixels), decoded.opaque);
    texture->scale = FileUtils::getInstance()->artScaleOf(path);
    TexturePtr result = std::move(texture);
    textures.emplace(path, result);
    return result;
}

// Null means either not loaded or failed; hasPicture() tells the two apart.
TexturePtr TextureCache::getTextureForKey(const std::string& name) const {
    std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    auto it = textures.find(path);
    return it == textures.end() ? nullptr : it->second;
}

// This also forgets the failures, so those pictures are tried again when next asked for. The
// `kept` set stays as it is.
void TextureCache::clear() {
    textures.clear();
}

size_t TextureCache::releaseUnused() {
    size_t released = 0;
    for (auto it = textures.begin(); it != textures.end();) {
        // A count of 1 is the map's own reference: a sheet picture held by ten frames counts 11
        // and stays. Null entries fail the first test, so failures are not retried after a
        // release.
        if (it->second && it->second.use_count() == 1 && !kept.count(it->first)) {
            it = textures.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

} // namespace eng

/*
 * Turns sprite-sheet property lists into shared frames that are looked up by name. Loading parses
 * the plist, gets its picture from the TextureCache, checks that the two belong together and files
 * each frame in one map that serves all sheets. A second map records which names each sheet put
 * there, so that a release can drop a sheet as a whole. A third keeps the outcome of each attempt,
 * so a repeated request returns the earlier answer.
 */
#include "assets/SpriteFrameCache.h"

#include "assets/FileUtils.h"
#include "assets/Plist.h"
#include "assets/TextureCache.h"
#include "base/Log.h"

#include <algorithm>

namespace eng {

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache instance;
    return &instance;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& picture) {
    std::string key = plist + '\n' + picture;
    if (auto it = loadedSheets.find(key); it != loadedSheets.end()) return it->second;
    // A sheet that failed once is not retried: the game asks again at every animation start.
    loadedSheets[key] = false;

    FileUtils* files = FileUtils::getInstance();
    std::string plistPath = files->fullPathForFilename(plist);
    if (plistPath.empty()) {
        logOnce("SpriteFrameCache: missing atlas \"" + plist + "\"");
        return false;
    }
    auto xml = files->getDataFromFile(plistPath);
    if (!xml) {
        logOnce("SpriteFrameCache: cannot read atlas \"" + plistPath + "\"");
        return false;
    }
    std::string error;
    auto atlas = parseAtlasPlist(*xml, &error);
    if (!atlas) {
        logOnce("SpriteFrameCache: broken atlas \"" + plistPath + "\": " + error);
        return false;
    }

    std::string pictureName = picture;
    if (pictureName.empty()) {
        if (!atlas->textureFileName.empty()) {
            pictureName = joinPath(parentPath(plistPath), atlas->textureFileName);
        } else {
            // A dot counts as an extension only after the last slash: "ui/hero.plist" gives
            // "ui/hero.png", while "ui.v2/hero" gives "ui.v2/hero.png".
            size_t dot = plistPath.find_last_of('.');
            size_t slash = plistPath.find_last_of('/');
            bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
            pictureName = (hasExt ? plistPath.substr(0, dot) : plistPath) + ".png";
        }
    }
    TexturePtr texture = TextureCache::getInstance()->addImage(pictureName);
    if (!texture) {
        logOnce("SpriteFrameCache: atlas \"" + plistPath + "\" has no picture \"" + pictureName + "\"");
        return false;
    }

    // The rectangles are texels of the sheet; the offsets and source sizes become design units. A sheet and
    // its picture must come from the same art set, or the rectangles would not match the texels.
    const float scale = files->artScaleOf(plistPath);
    // Both scales come from artScaleOf, one for each path, so they are compared exactly, without a
    // tolerance.
    if (texture->scale != scale) {
        logOnce("SpriteFrameCache: atlas \"" + plistPath + "\" and its picture \"" + texture->name +
                "\" come from different art sets");
        return false;
    }
    std::vector<std::string>& own = sheetFrames[key];
    own.clear();
    for (const AtlasFrame& f : atlas->frames) {
        // A rotated frame covers height x width texels in the sheet.
        float w = f.rotated ? f.rect.size.height : f.rect.size.width;
        float h = f.rotated ? f.rect.size.width : f.rect.size.height;
        // A 30 x 50 frame stored rotated at x 100, y 0 reaches x 150 and y 30, so a 150 x 30
        // picture just holds it.
        if (f.rect.origin.x + w > static_cast<float>(texture->width) ||
            f.rect.origin.y + h > static_cast<float>(texture->height)) {
            logOnce("SpriteFrameCache: frame \"" + f.name + "\" of \"" + plistPath +
                    "\" lies outside its picture; skipped");
            continue;
        }
        // The name stays out of `own` too, or releasing this sheet would erase a frame that
        // another one added.
        if (frames.count(f.name)) continue;
        auto frame = std::make_shared<SpriteFrame>();
        frame->name = f.name;
        frame->texture = texture;
        frame->rect = f.rect;
        frame->rotated = f.rotated;
        // With a scale of 2, an offset of 6 texels becomes 3 design units; `rect` stays in texels.
        frame->offset = {f.offset.x / scale, f.offset.y / scale};
        frame->originalSize = {f.originalSize.width / scale, f.originalSize.height / scale};
        frames.emplace(f.name, std::move(frame));
        own.push_back(f.name);
    }
    loadedSheets[key] = true;
    return true;
}

SpriteFramePtr SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames.find(name);
    if (it == frames.end()) {
        logOnce("SpriteFrameCache: missing frame \"" + name + "\"");
        return nullptr;
    }
    return it->second;
}

// A null frame is ignored. Frames added here belong to no sheet in sheetFrames, so releaseUnused()
// leaves them and only clear() drops them.
void SpriteFrameCache::addSpriteFrame(const SpriteFramePtr& frame, const std::string& name) {
    if (frame) frames.emplace(name, frame);
}

void SpriteFrameCache::clear() {
    frames.clear();
    loadedSheets.clear();
    sheetFrames.clear();
}

size_t SpriteFrameCache::releaseUnused() {
    size_t released = 0;
    for (auto it = sheetFrames.begin(); it != sheetFrames.end();) {
        // A count of 1 is the map's own reference. One frame held elsewhere keeps its whole sheet;
        // a sheet that added no frames counts as unheld and goes.
        const bool held = std::any_of(it->second.begin(), it->second.end(), [&](const std::string& name) {
            auto f = frames.find(name);
            return f != frames.end() && f->second.use_count() > 1;
        });
        if (held) {
            ++it;
            continue;
        }
        for (const std::string& name : it->second)
            frames.erase(name);
        // Without this the next request would return true from the early look-up although the
        // frames are gone. Failed sheets have no sheetFrames entry, so this loop does not reach
        // their record.
        loadedSheets.erase(it->first);
        it = sheetFrames.erase(it);
        ++released;
    }
    return released;
}

} // namespace eng

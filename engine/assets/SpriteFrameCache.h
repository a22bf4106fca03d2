#pragma once

#include "assets/SpriteFrame.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// Every frame of every sheet loaded so far, by frame name. The first frame loaded under a name keeps it.
class SpriteFrameCache {
public:
    /// The shared instance.
    static SpriteFrameCache* getInstance();
    /// Loads the sheet `plist` with its picture (`picture`, or else the metadata's textureFileName relative
    /// to the plist, or else the plist's name with ".png"). Loading a sheet again is a cheap no-op. False
    /// (logged once) when the plist or picture is missing or broken; then none of its frames are added.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& picture = "");
    /// The frame called `name`; nullptr (logged once) when no loaded sheet has it.
    SpriteFramePtr getSpriteFrameByName(const std::string& name) const;
    /// Adds one frame under `name` unless the name is taken.
    void addSpriteFrame(const SpriteFramePtr& frame, const std::string& name);
    /// Forgets every frame and every loaded sheet.
    void clear();
    /// Forgets each loaded sheet none of whose frames is held outside this cache (by a sprite's animation
    /// or a caller), so the TextureCache can let its picture go; loading it again reads it afresh. Sheets
    /// that failed stay failed. Returns how many went.
    size_t releaseUnused();

private:
    std::unordered_map<std::string, SpriteFramePtr> frames;
    // The frames each loaded sheet added (a name already taken by an earlier sheet is not its own).
    std::unordered_map<std::string, std::vector<std::string>> sheetFrames;
    // (plist + '\n' + picture) of every sheet already tried, so repeated loads cost one look-up.
    std::unordered_map<std::string, bool> loadedSheets;
};

} // namespace eng

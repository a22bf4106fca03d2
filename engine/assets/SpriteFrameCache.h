#pragma once

#include "assets/SpriteFrame.h"

#include <string>
#include <unordered_map>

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

private:
    std::unordered_map<std::string, SpriteFramePtr> frames;
    // (plist + '\n' + picture) of every sheet already tried, so repeated loads cost one look-up.
    std::unordered_map<std::string, bool> loadedSheets;
};

} // namespace eng

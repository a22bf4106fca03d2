/*
 * Turns a numbered run of atlas frames into an animation, and wraps it in an endless action for
 * callers that want a loop. The atlas goes into the cache first, because the frames are then
 * looked up there by name.
 */
#include "actors/FrameClip.h"

#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/RepeatForever.h"
#include "assets/SpriteFrameCache.h"
#include "base/Log.h"

#include <vector>

eng::Animation* makeClipAnimation(const std::string& atlas, const std::string& picture,
                                  const std::string& prefix, unsigned count, float delay, bool logNames) {
    auto* cache = eng::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(atlas, picture);
    std::vector<eng::SpriteFramePtr> frames;
    frames.reserve(count);
    // With prefix "box_broken_" and count 4 this asks for box_broken_1.png to box_broken_4.png; a
    // count of 0 asks for none.
    for (unsigned i = 1; i <= count; ++i) {
        std::string name = prefix + std::to_string(i) + ".png";
        if (logNames) eng::debugLog("name = %s", name.c_str());
        frames.push_back(cache->getSpriteFrameByName(name));
    }
    return eng::Animation::createWithSpriteFrames(std::move(frames), delay);
}

eng::Action* makeLoopingClip(const std::string& atlas, const std::string& picture, const std::string& prefix,
                             unsigned count, float delay, bool logNames) {
    return eng::RepeatForever::create(
        eng::Animate::create(makeClipAnimation(atlas, picture, prefix, count, delay, logNames)));
}

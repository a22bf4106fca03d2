#pragma once

#include <new>
#include <string>

namespace eng {
class Animation;
class Action;
} // namespace eng

// Builds the animation of a frame clip: loads the atlas into the shared frame cache (harmless when it
// is loaded already) and takes the frames prefix1.png .. prefix<count>.png in that order. Numbering
// starts at 1 and includes the count. With `logNames` every frame name goes to the debug log as
// "name = %s" while it is collected.
eng::Animation* makeClipAnimation(const std::string& atlas, const std::string& picture,
                                  const std::string& prefix, unsigned count, float delay,
                                  bool logNames = false);

// The clip repeated forever, ready to run on a body sprite.
eng::Action* makeLoopingClip(const std::string& atlas, const std::string& picture, const std::string& prefix,
                             unsigned count, float delay, bool logNames = false);

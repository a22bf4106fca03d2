#pragma once

#include <string>

namespace eng {
class Node;
class Sprite;
} // namespace eng

// The picture an actor shows: a sprite of `picture` centred on (x, y) in the actor, added as the actor's
// child under `name` (the field the actor keeps it in, which tools and tests find it by).
eng::Sprite* addActorSprite(eng::Node* actor, const std::string& picture, float x, float y,
                            const std::string& name);

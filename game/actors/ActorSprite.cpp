/*
 * Hangs one named sprite under its parent at draw order 0; callers use the returned pointer
 * without owning the sprite.
 */
#include "actors/ActorSprite.h"

#include "scene/Sprite.h"

eng::Sprite* addActorSprite(eng::Node* actor, const std::string& picture, float x, float y,
                            const std::string& name) {
    eng::Sprite* sprite = eng::Sprite::create(picture);
    sprite->setPosition(x, y);
    sprite->setAnchorPoint({0.5f, 0.5f});
    actor->addChild(sprite, 0, name);
    return sprite;
}

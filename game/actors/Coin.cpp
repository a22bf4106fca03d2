#include "actors/Coin.h"

#include "actors/FrameClip.h"

#include <nlohmann/json.hpp>

Coin* Coin::create() {
    return eng::createNode<Coin>();
}

void Coin::initCoin(float x, float y, float wx, float wy, const std::string& atlas,
                    const std::string& picture, const std::string& prefix, int count, int coinKind, bool,
                    float scale) {
    kind = coinKind;
    bodySprite = eng::Sprite::create("emptySprite.png");
    bodySprite->stopAllActions();
    worldX = wx;
    worldY = wy;
    bodySprite->setPosition(x, y);
    bodySprite->setScale(scale);

    if (kind == 1 || kind == 2) {
        auto* shadow = eng::Sprite::create("shadow.png");
        shadow->setPosition(kind == 1 ? eng::Vec2{18, 0} : eng::Vec2{25, 0});
        shadow->setScale(kind == 1 ? 1.0f : 0.6f);
        bodySprite->addChild(shadow, -1, "shadowSprite");
        addChild(bodySprite, 2, "bodySprite");
    } else {
        // The frame loop still moves this body every frame, so it must stay alive: it hangs under the
        // actor hidden instead of being left to the autorelease pool.
        bodySprite->setVisible(false);
        addChild(bodySprite, 2, "bodySprite");
    }

    if (count > 0)
        bodySprite->runAction(makeLoopingClip(atlas, picture, prefix, static_cast<unsigned>(count), 0.05f));
}

void Coin::dumpFields(nlohmann::json& out) const {
    out["kind"] = kind;
    out["worldX"] = worldX;
    out["worldY"] = worldY;
    out["isCollected"] = isCollected;
}

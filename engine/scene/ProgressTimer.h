#pragma once

#include "scene/Node.h"
#include "scene/Sprite.h"

namespace eng {

// Shows part of a sprite's picture: RADIAL fills a fan from the centre, starting at 12 o'clock
// and sweeping clockwise through percentage × 360°, clipped to the picture (100 shows it all, 0
// nothing). Content size = the sprite's; the sprite is held, not a child.
class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };
    static ProgressTimer* create(Sprite* sprite);
    ProgressTimer();

    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    /// Clamped to [0, 100].
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    void draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) override;
    std::string typeName() const override { return "ProgressTimer"; }
    void dumpFields(nlohmann::json& out) const override;

private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::RADIAL;
    float percentage_ = 0;
};

} // namespace eng

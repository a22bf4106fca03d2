#include "scene/ProgressTimer.h"

#include "scene/RadialFan.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace eng {

ProgressTimer::ProgressTimer() {
    setAnchorPoint({0.5f, 0.5f});
}

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    ProgressTimer* timer = createNode<ProgressTimer>();
    if (timer) timer->setSprite(sprite);
    return timer;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size{});
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::clamp(percentage, 0.0f, 100.0f);
}

void ProgressTimer::draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) {
    // The sprite may have been given another picture since; the timer's box follows it.
    if (sprite_ && sprite_->getContentSize() != getContentSize()) setContentSize(sprite_->getContentSize());
    if (!sprite_ || percentage_ <= 0) return;
    Vec2 pos[4], uv[4];
    if (!sprite_->pictureQuad(pos, uv)) return;
    const Color4B color = vertexColor(state);
    // The sprite's quad in the sprite's own units; the timer's content size is the sprite's, so the
    // two spaces coincide.
    const float x0 = std::min(pos[0].x, pos[1].x), x1 = std::max(pos[0].x, pos[1].x);
    const float y0 = pos[0].y, y1 = pos[3].y;
    const float w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    // uv at a local point: bilinear over the quad's corners (exact, the quad is a parallelogram).
    auto uvAt = [&](Vec2 p) {
        float s = (p.x - pos[0].x) / (pos[1].x - pos[0].x);
        float t = (p.y - y0) / h;
        return uv[0] + (uv[1] - uv[0]) * s + (uv[3] - uv[0]) * t;
    };
    const TexturePtr& texture = sprite_->getSpriteFrame()->texture;
    if (type_ == Type::BAR) {
        const float xe = x0 + w * percentage_ / 100;
        const Vec2 q[4] = {{x0, y0}, {xe, y0}, {xe, y1}, {x0, y1}};
        Vec2 wp[4], wuv[4];
        for (int i = 0; i < 4; ++i) {
            wp[i] = toWorld.apply(q[i]);
            wuv[i] = uvAt(q[i]);
        }
        list.addQuad(texture, wp, wuv, color);
        return;
    }
    const std::vector<Vec2> fan = radialFan({x0, y0, w, h}, 0, percentage_ / 100);
    for (size_t i = 1; i + 1 < fan.size(); ++i) {
        const Vertex v[3] = {{toWorld.apply(fan[0]), uvAt(fan[0]), color},
                             {toWorld.apply(fan[i]), uvAt(fan[i]), color},
                             {toWorld.apply(fan[i + 1]), uvAt(fan[i + 1]), color}};
        list.addTriangles(texture, v, 3);
    }
}

void ProgressTimer::dumpFields(nlohmann::json& out) const {
    out["percentage"] = percentage_;
    out["image"] = sprite_ ? sprite_->getImageName() : std::string();
}

} // namespace eng

/*
 * Shows one region of a texture as a quad. Each way of setting the picture ends in the
 * setSpriteFrame that takes a frame, which also resets the content size; the setters taking a
 * string then record that string as the image name. For drawing, pictureQuad works out local
 * corners and texel coordinates, and draw moves the corners to world space.
 */
#include "scene/Sprite.h"

#include "assets/SpriteFrameCache.h"
#include "assets/TextureCache.h"

#include <nlohmann/json.hpp>

namespace eng {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

Sprite* Sprite::create() {
    return createNode<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
    Sprite* s = create();
    if (s) s->setTexture(file);
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    Sprite* s = create();
    if (s) s->setSpriteFrame(name);
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFramePtr frame) {
    Sprite* s = create();
    if (s) s->setSpriteFrame(std::move(frame));
    return s;
}

// A content size set earlier is replaced by the frame's original size. A null frame empties the
// size but leaves the image name alone.
void Sprite::setSpriteFrame(SpriteFramePtr frame) {
    frame_ = std::move(frame);
    if (frame_) {
        imageName_ = frame_->name;
        setContentSize(frame_->originalSize);
    } else {
        setContentSize({0, 0});
    }
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFramePtr frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    setSpriteFrame(frame);
    // After the call, which stores the frame's own name; this way the requested name is kept even
    // when the frame is null.
    imageName_ = name;
}

void Sprite::setTexture(const std::string& file) {
    TexturePtr texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        setSpriteFrame(SpriteFramePtr());
    } else {
        auto frame = std::make_shared<SpriteFrame>();
        frame->name = file;
        frame->texture = texture;
        const auto w = static_cast<float>(texture->width);
        const auto h = static_cast<float>(texture->height);
        frame->rect = {0, 0, w, h};
        // The rectangle stays in texels while the size is in design units: 200 texels at texture
        // scale 2 are 100 units.
        frame->originalSize = {w / texture->scale, h / texture->scale};
        setSpriteFrame(SpriteFramePtr(std::move(frame)));
    }
    imageName_ = file;
}

TexturePtr Sprite::getTexture() const {
    return frame_ ? frame_->texture : TexturePtr();
}

bool Sprite::pictureQuad(Vec2 pos[4], Vec2 uv[4]) const {
    if (!frame_ || !frame_->texture) return false;
    const SpriteFrame& f = *frame_;
    const float w = f.rect.size.width, h = f.rect.size.height; // texels
    const float ow = f.originalSize.width, oh = f.originalSize.height;
    // The sizes are divisors below. The negated test on the scale also turns away NaN.
    if (w <= 0 || h <= 0 || ow <= 0 || oh <= 0 || !(f.texture->scale > 0)) return false;
    const float dw = w / f.texture->scale, dh = h / f.texture->scale; // the trimmed size in design units
    const Size& cs = getContentSize();
    // A changed content size stretches the picture: an original width of 100 in a box of 200 gives
    // sx = 2.
    const float sx = cs.width / ow, sy = cs.height / oh;
    // The trimmed rectangle sits inside the source so that its centre is `offset` from the source's.
    const float x0 = ((ow - dw) / 2 + f.offset.x) * sx, y0 = ((oh - dh) / 2 + f.offset.y) * sy;
    // Original width 100, trimmed width 60, offset 10 and sx 1 give x0 = 20 + 10 = 30 and x1 = 90,
    // whose centre 60 is 10 right of the middle.
    const float x1 = x0 + dw * sx, y1 = y0 + dh * sy;
    pos[0] = {x0, y0};
    pos[1] = {x1, y0};
    pos[2] = {x1, y1};
    pos[3] = {x0, y1};
    // Mirrors within the whole content box, so the trimmed margins swap sides: 30 and 90 in a box
    // of 100 become 70 and 10. Corner 0 is then right of corner 1, which users of the quad must
    // allow for.
    if (flippedX_)
        for (int i = 0; i < 4; ++i)
            pos[i].x = cs.width - pos[i].x;
    const float tx = f.rect.origin.x, ty = f.rect.origin.y;
    if (!f.rotated) {
        // Texel rows count down from the top, so the bottom corners take ty + h.
        uv[0] = {tx, ty + h};
        uv[1] = {tx + w, ty + h};
        uv[2] = {tx + w, ty};
        uv[3] = {tx, ty};
    } else {
        // Stored turned 90° clockwise: the picture's bottom-left is the region's top-left, and the
        // region is h texels wide and w tall.
        uv[0] = {tx, ty};
        // The picture's bottom edge runs down the region's left side, so its width w is measured
        // along y.
        uv[1] = {tx, ty + w};
        uv[2] = {tx + h, ty + w};
        uv[3] = {tx + h, ty};
    }
    return true;
}

void Sprite::draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) {
    Vec2 pos[4], uv[4];
    if (!pictureQuad(pos, uv)) return;
    for (Vec2& p : pos)
        p = toWorld.apply(p);
    // pictureQuad returned true, so the frame and its texture are set.
    list.addQuad(frame_->texture, pos, uv, vertexColor(state));
}

void Sprite::dumpFields(nlohmann::json& out) const {
    out["image"] = imageName_;
    out["flipX"] = flippedX_;
}

} // namespace eng

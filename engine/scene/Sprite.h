#pragma once

#include "assets/SpriteFrame.h"
#include "scene/Node.h"

#include <string>

namespace eng {

// A picture: a whole file or an atlas frame. Its content size is the frame's untrimmed size unless
// set, in which case the picture stretches to it. A trimmed frame draws offset inside its source
// size; a rotated frame is turned back upright. A missing picture logs once and leaves the sprite
// empty (0 x 0, draws nothing). Anchor defaults to the centre.
class Sprite : public Node {
public:
    /// An empty sprite.
    static Sprite* create();
    /// A sprite showing the picture file `file` (resolved through the search paths).
    static Sprite* create(const std::string& file);
    static Sprite* createWithSpriteFrameName(const std::string& name);
    static Sprite* createWithSpriteFrame(SpriteFramePtr frame);
    Sprite();

    /// Shows `frame` (nullptr: empty); content size becomes the frame's untrimmed size.
    void setSpriteFrame(SpriteFramePtr frame);
    /// Shows the shared cache's frame `name`.
    void setSpriteFrame(const std::string& name);
    /// Shows the whole picture file `file`.
    void setTexture(const std::string& file);
    SpriteFramePtr getSpriteFrame() const { return frame_; }
    TexturePtr getTexture() const;
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    /// The picture file or frame name as the game named it ("" when never set).
    const std::string& getImageName() const { return imageName_; }

    /// The picture's quad in local units (bl, br, tr, tl) and its texel coordinates; false if empty.
    bool pictureQuad(Vec2 pos[4], Vec2 uv[4]) const;

    void draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) override;
    std::string typeName() const override { return "Sprite"; }
    void dumpFields(nlohmann::json& out) const override;

private:
    SpriteFramePtr frame_;
    std::string imageName_;
    bool flippedX_ = false;
};

} // namespace eng

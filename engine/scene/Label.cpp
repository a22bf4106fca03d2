#include "scene/Label.h"

#include "scene/NodeDump.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace eng {

Label::Label() {
    setAnchorPoint({0.5f, 0.5f});
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment alignment) {
    Label* label = createNode<Label>();
    if (!label) return nullptr;
    label->text_ = text;
    label->style_.fontFile = fontFile;
    label->style_.fontSize = fontSize;
    label->style_.lineWidth = dimensions.width > 0 ? dimensions.width : 0;
    label->style_.alignment = alignment;
    label->relayout();
    return label;
}

void Label::relayout() {
    renderDirty_ = true;
    shown_ = style_;
    Size size = Font::measure(text_, shown_);
    if (fitWidth_ > 0 && size.width > fitWidth_ && style_.fontSize >= 2) {
        // Widths grow about in proportion to the size: start from the proportional guess, then step to the
        // largest whole size that fits (sizes are whole points).
        auto widthAt = [&](float points) {
            TextStyle s = style_;
            s.fontSize = points;
            return Font::measure(text_, s).width;
        };
        const float top = std::round(style_.fontSize) - 1;
        float points = std::clamp(std::floor(style_.fontSize * fitWidth_ / size.width), 1.0f, top);
        while (points > 1 && widthAt(points) > fitWidth_)
            --points;
        while (points + 1 <= top && widthAt(points + 1) <= fitWidth_)
            ++points;
        shown_.fontSize = points;
        size = Font::measure(text_, shown_);
    }
    Node::setContentSize(size);
}

void Label::setFitWidth(float width) {
    const float fit = width > 0 ? width : 0;
    if (fit == fitWidth_) return;
    fitWidth_ = fit;
    relayout();
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    if (color == style_.color) return;
    style_.color = color;
    shown_.color = color;
    renderDirty_ = true;
}

void Label::enableOutline(const Color4B& color, int size) {
    style_.outlineColor = color;
    style_.outlineSize = size < 0 ? 0 : size;
    relayout();
}

void Label::setMaxLineWidth(float width) {
    style_.lineWidth = width > 0 ? width : 0;
    relayout();
}

void Label::setDimensions(float width, float) {
    setMaxLineWidth(width);
}

void Label::setLineBreakWithoutSpace(bool on) {
    style_.breakWithoutSpace = on;
    relayout();
}

void Label::setAlignment(TextHAlignment alignment) {
    style_.alignment = alignment;
    relayout();
}

void Label::setTTFConfig(const std::string& fontFile, float fontSize) {
    style_.fontFile = fontFile;
    style_.fontSize = fontSize;
    relayout();
}

void Label::draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) {
    // Text is rasterised for the canvas's pixels; a canvas of another density (a resized window) sets it
    // again.
    if (renderDirty_ || rendered_.pixelScale != Font::pixelScale()) {
        rendered_ = Font::render(text_, shown_);
        renderDirty_ = false;
    }
    if (!rendered_.texture) return;
    const Size& cs = getContentSize();
    const auto tw = static_cast<float>(rendered_.texture->width);
    const auto th = static_cast<float>(rendered_.texture->height);
    // The glyphs keep their own shape at every density: a block rasterised at another scale comes out a
    // little narrower or wider than the box measured at the design size (hinting rounds advances to whole
    // pixels at each size), so it is drawn at its own size with its anchor point where the box's is: a
    // left-anchored count still starts at its place, a centred title stays centred. At scale 1 it is
    // exactly the box.
    const float k = rendered_.texture->scale > 0 ? rendered_.texture->scale : 1;
    float x0 = 0, y0 = 0, x1 = cs.width, y1 = cs.height;
    if (k != 1) {
        const float w = tw / k, h = th / k;
        const Vec2 a = getAnchorPoint();
        x0 = (cs.width - w) * a.x;
        y0 = (cs.height - h) * a.y;
        x1 = x0 + w;
        y1 = y0 + h;
    }
    const Vec2 pos[4] = {toWorld.apply({x0, y0}), toWorld.apply({x1, y0}), toWorld.apply({x1, y1}),
                         toWorld.apply({x0, y1})};
    const Vec2 uv[4] = {{0, th}, {tw, th}, {tw, 0}, {0, 0}};
    list.addQuad(rendered_.texture, pos, uv, vertexColor(state));
}

void Label::dumpFields(nlohmann::json& out) const {
    out["text"] = text_;
    out["font"] = style_.fontFile;
    out["fontSize"] = style_.fontSize;
    if (fitWidth_ > 0) {
        out["fitWidth"] = dumpNumber(fitWidth_);
        out["shownFontSize"] = shown_.fontSize;
    }
    out["color"] = {style_.color.r, style_.color.g, style_.color.b};
}

} // namespace eng

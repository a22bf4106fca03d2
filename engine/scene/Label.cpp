#include "scene/Label.h"

#include <nlohmann/json.hpp>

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
    Node::setContentSize(Font::measure(text_, style_));
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    if (color == style_.color) return;
    style_.color = color;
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
    if (renderDirty_) {
        rendered_ = Font::render(text_, style_);
        renderDirty_ = false;
    }
    if (!rendered_.texture) return;
    const Size& cs = getContentSize();
    const auto tw = static_cast<float>(rendered_.texture->width);
    const auto th = static_cast<float>(rendered_.texture->height);
    const Vec2 pos[4] = {toWorld.apply({0, 0}), toWorld.apply({cs.width, 0}),
                         toWorld.apply({cs.width, cs.height}), toWorld.apply({0, cs.height})};
    const Vec2 uv[4] = {{0, th}, {tw, th}, {tw, 0}, {0, 0}};
    list.addQuad(rendered_.texture, pos, uv, vertexColor(state));
}

void Label::dumpFields(nlohmann::json& out) const {
    out["text"] = text_;
    out["font"] = style_.fontFile;
    out["fontSize"] = style_.fontSize;
    out["color"] = {style_.color.r, style_.color.g, style_.color.b};
}

} // namespace eng

#pragma once

#include "assets/Font.h"
#include "scene/Node.h"

#include <string>

namespace eng {

// TrueType text. Content size is the rendered text block; anchor defaults to the centre. The
// picture is rasterised lazily (and cached by the font floor), so setters cost no rendering.
class Label : public Node {
public:
    /// `dimensions.width` > 0 sets the line width (word wrap); the height is not used.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = {}, TextHAlignment alignment = TextHAlignment::LEFT);
    Label();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return style_.color; }
    /// An outline `size` pixels wide; alpha 0 is invisible but still widens the glyphs.
    void enableOutline(const Color4B& color, int size = 1);
    /// 0: no limit.
    void setMaxLineWidth(float width);
    void setDimensions(float width, float height);
    /// true: lines break between any two characters instead of at spaces.
    void setLineBreakWithoutSpace(bool on);
    void setAlignment(TextHAlignment alignment);
    void setTTFConfig(const std::string& fontFile, float fontSize);
    const std::string& getFontFile() const { return style_.fontFile; }
    float getFontSize() const { return style_.fontSize; }
    const TextStyle& getStyle() const { return style_; }
    /// The widest the text may be (0: no limit). A text wider than that at the font size is set at the
    /// largest smaller whole size that fits (down to 1), so a long count keeps its place and shows whole.
    void setFitWidth(float width);
    float getFitWidth() const { return fitWidth_; }
    /// The size the text is set at: the font size, or the smaller one the fit width asks for.
    float getShownFontSize() const { return shown_.fontSize; }

    void draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state) override;
    std::string typeName() const override { return "Label"; }
    void dumpFields(nlohmann::json& out) const override;

private:
    void relayout();

    std::string text_;
    TextStyle style_;
    TextStyle shown_; // style_ at the size the text is set at
    float fitWidth_ = 0;
    RenderedText rendered_;
    bool renderDirty_ = true;
};

} // namespace eng

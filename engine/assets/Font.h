#pragma once

#include "base/Color.h"
#include "base/Geometry.h"
#include "platform/Texture.h"

#include <string>
#include <vector>

namespace eng {

enum class TextHAlignment { LEFT, CENTER, RIGHT };

// How a block of text is set. Equal styles with equal text render to one cached picture.
struct TextStyle {
    std::string fontFile; // resolved through FileUtils; "" means the default "font/font.ttf"
    float fontSize = 12;  // pixels (rounded to whole points)
    Color4B color;
    int outlineSize = 0;              // pixels around every glyph; widens the text even when invisible
    Color4B outlineColor{0, 0, 0, 0}; // alpha 0: no visible outline
    float lineWidth = 0;              // 0: no limit
    bool breakWithoutSpace = false;   // wrap between any two characters, not only at spaces
    TextHAlignment alignment = TextHAlignment::LEFT; // of each line within the block
};

// A rasterised text block: straight RGBA, rows top to bottom. `texture` is null for an empty block.
// `size` is in design units; the texture holds about size × pixelScale texels.
struct RenderedText {
    TexturePtr texture;
    Size size;
    float pixelScale = 1;
};

// TrueType text: line breaking, measuring and rasterising. Missing fonts give a 0 x 0 block (logged once).
class Font {
public:
    /// Rasterises `text` at the current pixel scale; an unchanged (text, style, scale) returns the cached
    /// picture without rasterising. Lines break and the size is measured at the style's own size, so the
    /// block's size in design units is the same at every scale; only its texels are finer.
    static RenderedText render(const std::string& text, const TextStyle& style);
    /// Device pixels per design unit that text is rasterised for (1 until set; the Director sets the
    /// canvas's).
    static void setPixelScale(float scale);
    static float pixelScale();
    /// The size render would give, without rasterising.
    static Size measure(const std::string& text, const TextStyle& style);
    /// The lines `text` breaks into: explicit "\n", then wrapping within style.lineWidth.
    static std::vector<std::string> breakLines(const std::string& text, const TextStyle& style);
    /// Forgets cached pictures and closes open fonts (tests).
    static void clearCache();
    /// How many times a block was rasterised since start (tests watch the cache with it).
    static unsigned rasterCount();
};

} // namespace eng

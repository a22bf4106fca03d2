/*
 * Turns UTF-8 text into RGBA pictures with SDL_ttf and keeps the recent ones. Drawing, measuring
 * and line breaking each turn a style into open fonts, split the text into lines and, where sizes
 * are needed, measure them; drawing then blends each line into one pixel buffer. Open fonts,
 * cached blocks, the pixel scale and the raster counter sit in one process-wide state object that
 * has no lock, so calls must not overlap. SDL_ttf is started by the first request that needs a
 * font. Lines break at the style's own size, and a pixel scale other than 1 only re-measures those
 * same lines in a larger or smaller face.
 */
#include "assets/Font.h"

#include "assets/FileUtils.h"
#include "base/DescriptorShortage.h"
#include "base/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace eng {
namespace {

// Rendered blocks kept; a score label that changes every frame cycles through the oldest entries.
constexpr size_t kMaxCachedBlocks = 256;

// The pointers are borrowed from FontState::fonts, so a pair must not outlive a clearCache call.
struct FontPair {
    TTF_Font* plain = nullptr;
    TTF_Font* outlined = nullptr; // == plain when there is no outline
    int outline = 0;
    // Widths come from the outlined face, so wrapping and alignment already count the outline.
    TTF_Font* measuring() const { return outlined; }
};

// `blocks` indexes `lru` by iterator. List iterators survive splices and insertions elsewhere, but
// an entry must leave both containers together or the index is left dangling.
struct FontState {
    bool initialised = false;
    bool initFailed = false;
    // (path, points, outline) -> open font
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts;
    std::list<std::pair<std::string, RenderedText>> lru; // most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, RenderedText>>::iterator> blocks;
    unsigned rasterised = 0;
    float pixelScale = 1;

    ~FontState() {
        // Fonts are closed while TTF is still up; the process keeps none past this point.
        for (auto& [key, font] : fonts)
            if (font) TTF_CloseFont(font);
        fonts.clear();
        if (initialised) TTF_Quit();
    }
};

// Built on first use and destroyed at process exit, which is when the destructor above closes the
// fonts.
FontState& state() {
    static FontState s;
    return s;
}

// The outline is set on the font handle itself, so each outline width needs its own handle; that
// is why it is part of the key along with path and size.
TTF_Font* openFont(const std::string& path, int points, int outline) {
    auto& s = state();
    auto key = std::make_tuple(path, points, outline);
    if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), points);
    if (font && outline > 0) TTF_SetFontOutline(font, outline);
    if (!font) {
        logOnce("Font: cannot open \"" + path + "\": " + TTF_GetError());
        noteWhyUnopenable(path);
    }
    // A remembered nullptr is returned by the look-up above, so a bad file is not opened again
    // until clearCache empties the map.
    s.fonts.emplace(key, font); // a failure is remembered as nullptr
    return font;
}

// Both faces of a style at `scale` times its size (and outline), or nullopt (logged once) when the font
// cannot be used.
std::optional<FontPair> fontsFor(const TextStyle& style, float scale = 1) {
    auto& s = state();
    // TTF_Init is tried once. After a failure `initFailed` stays set, even through clearCache, and
    // every later request gets nullopt.
    if (!s.initialised && !s.initFailed) {
        if (TTF_Init() == 0)
            s.initialised = true;
        else {
            s.initFailed = true;
            logOnce(std::string("Font: TTF_Init failed: ") + TTF_GetError());
        }
    }
    if (!s.initialised) return std::nullopt;
    const std::string file = style.fontFile.empty() ? "font/font.ttf" : style.fontFile;
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        logOnce("Font: missing font \"" + file + "\"");
        return std::nullopt;
    }
    // The finite test comes first because NaN would pass both comparisons. The lower bound of 0.5
    // still rounds to 1 point, so no zero size reaches SDL_ttf.
    if (!std::isfinite(style.fontSize) || style.fontSize < 0.5f || style.fontSize > 1000) {
        logOnce("Font: unusable size " + std::to_string(style.fontSize) + " for \"" + file + "\"");
        return std::nullopt;
    }
    int points = static_cast<int>(std::lround(style.fontSize));
    int outline = std::clamp(style.outlineSize, 0, 100);
    // Scales the unrounded size: 12.4 at scale 2 gives 25 points, not 24. The outline is scaled
    // after clamping and never shrinks away: 1 at scale 0.3 rounds to 0 and is raised to 1.
    if (scale != 1) {
        points = std::max(1, static_cast<int>(std::lround(style.fontSize * scale)));
        if (outline > 0)
            outline = std::max(1, static_cast<int>(std::lround(static_cast<float>(outline) * scale)));
    }
    FontPair pair;
    pair.plain = openFont(path, points, 0);
    if (!pair.plain) return std::nullopt;
    pair.outline = outline;
    pair.outlined = outline > 0 ? openFont(path, points, outline) : pair.plain;
    if (!pair.outlined) return std::nullopt;
    return pair;
}

int textWidth(TTF_Font* font, const std::string& text) {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Length of the UTF-8 sequence starting at s[i]; a malformed byte counts as one character.
size_t charLength(const std::string& s, size_t i) {
    // Unsigned, so the shifts see the raw byte: 0xE4 >> 4 is 0xE, a three-byte lead. A sequence
    // cut off by the end of the string, or with a wrong continuation byte, falls back to 1, so
    // callers always advance.
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

void rtrimSpaces(std::string& s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

// Adds words greedily, measuring the whole candidate line each time. With room for "aa bb", the
// text "aa bb cc" gives "aa bb" and "cc"; the spaces at the break are dropped. An empty or
// all-space paragraph still yields one empty line.
void wrapAtSpaces(const std::string& para, float limit, TTF_Font* font, std::vector<std::string>& out) {
    std::string line;
    bool first = true; // the paragraph's first line keeps its leading spaces
    size_t i = 0;
    while (i < para.size()) {
        size_t spaceEnd = para.find_first_not_of(' ', i);
        if (spaceEnd == std::string::npos) break; // trailing spaces are dropped
        size_t wordEnd = para.find(' ', spaceEnd);
        if (wordEnd == std::string::npos) wordEnd = para.size();
        std::string spaces = para.substr(i, spaceEnd - i);
        std::string word = para.substr(spaceEnd, wordEnd - spaceEnd);
        std::string candidate = line.empty() ? (first ? spaces + word : word) : line + spaces + word;
        // A word wider than the limit on its own stays whole on its own line.
        if (line.empty() || static_cast<float>(textWidth(font, candidate)) <= limit) {
            line = std::move(candidate);
        } else {
            out.push_back(std::move(line));
            line = word;
        }
        first = false;
        i = wordEnd;
    }
    out.push_back(std::move(line));
}

// Grows the line by one UTF-8 character at a time. With room for three equal-width characters, "ab
// cd" gives "ab" and "cd": "ab c" overflows, the trailing space is trimmed and "c" opens the next
// line.
void wrapAnywhere(const std::string& para, float limit, TTF_Font* font, std::vector<std::string>& out) {
    std::string line;
    bool wrapped = false;
    for (size_t i = 0; i < para.size();) {
        size_t n = charLength(para, i);
        std::string ch = para.substr(i, n);
        i += n;
        if (line.empty() && wrapped && ch == " ") continue; // no space opens a wrapped line
        std::string candidate = line + ch;
        // An empty line accepts its character whatever the width, so a limit narrower than one
        // glyph still makes progress.
        if (!line.empty() && static_cast<float>(textWidth(font, candidate)) > limit) {
            rtrimSpaces(line);
            out.push_back(std::move(line));
            wrapped = true;
            line = ch == " " ? "" : ch;
        } else {
            line = std::move(candidate);
        }
    }
    out.push_back(std::move(line));
}

// Splits at newlines first, then wraps each paragraph on its own. The result has at least one
// line: "a\n" gives "a" and "", and blank lines keep their height in the block.
std::vector<std::string> layoutLines(const std::string& text, const TextStyle& style, TTF_Font* font) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (style.lineWidth <= 0)
            lines.push_back(std::move(para));
        else if (style.breakWithoutSpace)
            wrapAnywhere(para, style.lineWidth, font, lines);
        else
            wrapAtSpaces(para, style.lineWidth, font, lines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

struct Layout {
    std::vector<std::string> lines;
    std::vector<int> widths;
    int lineHeight = 0;
    int lineSkip = 0;
    int width = 0;
    int height = 0;
};

// Measures lines already broken.
Layout measureLines(std::vector<std::string> lines, const FontPair& fonts) {
    Layout l;
    TTF_Font* font = fonts.measuring();
    l.lines = std::move(lines);
    // An outlined face grows by the outline on every side.
    l.lineHeight = TTF_FontHeight(fonts.plain) + 2 * fonts.outline;
    // The skip is never less than the line height, so the boxes of neighbouring lines cannot
    // overlap.
    l.lineSkip = std::max(TTF_FontLineSkip(fonts.plain) + 2 * fonts.outline, l.lineHeight);
    for (const auto& line : l.lines) {
        int w = textWidth(font, line);
        l.widths.push_back(w);
        l.width = std::max(l.width, w);
    }
    int n = static_cast<int>(l.lines.size());
    // The last line adds its height, not a full skip: three lines of height 18 and skip 20 make
    // 58.
    l.height = (n - 1) * l.lineSkip + l.lineHeight;
    return l;
}

Layout layout(const std::string& text, const TextStyle& style, const FontPair& fonts) {
    // layoutLines would give one empty line here, with a height; returning early makes empty text
    // a 0 x 0 block.
    if (text.empty()) return {};
    return measureLines(layoutLines(text, style, fonts.measuring()), fonts);
}

// Blends a white glyph surface (alpha = coverage) tinted `color` over `dst` at (x, y).
void blendSurface(SDL_Surface* src, Color4B color, std::vector<uint8_t>& dst, int dw, int dh, int x, int y) {
    // RGBA32 fixes the byte order as R, G, B, A on any platform, so coverage is at offset 3 below.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!conv) return;
    if (SDL_MUSTLOCK(conv)) SDL_LockSurface(conv);
    const auto* base = static_cast<const uint8_t*>(conv->pixels);
    for (int row = 0; row < conv->h; ++row) {
        int ty = y + row;
        // Pixels outside the destination are skipped, so a glyph surface larger than the measured
        // box is clipped instead of writing past the buffer.
        if (ty < 0 || ty >= dh) continue;
        const uint8_t* sp = base + static_cast<size_t>(row) * static_cast<size_t>(conv->pitch);
        for (int col = 0; col < conv->w; ++col) {
            int tx = x + col;
            if (tx < 0 || tx >= dw) continue;
            unsigned coverage = sp[col * 4 + 3];
            if (coverage == 0) continue;
            float sa = static_cast<float>(coverage * color.a) / (255.0f * 255.0f);
            uint8_t* d =
                &dst[(static_cast<size_t>(ty) * static_cast<size_t>(dw) + static_cast<size_t>(tx)) * 4];
            float da = static_cast<float>(d[3]) / 255.0f;
            // Source-over with straight alpha, hence the division by `oa`. On an empty pixel the
            // colour passes through unchanged; white at half alpha over opaque black gives 127.5,
            // stored as 128.
            float oa = sa + da * (1 - sa);
            if (oa <= 0) continue;
            const uint8_t sc[3] = {color.r, color.g, color.b};
            for (int k = 0; k < 3; ++k) {
                float c = (static_cast<float>(sc[k]) * sa + static_cast<float>(d[k]) * da * (1 - sa)) / oa;
                d[k] = static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 255.0f)));
            }
            d[3] = static_cast<uint8_t>(std::lround(std::clamp(oa * 255.0f, 0.0f, 255.0f)));
        }
    }
    if (SDL_MUSTLOCK(conv)) SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
}

void drawLine(TTF_Font* font, const std::string& line, Color4B color, std::vector<uint8_t>& pixels, int w,
              int h, int x, int y) {
    if (line.empty() || color.a == 0) return;
    // Rendered in white because only the coverage is used; blendSurface supplies the colour and
    // its alpha.
    SDL_Surface* surf = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surf) return;
    blendSurface(surf, color, pixels, w, h, x, y);
    SDL_FreeSurface(surf);
}

// Zero bytes or a letter end the variable-length parts, and colours are always four bytes, so
// neighbouring fields cannot run together. The text goes last and needs no terminator. With the
// pixel scale included, blocks made at another scale are not matched.
std::string cacheKey(const std::string& text, const TextStyle& s) {
    std::string key = s.fontFile;
    key += '\0';
    key += std::to_string(std::lround(s.fontSize));
    auto addColor = [&](Color4B c) {
        key += static_cast<char>(c.r);
        key += static_cast<char>(c.g);
        key += static_cast<char>(c.b);
        key += static_cast<char>(c.a);
    };
    key += '\0';
    addColor(s.color);
    key += std::to_string(s.outlineSize);
    key += '\0';
    addColor(s.outlineColor);
    key += std::to_string(s.lineWidth);
    key += s.breakWithoutSpace ? 'b' : 'w';
    key += static_cast<char>('0' + static_cast<int>(s.alignment));
    key += '\0';
    key += std::to_string(state().pixelScale);
    key += '\0';
    key += text;
    return key;
}

// In a block 100 wide, a line of 40 starts at 30 when centred and at 60 when right-aligned.
int alignedX(const Layout& l, size_t i, TextHAlignment alignment) {
    switch (alignment) {
    case TextHAlignment::CENTER:
        return (l.width - l.widths[i]) / 2;
    case TextHAlignment::RIGHT:
        return l.width - l.widths[i];
    case TextHAlignment::LEFT:
        break;
    }
    return 0;
}

} // namespace

std::vector<std::string> Font::breakLines(const std::string& text, const TextStyle& style) {
    auto fonts = fontsFor(style);
    if (!fonts) return {};
    return layoutLines(text, style, fonts->measuring());
}

Size Font::measure(const std::string& text, const TextStyle& style) {
    auto& s = state();
    // A cached size is in design units at any pixel scale, so it equals what the layout below
    // would give. This look-up does not move the entry forward in `lru`.
    if (auto it = s.blocks.find(cacheKey(text, style)); it != s.blocks.end()) return it->second->second.size;
    auto fonts = fontsFor(style);
    if (!fonts) return {};
    Layout l = layout(text, style, *fonts);
    return Size(static_cast<float>(l.width), static_cast<float>(l.height));
}

RenderedText Font::render(const std::string& text, const TextStyle& style) {
    auto& s = state();
    std::string key = cacheKey(text, style);
    if (auto it = s.blocks.find(key); it != s.blocks.end()) {
        // Splicing relinks the node without copying it, so the iterator held in `blocks` stays
        // valid.
        s.lru.splice(s.lru.begin(), s.lru, it->second);
        return it->second->second;
    }
    auto fonts = fontsFor(style);
    if (!fonts) return {};
    Layout l = layout(text, style, *fonts);
    RenderedText result;
    // Taken before the scaled layout replaces `l`, whose width and height then count texels.
    result.size = Size(static_cast<float>(l.width), static_cast<float>(l.height));
    result.pixelScale = s.pixelScale;
    if (s.pixelScale != 1 && l.width > 0 && l.height > 0) {
        // The same lines set in the face enlarged to the device's pixels.
        auto dense = fontsFor(style, s.pixelScale);
        if (!dense) return {};
        fonts = dense;
        // Lines are measured again, not wrapped again; rounding in the other face could otherwise
        // move a break.
        l = measureLines(std::move(l.lines), *fonts);
    }
    if (l.width > 0 && l.height > 0) {
        ++s.rasterised;
        // Starts fully transparent, which the blending relies on for the first glyphs drawn.
        std::vector<uint8_t> pixels(static_cast<size_t>(l.width) * static_cast<size_t>(l.height) * 4, 0);
        bool visibleOutline = fonts->outline > 0 && style.outlineColor.a > 0;
        for (size_t i = 0; i < l.lines.size(); ++i) {
            int x = alignedX(l, i, style.alignment);
            int y = static_cast<int>(i) * l.lineSkip;
            if (visibleOutline)
                drawLine(fonts->outlined, l.lines[i], style.outlineColor, pixels, l.width, l.height, x, y);
            // The plain glyphs sit inside their outline.
            drawLine(fonts->plain, l.lines[i], style.color, pixels, l.width, l.height, x + fonts->outline,
                     y + fonts->outline);
        }
        auto texture = Texture::make("text:" + text, l.width, l.height, std::move(pixels));
        texture->scale = s.pixelScale;
        result.texture = std::move(texture);
    }
    // Blocks without a texture are cached too, while the early returns for an unusable font store
    // nothing.
    s.lru.emplace_front(key, result);
    s.blocks[key] = s.lru.begin();
    if (s.lru.size() > kMaxCachedBlocks) {
        // The index entry goes first, since its key is read from the list node that pop_back
        // destroys.
        s.blocks.erase(s.lru.back().first);
        s.lru.pop_back();
    }
    return result;
}

// Also forgets failed opens, so those files are tried again. SDL_ttf stays up, and the pixel scale
// and raster count are kept.
void Font::clearCache() {
    auto& s = state();
    s.lru.clear();
    s.blocks.clear();
    for (auto& [key, font] : s.fonts)
        if (font) TTF_CloseFont(font);
    s.fonts.clear();
}

// Zero, negative, infinite or NaN scales become 1. Cached blocks of the previous scale stay until
// newer ones push them out, and match again if that scale returns.
void Font::setPixelScale(float scale) {
    state().pixelScale = std::isfinite(scale) && scale > 0 ? scale : 1;
}

float Font::pixelScale() {
    return state().pixelScale;
}

unsigned Font::rasterCount() {
    return state().rasterised;
}

} // namespace eng

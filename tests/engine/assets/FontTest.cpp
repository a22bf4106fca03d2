/*
 * Checks how text is split into lines, measured and drawn, against the real metrics of one
 * installed bold font. Limits and expected widths come from Font::measure itself, so no glyph
 * width is written down here. breakLines is tested first, then measure, then render, whose pixels
 * are scanned for alpha to find where ink landed. Font's calls are static and share a raster
 * counter across tests, so the caching test compares with a count taken moments before, not with
 * an absolute number.
 */
#include "assets/Font.h"
#include "assets/FileUtils.h"
#include "base/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

// An absolute path, so these tests need the font installed at exactly this place. A font that
// cannot be opened measures as an empty size, which would fail the width checks below.
const std::string kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A line width of 0 means no wrapping: only newlines in the text then start a new line.
TextStyle style(float lineWidth = 0, bool anywhere = false) {
    TextStyle s;
    s.fontFile = kBold;
    s.fontSize = 20;
    s.lineWidth = lineWidth;
    s.breakWithoutSpace = anywhere;
    return s;
}

// Measured without wrapping, so a test can set a line width at the exact edge of a chosen piece of
// text.
float width(const std::string& text) {
    return Font::measure(text, style()).width;
}

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the sequence length: 0xC3 >> 5 is 0x6, so 2 bytes;
        // 0xE6 >> 4 is 0xE, so 3. A continuation byte such as 0x97 matches no pattern and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Rejecting a sequence cut off by the end of the string here keeps the loop below within
        // bounds.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Columns of the rendered block that hold any visible pixel in rows [y0, y1).
std::pair<int, int> inkColumns(const Texture& t, int y0, int y1) {
    // With no visible pixel in the rows the result stays {width, -1}, so a first value above the
    // second means no ink.
    int lo = t.width, hi = -1;
    // Pixels are four bytes each, row after row, alpha last: in a texture 10 wide, pixel (2, 1)
    // has its alpha at (1 * 10 + 2) * 4 + 3 = 51.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < t.width; ++x)
            if (t.pixels[(static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) *
                             4 +
                         3] > 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

} // namespace

TEST(FontTest, LineBreaking) {
    struct Case {
        std::string text;
        float lineWidth;
        bool anywhere;
        std::vector<std::string> lines;
    };
    // The exact width of two words tests the boundary: a line that just fits stays whole, and one
    // pixel less puts each word on its own line.
    const float twoWords = width("alpha beta");
    const float fourChars = width("abcd");
    // Blank lines are kept, so "one\n\ntwo\n" gives four entries, the last one from the trailing
    // newline. The space at which a line is broken belongs to neither side.
    const Case cases[] = {
        {"alpha beta gamma", 0, false, {"alpha beta gamma"}},
        {"alpha beta gamma", twoWords, false, {"alpha beta", "gamma"}},
        {"alpha beta gamma", twoWords - 1, false, {"alpha", "beta", "gamma"}},
        // A word wider than the line stays whole when breaks are only at spaces...
        {"abcdefgh ij", fourChars, false, {"abcdefgh", "ij"}},
        // ...and is cut between characters when breaks may fall anywhere; no line starts with a space.
        {"abcdefgh", fourChars, true, {"abcd", "efgh"}},
        {"abcd efgh", fourChars, true, {"abcd", "efgh"}},
        {"one\ntwo", 0, false, {"one", "two"}},
        {"one\n\ntwo\n", 0, false, {"one", "", "two", ""}},
        {"alpha beta\ngamma", twoWords - 1, false, {"alpha", "beta", "gamma"}},
        {"", 0, false, {""}},
    };
    for (const Case& c : cases) {
        TextStyle s = style(c.lineWidth, c.anywhere);
        EXPECT_EQ(Font::breakLines(c.text, s), c.lines) << c.text << " within " << c.lineWidth;
    }
}

TEST(FontTest, BreakingAnywhereKeepsCharactersWhole) {
    // The Latin letters take two bytes each and the Japanese characters three, so a cut at an
    // arbitrary byte would leave a line that validUtf8 rejects.
    const std::string text = "ÄÖÜäöüßéèêë日本語テキスト";
    TextStyle s = style(width("ÄÖÜ"), true);
    std::vector<std::string> lines = Font::breakLines(text, s);
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_TRUE(validUtf8(l)) << l;
        // Measured with no line width: with s the text could be wrapped again and hide a line that
        // is too wide.
        EXPECT_LE(Font::measure(l, style()).width, s.lineWidth) << l;
        joined += l;
    }
    // The text has no spaces to drop at a break, so the joined lines must give it back byte for
    // byte.
    EXPECT_EQ(joined, text);

    // Malformed bytes are kept one by one rather than swallowing the characters after them.
    const std::string broken = "ab\xff\xc3(cd\xe6\x97";
    // 0xFF starts no character, 0xC3 is a two-byte lead followed by "(", and 0xE6 0x97 is a
    // three-byte character missing its end.
    joined.clear();
    for (const auto& l : Font::breakLines(broken, style(width("ab"), true)))
        joined += l;
    EXPECT_EQ(joined, broken);
    EXPECT_GT(Font::measure(broken, style()).width, 0);
}

TEST(FontTest, MeasuredBlock) {
    Size one = Font::measure("Hello", style());
    Size two = Font::measure("Hello\nHello", style());
    EXPECT_GT(one.width, 0);
    EXPECT_GT(one.height, 0);
    EXPECT_EQ(two.width, one.width);
    // A factor of 1.5 rather than 2 leaves room for line spacing that differs from the height of a
    // single line.
    EXPECT_GT(two.height, 1.5f * one.height);
    // The block is as wide as its widest line.
    EXPECT_EQ(Font::measure("Hi\nHello", style()).width, one.width);
    // Wrapped text fits its line width.
    TextStyle wrapped = style(120);
    Size w = Font::measure("the quick brown fox jumps over the lazy dog", wrapped);
    EXPECT_LE(w.width, 120);
    EXPECT_GT(w.height, 2 * one.height);
    // Empty text has neither size nor picture, even though breakLines returns one empty line for
    // it.
    EXPECT_EQ(Font::measure("", style()), Size());
    EXPECT_FALSE(Font::render("", style()).texture);
    // Render and measure agree.
    RenderedText r = Font::render("Hello\nHello", style());
    ASSERT_TRUE(r.texture);
    EXPECT_EQ(r.size, two);
    EXPECT_EQ(static_cast<float>(r.texture->width), two.width);
    EXPECT_EQ(static_cast<float>(r.texture->height), two.height);
}

TEST(FontTest, InvisibleOutlineStillWidens) {
    TextStyle plain = style();
    plain.color = Color4B{255, 0, 0, 255};
    TextStyle outlined = plain;
    outlined.outlineSize = 3;
    outlined.outlineColor = Color4B{0, 0, 0, 0};
    Size a = Font::measure("Wide", plain);
    Size b = Font::measure("Wide", outlined);
    // An outline of 3 adds 3 pixels on both sides, 6 in total, although its alpha is 0. Layout
    // therefore does not shift when only the outline's opacity changes.
    EXPECT_GE(b.width, a.width + 6);
    EXPECT_EQ(b.height, a.height + 6);

    RenderedText r = Font::render("Wide", outlined);
    ASSERT_TRUE(r.texture);
    const Texture& t = *r.texture;
    // Nothing is drawn in the outline's margin, and every visible pixel is the text's own red.
    auto [lo, hi] = inkColumns(t, 0, t.height);
    // In a texture 50 wide, ink may cover columns 3 to 46.
    EXPECT_GE(lo, 3);
    EXPECT_LE(hi, t.width - 1 - 3);
    // Partly covered edge pixels must hold full red too: coverage goes into alpha alone and the
    // colour is not scaled by it.
    for (size_t i = 0; i < t.pixels.size(); i += 4)
        if (t.pixels[i + 3] > 0) {
            ASSERT_EQ(t.pixels[i], 255);
            ASSERT_EQ(t.pixels[i + 1], 0);
        }

    // A visible outline draws black ink in that margin.
    outlined.outlineColor = Color4B{0, 0, 0, 255};
    RenderedText v = Font::render("Wide", outlined);
    ASSERT_TRUE(v.texture);
    EXPECT_LT(inkColumns(*v.texture, 0, v.texture->height).first, 3);
}

TEST(FontTest, AlignmentPlacesEachLine) {
    // The narrow first line sits in a block as wide as the second, which leaves room for the
    // alignment to move it.
    const std::string text = "i\nwide line";
    auto firstLineInk = [&](TextHAlignment alignment) {
        TextStyle s = style();
        s.alignment = alignment;
        RenderedText r = Font::render(text, s);
        // The top third of a two-line block holds ink of the first line without reaching the
        // second.
        return inkColumns(*r.texture, 0, r.texture->height / 3);
    };
    int blockWidth = static_cast<int>(Font::measure(text, style()).width);
    auto left = firstLineInk(TextHAlignment::LEFT);
    auto centre = firstLineInk(TextHAlignment::CENTER);
    auto right = firstLineInk(TextHAlignment::RIGHT);
    // For a block 90 wide, the "i" must end before column 22 when left, lie between 30 and 60 when
    // centred, and start after 67 when right.
    EXPECT_LT(left.second, blockWidth / 4);
    EXPECT_GT(centre.first, blockWidth / 3);
    EXPECT_LT(centre.second, 2 * blockWidth / 3);
    EXPECT_GT(right.first, 3 * blockWidth / 4);
}

TEST(FontTest, UnchangedTextIsNotRasterisedAgain) {
    TextStyle s = style();
    RenderedText first = Font::render("Score 10", s);
    // Taken after the first render, so that the rasterising it may have needed is not counted.
    unsigned count = Font::rasterCount();
    EXPECT_EQ(Font::render("Score 10", s).texture, first.texture);
    EXPECT_EQ(Font::rasterCount(), count);
    // Any change of text or style is a new picture.
    s.color = Color4B{1, 2, 3, 255};
    EXPECT_NE(Font::render("Score 10", s).texture, first.texture);
    s.alignment = TextHAlignment::RIGHT;
    Font::render("Score 10", s);
    Font::render("Score 11", s);
    // One picture each for the new colour, alignment and text; the render inside the check above
    // is the first. Alignment counts even for a single line.
    EXPECT_EQ(Font::rasterCount(), count + 3);
}

TEST(FontTest, MissingFontGivesAnEmptyBlock) {
    support::LogCapture log;
    auto& logs = log.lines;
    FileUtils::getInstance()->reset();
    TextStyle s = style();
    s.fontFile = "font/no_such_font.ttf";
    RenderedText r = Font::render("text", s);
    // Capture ends here, so the one expected line comes from the render and not from the measure
    // below.
    log.stop();
    EXPECT_FALSE(r.texture);
    EXPECT_EQ(r.size, Size());
    EXPECT_EQ(Font::measure("text", s), Size());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("font/no_such_font.ttf"), std::string::npos);

    // A size of 0 gives an empty block as well, even with a font that exists.
    s.fontFile = kBold;
    s.fontSize = 0;
    EXPECT_EQ(Font::render("text", s).size, Size());
}

/*
 * Feeds property lists built as strings to the parser and checks the values or the error text that
 * come back. The tests climb through its layers: parsePlist for nested values, the geometry
 * functions for strings such as "{1,2}", and parseAtlasPlist for whole sprite sheets in formats 0
 * to 3. Small helpers supply the XML around a body or a frame, so a case spells out just the part
 * it is about. No files or shared state are involved, so the tests can run in any order.
 */
#include "assets/Plist.h"

#include <gtest/gtest.h>

#include <string>

using namespace eng;

namespace {

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>";
}

// Builds a sheet with one frame, "f.png", from the given keys, and metadata naming the format. The
// frame's keys are not adapted to the format, which lets tests pair keys with the wrong one.
std::string sheet(const std::string& frame, int format = 2) {
    return wrap("<dict><key>frames</key><dict><key>f.png</key><dict>" + frame +
                "</dict></dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
                "</integer></dict></dict>");
}

// Has the frame keys that format 2 reads, with different numbers throughout so that swapped fields
// would show.
const std::string goodFrame = "<key>frame</key><string>{{1,2},{3,4}}</string>"
                              "<key>offset</key><string>{0.5,-1}</string>"
                              "<key>rotated</key><true/>"
                              "<key>sourceSize</key><string>{5,6}</string>";

} // namespace

TEST(PlistTest, ReadsNestedValues) {
    auto v = parsePlist(wrap("<dict><key>a</key><array><integer>7</integer><real>-2.5</real><true/>"
                             "<string>s&amp;t</string></array><key>b</key><dict/></dict>"));
    ASSERT_TRUE(v);
    const auto* a = v->dict()->at("a").array();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 4u);
    // Numbers come back through one accessor, whether written as integer or real.
    EXPECT_EQ(*(*a)[0].number(), 7);
    EXPECT_EQ(*(*a)[1].number(), -2.5);
    EXPECT_EQ(*(*a)[2].boolean(), true);
    // The predefined XML entity is decoded, unlike the declared ones in the hostile input test.
    EXPECT_EQ(*(*a)[3].string(), "s&t");
    EXPECT_TRUE(v->dict()->at("b").dict());
}

TEST(PlistTest, GeometryStrings) {
    EXPECT_EQ(parsePlistRect("{{1,2},{3,4}}"), Rect(1, 2, 3, 4));
    // Spaces are accepted around braces, commas and numbers.
    EXPECT_EQ(parsePlistRect(" { { 1.5 , 2 } , { 3 , 4 } } "), Rect(1.5f, 2, 3, 4));
    EXPECT_EQ(parsePlistPoint("{-3,+2}"), Vec2(-3, 2));
    // Covers too few and too many numbers, unbalanced braces, a missing comma between pairs,
    // letters, and values that are not finite as a float: 1e40 is beyond its range of about
    // 3.4e38.
    for (const char* bad : {"", "{}", "{1}", "{1,2,3}", "{{1,2},{3}}", "{{1,2},{3,4},{5,6}}", "{{a,b},{c,d}}",
                            "{1,2", "1,2}", "{{1,2}{3,4}}", "{nan,1}", "{inf,1}", "{1e40,1}", "}{"}) {
        EXPECT_FALSE(parsePlistRect(bad)) << bad;
        // A string in single braces already fails as a rectangle by its shape, so the point parser
        // is what really tests nan, inf and 1e40.
        if (std::string(bad).find("{{") == std::string::npos) {
            EXPECT_FALSE(parsePlistPoint(bad)) << bad;
        }
    }
}

TEST(PlistTest, FormatTwoFrame) {
    std::string error;
    auto atlas = parseAtlasPlist(sheet(goodFrame), &error);
    ASSERT_TRUE(atlas) << error;
    EXPECT_EQ(atlas->format, 2);
    ASSERT_EQ(atlas->frames.size(), 1u);
    const AtlasFrame& f = atlas->frames[0];
    EXPECT_EQ(f.name, "f.png");
    EXPECT_EQ(f.rect, Rect(1, 2, 3, 4));
    EXPECT_TRUE(f.rotated);
    EXPECT_EQ(f.offset, Vec2(0.5f, -1));
    EXPECT_EQ(f.originalSize, Size(5, 6));
}

TEST(PlistTest, FormatOneIgnoresRotation) {
    // The frame says rotated is true, but in format 1 the flag is not read and the frame comes out
    // upright.
    auto atlas = parseAtlasPlist(sheet(goodFrame, 1));
    ASSERT_TRUE(atlas);
    EXPECT_FALSE(atlas->frames[0].rotated);
}

TEST(PlistTest, FormatThreeReadsItsOwnKeys) {
    // spriteSize overrides the rectangle's size; each alias follows the frames as a copy of its frame.
    const std::string frame = "<key>aliases</key><array><string>g.png</string><integer>1</integer></array>"
                              "<key>spriteOffset</key><string>{2,-3}</string>"
                              "<key>spriteSize</key><string>{7,9}</string>"
                              "<key>spriteSourceSize</key><string>{-12,14}</string>"
                              "<key>textureRect</key><string>{{4,5},{1,1}}</string>"
                              "<key>textureRotated</key><true/>";
    std::string error;
    auto atlas = parseAtlasPlist(sheet(frame, 3), &error);
    ASSERT_TRUE(atlas) << error;
    // The integer in the alias list is not a name and yields no frame, so "f.png" and its alias
    // "g.png" make two.
    ASSERT_EQ(atlas->frames.size(), 2u);
    for (const AtlasFrame& f : atlas->frames) {
        // Position (4, 5) comes from textureRect, while its size of 1 x 1 gives way to the
        // spriteSize of 7 x 9.
        EXPECT_EQ(f.rect, Rect(4, 5, 7, 9)) << f.name;
        EXPECT_TRUE(f.rotated) << f.name;
        EXPECT_EQ(f.offset, Vec2(2, -3)) << f.name;
        // The source size is written as {-12,14}; its sign is dropped.
        EXPECT_EQ(f.originalSize, Size(12, 14)) << f.name;
    }
    EXPECT_EQ(atlas->frames[0].name, "f.png");
    EXPECT_EQ(atlas->frames[1].name, "g.png");
    // The keys of format 2 are not those of format 3.
    EXPECT_FALSE(parseAtlasPlist(sheet(goodFrame, 3)));
}

TEST(PlistTest, NoMetadataMeansFormatZero) {
    // Format 0 stores plain numbers under separate keys instead of geometry strings.
    auto atlas =
        parseAtlasPlist(wrap("<dict><key>frames</key><dict><key>z</key><dict>"
                             "<key>x</key><integer>1</integer><key>y</key><integer>2</integer>"
                             "<key>width</key><integer>3</integer><key>height</key><integer>4</integer>"
                             "<key>offsetX</key><real>0</real><key>offsetY</key><real>0</real>"
                             "<key>originalWidth</key><integer>-3</integer>"
                             "<key>originalHeight</key><integer>4</integer></dict></dict></dict>"));
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->format, 0);
    EXPECT_EQ(atlas->frames[0].rect, Rect(1, 2, 3, 4));
    // The original width of -3 is read as 3, the same rule as for the source size in format 3.
    EXPECT_EQ(atlas->frames[0].originalSize, Size(3, 4));
}

TEST(PlistTest, BrokenSheetsNameTheirFault) {
    struct Case {
        std::string xml;
        // Matching a part leaves the rest of the wording free to change.
        std::string expected; // a part of the error message
    };
    // The cases run from the outside in: broken XML, wrong root or structure, then faults inside a
    // frame, whose messages also name the frame. A negative size in the frame rectangle is
    // refused, although a negative original size is accepted without its sign. A present but
    // malformed key is "bad" and an absent one "missing"; a "frame" that is an integer instead of
    // a string also counts as missing.
    const Case cases[] = {
        {"this is not xml", "not XML"},
        {"<plist><dict>", "not XML"},
        {"<?xml version=\"1.0\"?><root/>", "not <plist>"},
        {wrap(""), "empty"},
        {wrap("<array/>"), "not a dict"},
        {wrap("<dict><key>metadata</key><dict/></dict>"), "no \"frames\""},
        {wrap("<dict><key>frames</key><array/></dict>"), "\"frames\" is not a dict"},
        {wrap("<dict><key>frames</key></dict>"), "has no value"},
        {wrap("<dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key>"
              "<integer>7</integer></dict></dict>"),
         "unsupported format"},
        {wrap("<dict><key>n</key><integer>12abc</integer></dict>"), "bad number"},
        {wrap("<dict><key>n</key><float>1</float></dict>"), "unknown element"},
        {sheet("<key>frame</key><string>{{0,0},{8}}</string><key>offset</key><string>{0,0}</string>"
               "<key>sourceSize</key><string>{8,8}</string>"),
         "frame \"f.png\": bad \"frame\""},
        {sheet("<key>frame</key><string>{{0,0},{8,8}}</string><key>sourceSize</key><string>{8,8}</string>"),
         "frame \"f.png\": missing \"offset\""},
        {sheet("<key>frame</key><string>{{0,0},{-8,8}}</string><key>offset</key><string>{0,0}</string>"
               "<key>sourceSize</key><string>{8,8}</string>"),
         "negative"},
        {sheet("<key>x</key><real>0</real>", 0), "frame \"f.png\": missing or bad \"y\""},
        {sheet("<key>frame</key><string>{{0,0},{8,8}}</string>", 3), "missing \"textureRect\""},
        {sheet("<key>frame</key><integer>3</integer>"), "missing \"frame\""},
        {sheet(
             "<key>textureRect</key><string>{{0,0},{8,8}}</string><key>spriteSize</key><string>{8}</string>",
             3),
         "bad \"spriteSize\" \"{8}\""},
        {sheet("<key>frame</key><string>{{0,0},{8,8}}</string><key>offset</key><string>{0,0}</string>"
               "<key>sourceSize</key><string>{8,8}</string><key>rotated</key><string>yes</string>"),
         "bad \"rotated\""},
        {wrap("<dict><key>frames</key><dict><key>f.png</key><string>x</string></dict></dict>"),
         "frame \"f.png\": not a dict"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A single bad frame refuses the whole sheet: the result is empty, not a list of the good
        // frames.
        EXPECT_FALSE(parseAtlasPlist(c.xml, &error)) << c.xml;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "error \"" << error << "\" for " << c.xml;
    }
}

TEST(PlistTest, HostileInputIsRefusedNotExpanded) {
    // A declared entity is never expanded, and deep nesting is refused rather than recursed into.
    std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><plist><string>&b;</string></plist>";
    auto v = parsePlist(laughs);
    // Refusing the document or keeping the entity unexpanded are both accepted. Full expansion
    // would give 10 times 10 = 100 characters, far over the limit of 16.
    if (v) {
        EXPECT_LT(v->string()->size(), 16u);
    }

    std::string deep;
    // The tags are balanced, so depth is the one thing wrong with this document. A parser that
    // recursed once per level without a limit could exhaust the stack.
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    for (int i = 0; i < 5000; ++i)
        deep += "</array>";
    std::string error;
    // The message is checked as well, so that a refusal for some other reason does not pass.
    EXPECT_FALSE(parsePlist(wrap(deep), &error));
    EXPECT_NE(error.find("deep"), std::string::npos);
}

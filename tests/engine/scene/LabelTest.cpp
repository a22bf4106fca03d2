#include "scene/Label.h"

#include "platform/DrawList.h"
#include "scene/NodeDump.h"

#include <gtest/gtest.h>

using namespace eng;

namespace {

const std::string kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

float widthAt(const Label& label, float size) {
    TextStyle s = label.getStyle();
    s.fontSize = size;
    return Font::measure(label.getString(), s).width;
}

// A count with room for 66 units beside it: short values keep the font's size, long ones get the largest
// whole size that fits, and the label grows back when the value shortens again.
TEST(LabelFit, ALongTextIsSetAtTheLargestSizeThatFits) {
    Label* label = Label::createWithTTF("0", kBold, 36);
    label->setAnchorPoint({0, 0.5f});
    label->setFitWidth(66);
    EXPECT_EQ(label->getShownFontSize(), 36);
    EXPECT_FLOAT_EQ(label->getContentSize().width, widthAt(*label, 36));
    for (const char* text : {"999", "9999", "1234567", "2147483647"}) {
        SCOPED_TRACE(text);
        label->setString(text);
        const float size = label->getShownFontSize();
        EXPECT_LT(size, 36);
        EXPECT_GE(size, 1);
        EXPECT_EQ(size, std::round(size)); // whole points, as the font is set
        EXPECT_LE(label->getContentSize().width, 66);
        EXPECT_FLOAT_EQ(label->getContentSize().width, widthAt(*label, size));
        EXPECT_GT(widthAt(*label, size + 1), 66) << "a size larger by one would still fit";
        // The design's size stays the label's own; only the shown one is smaller.
        EXPECT_EQ(label->getFontSize(), 36);
    }
    const nlohmann::json dump = dumpNodeTree(label);
    EXPECT_EQ(dump["fontSize"], 36);
    EXPECT_EQ(dump["fitWidth"], 66);
    EXPECT_EQ(dump["shownFontSize"], label->getShownFontSize());

    // What is drawn is the text at the shown size.
    DrawList list;
    label->draw(list, AffineTransform::identity(), RenderState{});
    ASSERT_EQ(list.commands.size(), 1u);
    TextStyle shown = label->getStyle();
    shown.fontSize = label->getShownFontSize();
    EXPECT_EQ(list.commands[0].texture, Font::render(label->getString(), shown).texture);

    label->setString("7");
    EXPECT_EQ(label->getShownFontSize(), 36);
    // No fit width, no limit.
    label->setString("2147483647");
    label->setFitWidth(0);
    EXPECT_EQ(label->getShownFontSize(), 36);
    EXPECT_GT(label->getContentSize().width, 66);
    EXPECT_FALSE(dumpNodeTree(label).contains("shownFontSize"));
}

} // namespace

/*
 * Measures attributed text and compares the result with measurements of simpler text, so that no
 * font metric is written down as a number. Fonts and attachments are laid over character ranges,
 * and measureText is expected to combine their widths and take the height from the tallest parts.
 */
#include "platform/text/TextMeasuring.hpp"

#include "platform/graphics/Font.hpp"
#include "platform/text/MutableAttributedString.hpp"
#include "platform/text/TextAttachment.hpp"

#include <gtest/gtest.h>

using platform::AttributeDictionary;
using platform::AttributedString;
using platform::Font;
using platform::measureText;
using platform::Range;
namespace AttributeName = platform::AttributeName;

namespace {

class FixedCell : public platform::TextAttachmentCell {
public:
    // With the offset of -2 below, the 14-point height splits into 12 above the baseline and 2
    // below it.
    platform::Size cellSize() const override { return {20, 14}; }
    platform::Point cellBaselineOffset() const override { return {0, -2}; }
};

} // namespace

TEST(TextMeasuring, RunsUseTheirFonts) {
    const Font small = Font::systemFont(10);
    const Font large = Font::systemFont(30);
    platform::MutableAttributedString text(AttributedString(u"ab", {{AttributeName::font, small}}));
    text.addAttribute(AttributeName::font, large, Range(1, 1));
    // The right side passes the same two runs as explicit ranges, so both ways of giving fonts
    // must agree. The larger font alone decides the height.
    EXPECT_DOUBLE_EQ(measureText(text).width,
                     measureText(u"ab", {{{0, 1}, small}, {{1, 1}, large}}).width);
    EXPECT_DOUBLE_EQ(measureText(text).height, measureText(u"b", large).height);

    // The same text with one dictionary, and with no font at all (the default font).
    EXPECT_EQ(measureText(u"word", AttributeDictionary{{AttributeName::font, large}}),
              measureText(u"word", large));
    EXPECT_EQ(measureText(AttributedString(u"word")), measureText(u"word", Font()));
    EXPECT_EQ(measureText(AttributedString()), platform::Size{});
}

TEST(TextMeasuring, AttachmentsTakeTheirCellSize) {
    const Font font = Font::systemFont(10);
    auto attachment = std::make_shared<platform::TextAttachment>(std::make_shared<FixedCell>());
    // U+FFFC at index 1 is the object replacement character, whose place the attachment's cell
    // takes.
    platform::MutableAttributedString text(
        AttributedString(u"a\uFFFCb", {{AttributeName::font, font}}));
    text.addAttribute(AttributeName::attachment, attachment, Range(1, 1));
    const platform::Size size = measureText(text);
    // The character under the attachment adds no width of its own: the line is "ab" plus the
    // cell's 20.
    EXPECT_NEAR(size.width, measureText(u"ab", font).width + 20, 0.5);
    // 12 points above the baseline, 2 below: taller than the font's ascent alone.
    EXPECT_NEAR(size.height, 12 - font.descender(), 0.5);

    // An attachment without a cell takes no room.
    platform::MutableAttributedString empty(
        AttributedString(u"a\uFFFCb", {{AttributeName::font, font}}));
    empty.addAttribute(AttributeName::attachment,
                       std::make_shared<platform::TextAttachment>(nullptr), Range(1, 1));
    EXPECT_NEAR(measureText(empty).width, measureText(u"ab", font).width, 0.5);
}

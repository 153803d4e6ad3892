/*
 * Checks how lists are laid out as text. A marker line is a tab, the marker, a second tab and the
 * content; the first tab stop right-aligns the marker and the second starts the content. Nested
 * lists and blocks inside items build on the content indent of the item around them. The tests
 * cover the marker text, these indents, the spacing between items and the check boxes of task
 * items.
 */
#include "RenderTestSupport.hpp"

#include "core/render/Attachments.hpp"
#include "platform/text/TextAttachment.hpp"
#include "platform/text/TextBlock.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;
using Layer = platform::TextBlockLayer;
using Edge = platform::TextBlockEdge;

TEST(RenderPassLists, MarkerLinesByKindAndDepth) {
    struct Case {
        const char* markdown;
        const char* text;
    };
    // Bullets change with list depth down to the third level, whose square then repeats; a quote
    // around the list does not count as depth. Numbers always show a full stop, even when written
    // with a bracket. Changing from "0." to "1)" starts a new list. A code block cannot share the
    // marker's line, so that line stays empty.
    const Case cases[] = {
        {"- a\n- b", "\t\xE2\x80\xA2\ta\n\t\xE2\x80\xA2\tb"},
        {"- a\n  - b\n    - c\n      - d",
         "\t\xE2\x80\xA2\ta\n\t\xE2\x97\xA6\tb\n\t\xE2\x96\xAA\tc\n\t\xE2\x96\xAA\td"},
        {"> - a", "\t\xE2\x80\xA2\ta"},
        {"9. a\n10. b", "\t9.\ta\n\t10.\tb"},
        {"0. a\n1) b", "\t0.\ta\n\t1.\tb"},
        {"3) a\n4) b", "\t3.\ta\n\t4.\tb"},
        {"-\n- b", "\t\xE2\x80\xA2\t\n\t\xE2\x80\xA2\tb"},
        {"- ```\n  code\n  ```", "\t\xE2\x80\xA2\t\ncode"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderedText(c.markdown), c.text) << c.markdown;
    }
}

TEST(RenderPassLists, TabStopsAndIndents) {
    auto rendered = renderMarkdown("9. a\n10. b\n\n- x\n  - y");
    // Stops come from the widest number in the list, so "9." uses the width of "10." and the full
    // stops line up. The head indent equals the second stop, which keeps wrapped lines under the
    // content.
    auto widest = std::ceil(platform::measureText(u"10.", platform::Font::systemFont(15)).width);
    auto ordered = styleAt(rendered, 0);
    ASSERT_EQ(ordered->tabStops().size(), 2u);
    EXPECT_EQ(ordered->tabStops()[0].alignment, platform::TextTabAlignment::right);
    EXPECT_EQ(ordered->tabStops()[0].location, widest + 4);
    EXPECT_EQ(ordered->tabStops()[1].alignment, platform::TextTabAlignment::left);
    EXPECT_EQ(ordered->tabStops()[1].location, widest + 12);
    EXPECT_EQ(ordered->firstLineHeadIndent(), 0);
    EXPECT_EQ(ordered->headIndent(), widest + 12);

    // The outer bullet's content starts at 22, and the inner list adds its own 14 and 22 to that:
    // 36 for the marker and 44 for the content.
    auto inner = styleAt(rendered, offsetOf(rendered, "y"));
    EXPECT_EQ(inner->firstLineHeadIndent(), 22);
    EXPECT_EQ(inner->tabStops()[0].location, 36);
    EXPECT_EQ(inner->tabStops()[1].location, 44);
    EXPECT_EQ(inner->headIndent(), 44);

    auto number = offsetOf(rendered, "9.");
    EXPECT_EQ(colorAt(rendered, number), Theme::standard().secondaryText);
    EXPECT_EQ(fontAt(rendered, number),
              platform::Font::monospacedDigitSystemFont(15, platform::FontWeight::regular));
}

TEST(RenderPassLists, TightAndLooseSpacing) {
    struct Case {
        const char* markdown;
        std::vector<double> spacings; // of each marker line, in order
    };
    // Tight items are 5 apart and loose ones 13; one blank line loosens the whole list. The last
    // item takes what follows the list: 0 at the document's end, 13 before text. A nested list's
    // last item, n2, takes the 5 of the tight item around it.
    const Case cases[] = {
        {"- a\n- b\n- c", {5, 5, 0}},  {"- a\n\n- b\n- c", {13, 13, 0}},
        {"- a\n\n  a2\n- b", {13, 0}}, {"- a\n  - n1\n  - n2\n- b", {5, 5, 5, 0}},
        {"- a\n- b\n\ntext", {5, 13}},
    };
    for (const auto& c : cases) {
        auto rendered = renderMarkdown(c.markdown);
        std::vector<double> spacings;
        const auto& string = rendered.attributedString->string();
        for (std::size_t i = 0; i < string.size(); ++i) {
            // A tab at the start of a paragraph marks a marker line; the tab after the marker does
            // not qualify.
            if (string[i] == u'\t' && (i == 0 || string[i - 1] == u'\n')) {
                spacings.push_back(styleAt(rendered, i)->paragraphSpacing());
            }
        }
        EXPECT_EQ(spacings, c.spacings) << c.markdown;
    }
}

// A heading is moved in by its paragraph indent, but quotes and code by the left margin of their
// box. The quote's paragraph therefore stays at 0, or the 22 would count twice.
TEST(RenderPassLists, BlocksInsideItemsStartAtContentIndent) {
    auto rendered = renderMarkdown("- # Head\n- > quote\n- ```\n  code\n  ```");
    auto head = styleAt(rendered, offsetOf(rendered, "Head"));
    EXPECT_EQ(head->firstLineHeadIndent(), 22);
    EXPECT_EQ(head->paragraphSpacingBefore(), 12);
    EXPECT_EQ(head->paragraphSpacing(), 10);
    auto marker = styleAt(rendered, 0);
    EXPECT_EQ(marker->paragraphSpacing(), 0);
    auto quote = styleAt(rendered, offsetOf(rendered, "quote"))->textBlocks()[0];
    EXPECT_EQ(quote->width(Layer::margin, Edge::minX), 22);
    EXPECT_EQ(styleAt(rendered, offsetOf(rendered, "quote"))->firstLineHeadIndent(), 0);
    auto code = styleAt(rendered, offsetOf(rendered, "code"))->textBlocks()[0];
    EXPECT_EQ(code->width(Layer::margin, Edge::minX), 22);
}

TEST(RenderPassLists, TaskItemsShowCheckBoxes) {
    auto rendered = renderMarkdown("- [x] done\n- [ ] open");
    auto string = rendered.attributedString;
    EXPECT_EQ(u8(string->string()), "\t\xEF\xBF\xBC\tdone\n\t\xEF\xBF\xBC\topen");
    // Returns null when the attachment's cell is of another type, which the callers assert against
    // before use.
    auto cellAt = [&](std::int64_t index) {
        auto value = string->attribute(platform::AttributeName::attachment, index);
        auto attachment = value.get<std::shared_ptr<platform::TextAttachment>>();
        EXPECT_TRUE(attachment);
        return std::dynamic_pointer_cast<CheckboxAttachmentCell>((*attachment)->attachmentCell());
    };
    auto done = cellAt(1);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->checked);
    EXPECT_EQ(done->side, 14);
    EXPECT_EQ(done->accent, Theme::standard().accent);
    EXPECT_EQ(done->outline, Theme::standard().marker);
    // Two back from the word steps over the tab to the attachment character.
    auto open = cellAt(offsetOf(rendered, "open") - 2);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->checked);
    // A finished item is muted but not struck through.
    EXPECT_EQ(colorAt(rendered, offsetOf(rendered, "done")), Theme::standard().secondaryText);
    EXPECT_EQ(colorAt(rendered, offsetOf(rendered, "open")), Theme::standard().text);
    EXPECT_FALSE(string->attribute("strikethroughStyle", offsetOf(rendered, "done")));
    // The attachment character carries no font or colour of its own.
    EXPECT_FALSE(fontAt(rendered, 1));
    EXPECT_FALSE(colorAt(rendered, 1));
}

} // namespace
} // namespace quillmere

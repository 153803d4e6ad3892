/*
 * Appends an image node to the text as the loaded picture, or else as a placeholder symbol with an
 * italic label. The picture needs a resolved address, a loader and a positive width; when one of
 * these is lacking, control falls through to the placeholder.
 */
#include "core/Attachments.hpp"
#include "core/RenderPass.hpp"
#include "core/RenderText.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextAttachment.hpp"

namespace quillmere {

using platform::AttributedString;
using platform::MutableAttributedString;

namespace {

AttributedString attachmentString(std::shared_ptr<platform::TextAttachmentCell> cell) {
    auto attachment = std::make_shared<platform::TextAttachment>();
    attachment->setAttachmentCell(std::move(cell));
    return platform::attributedStringWithAttachment(attachment);
}

} // namespace

void RenderPass::renderImage(const SyntaxNode& node, const InlineStyle& style,
                             MutableAttributedString& into) {
    auto source = destinationText(node);
    auto url = resolveLink(source);
    if (url && imageLoader) {
        auto picture = imageLoader(*url);
        if (picture && picture->size().width > 0) {
            MutableAttributedString image(
                attachmentString(std::make_shared<ImageAttachmentCell>(*picture)));
            // An image inside a link carries that link over its whole attachment; a picture
            // outside one gets no link, not even to its own address.
            if (style.link) {
                image.addAttribute(platform::AttributeName::link, *style.link,
                                   platform::Range(0, image.length()));
            }
            into.append(image);
            return;
        }
    }

    platform::checkMainThread("RenderPass::renderImage");
    into.append(attachmentString(std::make_shared<SymbolAttachmentCell>(
        "photo", theme.secondaryText, style.font.pointSize() * 0.9)));

    std::u16string label = renderText::trimmed(ParsedMarkdown::plainText(node));
    // Without alternative text the label is the end of the destination, "cat.png" for
    // "img/cat.png"; if that is empty too, the symbol stands alone.
    if (label.empty() && source) {
        label =
            platform::utf16FromUTF8(platform::lastPathComponent(platform::utf8FromUTF16(*source)));
    }
    if (label.empty()) {
        return;
    }
    InlineStyle labelStyle = style;
    labelStyle.font = fonts.font(style.font, platform::FontTrait::italic);
    labelStyle.color = theme.secondaryText;
    // A surrounding link wins over the image's own address.
    if (!labelStyle.link) {
        labelStyle.link = url;
    }
    into.append(u" " + label, runAttributes(labelStyle));
}

} // namespace quillmere

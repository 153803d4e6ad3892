#include "core/render/Attachments.hpp"
#include "core/render/RenderPass.hpp"
#include "core/render/RenderText.hpp"

#include "platform/foundation/MainThread.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextAttachment.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>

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

std::shared_ptr<SymbolAttachmentCell> RenderPass::missingPictureCell(double pointSize) {
    // A cell only draws, so every placeholder of one size can show the same one (each still has
    // an attachment of its own), and making the symbol's picture is not repeated.
    for (const auto& [size, cell] : missingPictureCells_) {
        if (size == pointSize) {
            return cell;
        }
    }
    auto cell = std::make_shared<SymbolAttachmentCell>("photo", theme.secondaryText, pointSize);
    missingPictureCells_.emplace_back(pointSize, cell);
    return cell;
}

std::string RenderPass::pictureKey(const platform::URL& url) {
    // A local picture is the file it names, however the URL spells it ("p.png", "./p.png",
    // "p.png?1", a link to it): stat follows links and never blocks, whatever the file is.
    if (auto path = url.filePath()) {
        struct stat info {};
        if (::stat(path->c_str(), &info) == 0) {
            return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
        }
    }
    return url.string();
}

const std::optional<platform::Image>& RenderPass::picture(const platform::URL& url) {
    auto [entry, isNew] = pictures_.try_emplace(pictureKey(url));
    if (!isNew) {
        return entry->second;
    }
    // No picture is shown wider than the reading column, so none is decoded wider.
    platform::Image::DecodeLimit limit;
    limit.maxWidth = std::max(ImageAttachmentCell::minimumFittedWidth, theme.contentWidth);
    limit.scale = pictureScale;
    limit.maxPixels = remainingPictureBudget;
    auto loaded = imageLoader(url, limit);
    if (loaded) {
        // Also for a loader that does not keep to the limit.
        auto pixels = loaded->pixelSize();
        if (pixels.width * pixels.height > remainingPictureBudget) {
            loaded.reset();
        } else {
            remainingPictureBudget -= pixels.width * pixels.height;
        }
    }
    entry->second = std::move(loaded);
    return entry->second;
}

void RenderPass::renderImage(const SyntaxNode& node, const InlineStyle& style,
                             MutableAttributedString& into) {
    auto source = destinationText(node);
    const auto& url = resolveLink(source);
    if (url && imageLoader) {
        const auto& picture = this->picture(*url);
        if (picture && picture->size().width > 0) {
            MutableAttributedString image(
                attachmentString(std::make_shared<ImageAttachmentCell>(*picture)));
            if (style.link) {
                image.addAttribute(platform::AttributeName::link, *style.link,
                                   platform::Range(0, image.length()));
            }
            into.append(image);
            return;
        }
    }

    platform::checkMainThread();
    into.append(attachmentString(missingPictureCell(style.font.pointSize() * 0.9)));

    std::u16string label = renderText::trimmed(ParsedMarkdown::plainText(node));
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
    if (!labelStyle.link && url) {
        labelStyle.link = &*url;
    }
    into.append(u" " + label, runAttributes(labelStyle));
}

} // namespace quillmere

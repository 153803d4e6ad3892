/*
 * Builds a one-character string that carries the given attachment; for a null attachment the
 * character has no attributes at all.
 */
#include "platform/text/TextAttachment.hpp"

namespace platform {

AttributedString attributedStringWithAttachment(std::shared_ptr<TextAttachment> attachment) {
    AttributeDictionary attributes;
    if (attachment)
        attributes.set(AttributeName::attachment, std::move(attachment));
    return AttributedString(std::u16string(1, TextAttachment::character), attributes);
}

} // namespace platform

#pragma once

#include "platform/text/AttributedString.hpp"
#include "platform/text/TextAttachmentCell.hpp"

#include <memory>

namespace platform {

// An object shown inline in text: the attachment character U+FFFC carrying the attachment
// attribute whose value is the attachment (a std::shared_ptr<TextAttachment>, compared by
// identity). Its cell lays it out and draws it.
class TextAttachment {
public:
    static constexpr char16_t character = u'\uFFFC';

    TextAttachment() = default;
    explicit TextAttachment(std::shared_ptr<TextAttachmentCell> cell) : cell_(std::move(cell)) {}
    virtual ~TextAttachment() = default;

    const std::shared_ptr<TextAttachmentCell>& attachmentCell() const { return cell_; }
    void setAttachmentCell(std::shared_ptr<TextAttachmentCell> cell) { cell_ = std::move(cell); }

private:
    std::shared_ptr<TextAttachmentCell> cell_; // may be null: nothing is shown
};

// One attachment character carrying the attachment attribute and nothing else.
AttributedString attributedStringWithAttachment(std::shared_ptr<TextAttachment> attachment);

} // namespace platform

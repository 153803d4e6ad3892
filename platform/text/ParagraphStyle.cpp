/*
 * Compares, copies and snapshots paragraph styles so that text can hold them as shared values. A
 * style that may still be edited is detached by snapshotParagraphStyle, which relies on copy to
 * produce the plain base type; mutableCopy goes the other way. Equality settles pointers first,
 * then compares values.
 */
#include "platform/text/ParagraphStyle.hpp"

#include "platform/text/AttributeValue.hpp"

namespace platform {

namespace {
// The interval tabs advance by when a style names none.
constexpr double standardTabInterval = 28;
} // namespace

std::shared_ptr<const ParagraphStyle> ParagraphStyle::defaultStyle() {
    static const std::shared_ptr<const ParagraphStyle> style =
        std::make_shared<const ParagraphStyle>();
    return style;
}

double ParagraphStyle::effectiveTabInterval() const {
    return defaultTabInterval_ > 0 ? defaultTabInterval_ : standardTabInterval;
}

// Constructs a plain ParagraphStyle even when called on a MutableParagraphStyle, so the result has
// no setters and later setter calls on the source don't reach it.
std::shared_ptr<const ParagraphStyle> ParagraphStyle::copy() const {
    return std::make_shared<const ParagraphStyle>(*this);
}

std::shared_ptr<MutableParagraphStyle> ParagraphStyle::mutableCopy() const {
    return std::make_shared<MutableParagraphStyle>(*this);
}

bool operator==(const ParagraphStyle& a, const ParagraphStyle& b) {
    return a.alignment_ == b.alignment_ && a.firstLineHeadIndent_ == b.firstLineHeadIndent_ &&
           a.headIndent_ == b.headIndent_ && a.tailIndent_ == b.tailIndent_ &&
           a.lineSpacing_ == b.lineSpacing_ && a.paragraphSpacing_ == b.paragraphSpacing_ &&
           a.paragraphSpacingBefore_ == b.paragraphSpacingBefore_ && a.tabStops_ == b.tabStops_ &&
           a.defaultTabInterval_ == b.defaultTabInterval_ &&
           a.textBlocks_ == b.textBlocks_; // blocks by identity
}

namespace detail {

bool paragraphStylesEqual(const std::shared_ptr<const ParagraphStyle>& a,
                          const std::shared_ptr<const ParagraphStyle>& b) {
    // Covers the same object and also two nulls; past the next test both pointers can be
    // dereferenced.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

std::shared_ptr<const ParagraphStyle>
snapshotParagraphStyle(std::shared_ptr<const ParagraphStyle> style) {
    // Only a mutable style is copied; an immutable one is shared as it is, and null passes
    // through.
    if (style && dynamic_cast<const MutableParagraphStyle*>(style.get()))
        return style->copy();
    return style;
}

} // namespace detail

} // namespace platform

#pragma once

#include "platform/text/TextTab.hpp"

#include <memory>
#include <vector>

namespace platform {

class TextBlock;

enum class TextAlignment {
    natural, // by the writing direction of the paragraph (left for left-to-right text)
    left,
    right,
    center,
    justified,
};

class MutableParagraphStyle;

// How a paragraph is laid out. Immutable once made; MutableParagraphStyle builds one. Text holds
// styles through std::shared_ptr<const ParagraphStyle>; the style of a paragraph is the one at
// its first character. Two styles are equal when every property is equal, text blocks compared
// by identity.
class ParagraphStyle {
public:
    // A new style: all lengths 0, natural alignment, no tab stops, no text blocks.
    ParagraphStyle() = default;
    virtual ~ParagraphStyle() = default;
    ParagraphStyle(const ParagraphStyle&) = default;
    ParagraphStyle& operator=(const ParagraphStyle&) = default;
    // Moving takes the tab stops and text blocks without copying them: a style built in a
    // MutableParagraphStyle can become an immutable one for free.
    ParagraphStyle(ParagraphStyle&&) = default;
    ParagraphStyle& operator=(ParagraphStyle&&) = default;

    // The shared default style (a new style's settings).
    static std::shared_ptr<const ParagraphStyle> defaultStyle();

    TextAlignment alignment() const { return alignment_; }
    double firstLineHeadIndent() const { return firstLineHeadIndent_; }
    double headIndent() const { return headIndent_; }
    double tailIndent() const { return tailIndent_; }
    double lineSpacing() const { return lineSpacing_; }
    double paragraphSpacing() const { return paragraphSpacing_; }
    double paragraphSpacingBefore() const { return paragraphSpacingBefore_; }
    const std::vector<TextTab>& tabStops() const { return tabStops_; }
    double defaultTabInterval() const { return defaultTabInterval_; }
    const std::vector<std::shared_ptr<TextBlock>>& textBlocks() const { return textBlocks_; }

    // The tab interval layout uses: defaultTabInterval, or 28 points when that is 0 or less.
    double effectiveTabInterval() const;

    // An immutable copy, and a mutable copy with the same settings.
    std::shared_ptr<const ParagraphStyle> copy() const;
    std::shared_ptr<MutableParagraphStyle> mutableCopy() const;

    friend bool operator==(const ParagraphStyle& a, const ParagraphStyle& b);

protected:
    TextAlignment alignment_ = TextAlignment::natural;
    double firstLineHeadIndent_ = 0; // points from the leading edge, first line
    double headIndent_ = 0;          // points from the leading edge, other lines
    double tailIndent_ = 0;  // > 0: distance from the leading edge; <= 0: from the trailing edge
    double lineSpacing_ = 0; // points added below every line
    double paragraphSpacing_ = 0;       // points after the paragraph
    double paragraphSpacingBefore_ = 0; // points before the paragraph
    std::vector<TextTab> tabStops_;     // in increasing location, as given
    double defaultTabInterval_ = 0;     // points; 0: the text system's default of 28
    std::vector<std::shared_ptr<TextBlock>> textBlocks_; // outermost first
};

// A paragraph style that can be changed; set it as an attribute and the text keeps a snapshot.
class MutableParagraphStyle : public ParagraphStyle {
public:
    MutableParagraphStyle() = default;
    explicit MutableParagraphStyle(const ParagraphStyle& other) : ParagraphStyle(other) {}

    void setAlignment(TextAlignment value) { alignment_ = value; }
    void setFirstLineHeadIndent(double value) { firstLineHeadIndent_ = value; }
    void setHeadIndent(double value) { headIndent_ = value; }
    void setTailIndent(double value) { tailIndent_ = value; }
    void setLineSpacing(double value) { lineSpacing_ = value; }
    void setParagraphSpacing(double value) { paragraphSpacing_ = value; }
    void setParagraphSpacingBefore(double value) { paragraphSpacingBefore_ = value; }
    void setTabStops(std::vector<TextTab> value) { tabStops_ = std::move(value); }
    void addTabStop(TextTab tab) { tabStops_.push_back(tab); }
    void setDefaultTabInterval(double value) { defaultTabInterval_ = value; }
    void setTextBlocks(std::vector<std::shared_ptr<TextBlock>> value) {
        textBlocks_ = std::move(value);
    }

    // Takes every setting of other.
    void setParagraphStyle(const ParagraphStyle& other) {
        static_cast<ParagraphStyle&>(*this) = other;
    }
};

} // namespace platform

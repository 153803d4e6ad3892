#pragma once

#include "platform/foundation/Range.hpp"
#include "platform/text/AttributeDictionary.hpp"
#include "platform/text/AttributeRuns.hpp"
#include "platform/text/TextBuffer.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Text with attributes: a UTF-16 string and attribute runs over it. Every offset and range is in
// UTF-16 units. Queries outside the text do not fail: an offset at or past the end has no
// attributes, and ranges are cut to the text.
//
// The characters sit in a gap buffer (TextBuffer), so that an edit costs what it changes, not
// the length of the text. string() gives the whole text contiguous, closing the gap; code that
// runs at every keystroke reads characterAt(), substring() and paragraphRangeFor() instead.
class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(std::u16string string, const AttributeDictionary& attributes = {});
    virtual ~AttributedString() = default;
    AttributedString(const AttributedString&) = default;
    // A moved-from string is empty (and usable).
    AttributedString(AttributedString&& other) noexcept = default;
    AttributedString& operator=(const AttributedString&) = default;
    AttributedString& operator=(AttributedString&& other) noexcept = default;

    // The whole text, contiguous; valid until the next change. After an edit in the middle of
    // a long text this moves the units after the edit once (see TextBuffer).
    const std::u16string& string() const { return text_.flat(); }
    std::int64_t length() const { return text_.length(); }
    // The unit at index, or 0 outside the text.
    char16_t characterAt(std::int64_t index) const {
        return index >= 0 && index < length() ? text_.at(index) : char16_t(0);
    }
    // The units of range (cut to the text), copied.
    std::u16string substring(Range range) const;
    // The whole paragraphs, terminators included, that range (cut to the text) touches: what
    // paragraphRange(string(), range) gives, without making the text contiguous.
    Range paragraphRangeFor(Range range) const;

    // The attributes of the character at index, and the range of the run that carries them
    // (maximal: neighbouring runs with equal attributes are merged as edits touch them, but
    // only the longest-effective form below promises it).
    AttributeDictionary attributes(std::int64_t index, Range* effectiveRange = nullptr) const;
    // The same with the longest range around index, within inRange, over which the attributes
    // are equal.
    AttributeDictionary attributes(std::int64_t index, Range* longestEffectiveRange,
                                   Range inRange) const;

    AttributeValue attribute(std::string_view key, std::int64_t index,
                             Range* effectiveRange = nullptr) const;
    AttributeValue attribute(std::string_view key, std::int64_t index, Range* longestEffectiveRange,
                             Range inRange) const;

    // Calls fn for each run of equal attributes inside inRange (cut to it), in order, until fn
    // sets stop. The ranges are maximal.
    using AttributesVisitor =
        std::function<void(const AttributeDictionary& attributes, Range range, bool& stop)>;
    void enumerateAttributes(Range inRange, const AttributesVisitor& fn) const;

    // Calls fn for each run of equal values of key inside inRange (an empty value where the
    // key is absent), in order, until fn sets stop. The ranges are maximal.
    using AttributeVisitor =
        std::function<void(const AttributeValue& value, Range range, bool& stop)>;
    void enumerateAttribute(std::string_view key, Range inRange, const AttributeVisitor& fn) const;

    AttributedString attributedSubstring(Range range) const;

    // Equal characters and, at every character, equal attributes.
    friend bool operator==(const AttributedString& a, const AttributedString& b);

    // The runs as text, one "[start,end) key=value ..." line per run, keys in order; numbers,
    // strings, URLs, fonts, colours and paragraph styles print a short form, other values their
    // type. For tests that compare run structure.
    std::string dumpRuns() const;

    // The run structure, for tests of its invariants.
    const AttributeRuns& runs() const { return runs_; }
    // The characters' buffer, for tests of where its gap stands.
    const TextBuffer& textBuffer() const { return text_; }

protected:
    // range cut to the text.
    Range clamped(Range range) const;

    TextBuffer text_;
    AttributeRuns runs_; // covers text_ exactly
};

} // namespace platform

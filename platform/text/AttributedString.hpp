#pragma once

#include "platform/foundation/Range.hpp"
#include "platform/text/AttributeDictionary.hpp"
#include "platform/text/AttributeRuns.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Text with attributes: a UTF-16 string and attribute runs over it. Every offset and range is in
// UTF-16 units. Queries outside the text do not fail: an offset at or past the end has no
// attributes, and ranges are cut to the text.
class AttributedString {
public:
    AttributedString() = default;
    explicit AttributedString(std::u16string string, const AttributeDictionary& attributes = {});
    virtual ~AttributedString() = default;
    AttributedString(const AttributedString&) = default;
    // A moved-from string is empty (and usable).
    AttributedString(AttributedString&& other) noexcept
        : string_(std::move(other.string_)), runs_(std::move(other.runs_)) {
        other.string_.clear();
    }
    AttributedString& operator=(const AttributedString&) = default;
    AttributedString& operator=(AttributedString&& other) noexcept {
        string_ = std::move(other.string_);
        runs_ = std::move(other.runs_);
        other.string_.clear();
        return *this;
    }

    const std::u16string& string() const { return string_; }
    std::int64_t length() const { return static_cast<std::int64_t>(string_.size()); }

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

protected:
    // range cut to the text.
    Range clamped(Range range) const;

    std::u16string string_;
    AttributeRuns runs_; // covers string_ exactly
};

} // namespace platform

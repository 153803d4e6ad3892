#pragma once

#include "platform/text/AttributedString.hpp"

#include <cstdint>

namespace platform {

// What an edit of a text changed; the values are those of the edited mask of a text storage.
enum class TextStorageEditActions : unsigned {
    none = 0,
    editedAttributes = 1, // attributes changed
    editedCharacters = 2, // characters changed (inserted, deleted or replaced)
};

constexpr TextStorageEditActions operator|(TextStorageEditActions a, TextStorageEditActions b) {
    return static_cast<TextStorageEditActions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr TextStorageEditActions operator&(TextStorageEditActions a, TextStorageEditActions b) {
    return static_cast<TextStorageEditActions>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr TextStorageEditActions& operator|=(TextStorageEditActions& a, TextStorageEditActions b) {
    return a = a | b;
}
// Whether mask holds every flag of flags.
constexpr bool contains(TextStorageEditActions mask, TextStorageEditActions flags) {
    return (mask & flags) == flags && flags != TextStorageEditActions::none;
}

// An attributed string that can be changed. Ranges outside the text are cut to it, so a bad
// range changes less instead of failing. Every change ends in one call of edited(), which a
// text storage uses to track and announce its edits.
class MutableAttributedString : public AttributedString {
public:
    using AttributedString::AttributedString;
    MutableAttributedString() = default;
    explicit MutableAttributedString(const AttributedString& other) : AttributedString(other) {}

    // Replaces the characters of range by string. The new characters take the attributes of
    // the first replaced character, or of the character before when nothing is replaced (of
    // the character after at the very start).
    void replaceCharacters(Range range, std::u16string_view string);
    // Replaces the characters of range by string with its own attributes.
    void replaceCharacters(Range range, const AttributedString& string);
    void insert(const AttributedString& string, std::int64_t index);
    void append(const AttributedString& string);
    // Appends text carrying exactly the given attributes.
    void append(std::u16string_view string, const AttributeDictionary& attributes);
    // Room for length UTF-16 units in runCount runs, so that a long text built by appending is
    // not copied again each time it outgrows its storage. Changes nothing else.
    void reserve(std::int64_t length, std::size_t runCount);
    void deleteCharacters(Range range);
    // Replaces the whole contents (one replacement of everything).
    void setAttributedString(const AttributedString& string);
    // Replaces the whole text by string, as replaceCharacters over everything does, taking the
    // string's own storage instead of copying it: a text decoded elsewhere (a file read on a
    // worker) is installed without touching its units again.
    void setString(std::u16string string);

    // Replaces all attributes over range.
    void setAttributes(const AttributeDictionary& attributes, Range range);
    // Sets one key (or each key of attributes) over range, keeping the other keys.
    void addAttribute(std::string_view key, const AttributeValue& value, Range range);
    void addAttributes(const AttributeDictionary& attributes, Range range);
    void removeAttribute(std::string_view key, Range range);

    // Brackets a group of changes; a text storage processes them together at the outermost
    // endEditing. Nothing happens here.
    virtual void beginEditing() {}
    virtual void endEditing() {}

protected:
    // Called after every change: actions is what changed, range the changed characters as
    // they were before the change, changeInLength the new length minus the old.
    virtual void edited(TextStorageEditActions actions, Range range, std::int64_t changeInLength);
};

} // namespace platform

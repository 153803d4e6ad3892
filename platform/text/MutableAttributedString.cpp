/*
 * Changes a text and its attribute runs in step: the characters in text_ and the runs in runs_
 * must always cover the same length. Both are updated before edited() is called, so an override
 * sees the finished state. Inserting, deleting and setting an attributed string all go through
 * replaceCharacters(), which makes the one report for them.
 */
#include "platform/text/MutableAttributedString.hpp"

#include <algorithm>

namespace platform {

void MutableAttributedString::edited(TextStorageEditActions, Range, std::int64_t) {}

void MutableAttributedString::replaceCharacters(Range range, std::u16string_view string) {
    range = clamped(range);
    const auto newLength = static_cast<std::int64_t>(string.size());
    // Copy: the dictionary may belong to a run the replacement removes.
    const AttributeDictionary attributes = runs_.attributesForReplacing(range);
    text_.replace(range, string);
    runs_.replace(range, newLength, attributes);
    // The range is the old one: replacing 3 units by 5 reports those 3 and a change of +2.
    edited(TextStorageEditActions::editedCharacters, range, newLength - range.length);
}

void MutableAttributedString::replaceCharacters(Range range, const AttributedString& string) {
    range = clamped(range);
    // Reading from the text while replacing part of it would mix old and new contents. The copy
    // has another address, so the inner call does not come back here, and it reports the edit
    // itself.
    if (&string == this) {
        const AttributedString copy = string;
        replaceCharacters(range, copy);
        return;
    }
    text_.replace(range, string.string());
    runs_.replace(range, string.runs(), Range(0, string.length()));
    edited(TextStorageEditActions::editedCharacters | TextStorageEditActions::editedAttributes,
           range, string.length() - range.length);
}

void MutableAttributedString::insert(const AttributedString& string, std::int64_t index) {
    replaceCharacters(Range(index, 0), string);
}

void MutableAttributedString::append(const AttributedString& string) {
    replaceCharacters(Range(length(), 0), string);
}

void MutableAttributedString::append(std::u16string_view string,
                                     const AttributeDictionary& attributes) {
    // Taken before the text grows, so it is the empty range at the old end.
    const Range range(length(), 0);
    text_.append(string);
    runs_.append(static_cast<std::int64_t>(string.size()), attributes);
    edited(TextStorageEditActions::editedCharacters | TextStorageEditActions::editedAttributes,
           range, static_cast<std::int64_t>(string.size()));
}

void MutableAttributedString::reserve(std::int64_t length, std::size_t runCount) {
    text_.reserve(length);
    runs_.reserve(runCount);
}

void MutableAttributedString::deleteCharacters(Range range) {
    replaceCharacters(range, std::u16string_view());
}

void MutableAttributedString::setAttributedString(const AttributedString& string) {
    replaceCharacters(Range(0, length()), string);
}

void MutableAttributedString::setString(std::u16string string) {
    const Range range(0, length());
    // Length and attributes must be read before the move below empties the string and the runs are
    // replaced.
    const auto newLength = static_cast<std::int64_t>(string.size());
    const AttributeDictionary attributes = runs_.attributesForReplacing(range);
    text_ = TextBuffer(std::move(string));
    runs_.replace(range, newLength, attributes);
    edited(TextStorageEditActions::editedCharacters, range, newLength - range.length);
}

void MutableAttributedString::setAttributes(const AttributeDictionary& attributes, Range range) {
    range = clamped(range);
    // The old dictionary is ignored, so keys missing from the new one disappear.
    runs_.modify(range, [&](const AttributeDictionary&) { return attributes; });
    edited(TextStorageEditActions::editedAttributes, range, 0);
}

void MutableAttributedString::addAttribute(std::string_view key, const AttributeValue& value,
                                           Range range) {
    range = clamped(range);
    // Each run in the range gets a dictionary derived from its own, so runs that differ in other
    // keys stay different.
    runs_.modify(range, [&](const AttributeDictionary& old) { return old.with(key, value); });
    edited(TextStorageEditActions::editedAttributes, range, 0);
}

void MutableAttributedString::addAttributes(const AttributeDictionary& attributes, Range range) {
    range = clamped(range);
    runs_.modify(range, [&](const AttributeDictionary& old) { return old.merged(attributes); });
    edited(TextStorageEditActions::editedAttributes, range, 0);
}

void MutableAttributedString::removeAttribute(std::string_view key, Range range) {
    range = clamped(range);
    runs_.modify(range, [&](const AttributeDictionary& old) { return old.without(key); });
    edited(TextStorageEditActions::editedAttributes, range, 0);
}

} // namespace platform

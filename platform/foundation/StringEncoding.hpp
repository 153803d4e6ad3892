#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A character encoding of stored text: UTF-8, UTF-16 in either byte order, ISO Latin-1, or any
// other encoding an ICU converter exists for. Identified by its canonical ICU converter name, so
// two values are equal when they name the same converter ("latin1" and "ISO-8859-1" are one).
//
// Conversions are strict in both directions: a byte sequence that is not valid in the encoding,
// or a character the encoding cannot hold, makes the whole conversion fail; nothing is ever
// substituted. An unpaired surrogate in a text is not a character and fails every encoding.
class StringEncoding {
public:
    static const StringEncoding& utf8();
    static const StringEncoding& utf16LittleEndian();
    static const StringEncoding& utf16BigEndian();
    static const StringEncoding& isoLatin1();

    // The encoding ICU knows by this name or alias, or nothing when there is no such converter.
    static std::optional<StringEncoding> named(std::string_view name);

    // The canonical ICU converter name, e.g. "UTF-8" or "ibm-5348_P100-1997" for windows-1252.
    const std::string& name() const { return name_; }

    // The text the bytes stand for, or nothing when they are not valid in this encoding. A
    // byte-order mark is not treated specially: in UTF-8 and UTF-16 it becomes U+FEFF.
    std::optional<std::u16string> decode(std::string_view bytes) const;
    // The text's bytes in this encoding, or nothing when some character cannot be represented.
    std::optional<std::string> encode(std::u16string_view text) const;

    bool operator==(const StringEncoding& other) const { return name_ == other.name_; }

private:
    // The encodings with a conversion of their own, faster than a general ICU converter.
    enum class Kind { utf8, utf16LittleEndian, utf16BigEndian, isoLatin1, converter };

    StringEncoding(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    static Kind kindOfConverter(std::string_view canonicalName);

    Kind kind_;        // follows from name_; kept so conversions need no string compare
    std::string name_; // canonical ICU converter name
};

} // namespace platform

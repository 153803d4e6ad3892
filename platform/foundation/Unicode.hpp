#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD (three bytes, one UTF-16 unit,
// so offsets counted in either form still agree).
std::string utf8FromUTF16(std::u16string_view text);

// UTF-16 of UTF-8 bytes; an ill-formed sequence becomes U+FFFD.
std::u16string utf16FromUTF8(std::string_view bytes);
// The same into a string that is replaced, reusing its storage: for converting many short texts
// one after another without allocating for each.
void utf16FromUTF8(std::string_view bytes, std::u16string& into);

} // namespace platform

#include "platform/foundation/Unicode.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Unicode, UTF16FromUTF8) {
    struct Case {
        std::string_view bytes;
        std::u16string_view text;
    };
    const Case cases[] = {
        {"", u""},
        {"plain ASCII\t\n~", u"plain ASCII\t\n~"},
        {std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xF0\x9F\x99\x82!", u"\U0001F642!"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},           // a byte that starts nothing is replaced
        {"ab\xC3", u"ab\uFFFD"}, // so is a sequence cut short
    };
    std::u16string reused = u"left over from before";
    for (const auto& c : cases) {
        EXPECT_EQ(utf16FromUTF8(c.bytes), c.text) << c.bytes;
        utf16FromUTF8(c.bytes, reused); // replaced, whatever it held
        EXPECT_EQ(reused, c.text) << c.bytes;
    }
}

} // namespace
} // namespace platform

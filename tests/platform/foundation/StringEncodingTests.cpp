/*
 * Checks that conversion between bytes and UTF-16 is strict in both directions and that the
 * detector finds the encoding of ordinary text. Encodings are looked up by name, and the cases
 * then expect decode() or encode() to give either the whole result or nothing, with no partial
 * text. The detector tests build on this: realistic notes are encoded, detected and compared with
 * the original, and random bytes must encode back to themselves whenever a detection is returned.
 */
#include "platform/foundation/StringEncoding.hpp"
#include "platform/foundation/StringEncodingDetector.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using platform::StringEncoding;
using platform::StringEncodingDetector;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// An unknown name is recorded as a failure but does not stop the test: ASSERT_TRUE cannot be used
// in a function that returns a value, so UTF-8 stands in and the caller goes on.
StringEncoding encodingNamed(std::string_view name) {
    std::optional<StringEncoding> encoding = StringEncoding::named(name);
    EXPECT_TRUE(encoding) << name;
    return encoding.value_or(StringEncoding::utf8());
}

// A few sentences each, about the size of a short note: real files are rarely smaller.
const std::u16string french =
    u"Le cœur a ses raisons que la raison ne connaît point. « Où est la bibliothèque ? » "
    u"Il était une fois, dans un château très éloigné, une princesse qui s’appelait Hélène. "
    u"Elle aimait les fêtes, les gâteaux à 5 € et les œuvres d’art — surtout celles de l’été.\n";
const std::u16string german =
    u"Über den Wolken muss die Freiheit wohl grenzenlos sein. Größere Straßen führen nach "
    u"Süden, die Bäume blühen früh im März, und die Kinder spielen draußen am Fluss.\n";
const std::u16string japanese =
    u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    u"何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。\n";
const std::u16string russian =
    u"Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива "
    u"по-своему. Всё смешалось в доме Облонских. Жена узнала, что муж был в связи с бывшею "
    u"в их доме француженкою-гувернанткой, и объявила мужу, что не может жить с ним в одном "
    u"доме.\n";

} // namespace

TEST(StringEncoding, NamesAreCanonical) {
    EXPECT_EQ(encodingNamed("utf8"), StringEncoding::utf8());
    EXPECT_EQ(encodingNamed("utf-16le"), StringEncoding::utf16LittleEndian());
    EXPECT_EQ(encodingNamed("UTF-16BE"), StringEncoding::utf16BigEndian());
    EXPECT_EQ(encodingNamed("latin1"), StringEncoding::isoLatin1());
    EXPECT_EQ(encodingNamed("windows-1252"), encodingNamed("cp1252"));
    EXPECT_NE(encodingNamed("windows-1252"), StringEncoding::isoLatin1());
    // The sv suffix keeps the full length of the last name. As a plain C string it would end at
    // the NUL and read as "UTF-8", a valid name, so the case would no longer show that the whole
    // view is examined.
    for (std::string_view unknown :
         {""sv, "no-such-encoding"sv, "ISO-8859-1,swaplfnl"sv, "UTF-8\0x"sv})
        EXPECT_FALSE(StringEncoding::named(unknown)) << unknown;
}

TEST(StringEncoding, StrictDecoding) {
    struct Case {
        std::string encoding;
        std::string bytes;
        std::optional<std::u16string> text; // nothing: the bytes are not valid
    };
    // Three spellings matter here. The s suffix keeps embedded NULs, which a plain literal would
    // cut off. Literals are split after some hex escapes because an escape swallows every hex
    // digit that follows: "\xFF" "b" in one piece would be the single escape \xFFb. And '=' is the
    // byte 0x3D, so "=\xD8\0\xDE" holds the little-endian units D83D DE00: 0x10000 + (0x3D << 10)
    // + 0x200 = U+1F600.
    const Case cases[] = {
        {"UTF-8", "caf\xC3\xA9\0x"s, u"caf\u00E9\0x"s},
        {"UTF-8",
         "\xEF\xBB\xBF"
         "a",
         u"\uFEFFa"},
        {"UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"UTF-8", "", u""},
        {"UTF-8", "caf\xC3", std::nullopt},          // truncated sequence
        {"UTF-8", "\xC0\x80", std::nullopt},         // overlong
        {"UTF-8", "\xED\xA0\x80", std::nullopt},     // encoded surrogate
        {"UTF-8", "\xF4\x90\x80\x80", std::nullopt}, // beyond U+10FFFF
        {"UTF-8",
         "a\xFF"
         "b",
         std::nullopt},
        {"UTF-8", "\x80", std::nullopt},
        {"UTF-16LE", "A\0\xE9\0"s, u"A\u00E9"},
        {"UTF-16LE", "=\xD8\0\xDE"s, u"\U0001F600"},
        {"UTF-16LE", "A\0B"s, std::nullopt}, // odd length
        {"UTF-16LE",
         "\0\xD8"
         "A\0"s,
         std::nullopt},                             // lone lead surrogate
        {"UTF-16LE", "\0\xDC"s, std::nullopt},      // lone trail surrogate
        {"UTF-16LE", "\0\xDE=\xD8"s, std::nullopt}, // pair in the wrong order
        {"UTF-16BE", "\0A\0\xE9"s, u"A\u00E9"},
        {"UTF-16BE", "\xD8=\xDE\0"s, u"\U0001F600"},
        {"UTF-16BE", "\xD8=", std::nullopt},
        {"ISO-8859-1", "\x00\x7F\x80\xFF"s, u"\0\u007F\u0080\u00FF"s},
        {"windows-1252", "\x80\x93x\x94", u"\u20AC\u201Cx\u201D"},
        {"windows-1253", "a\xD2", std::nullopt}, // unassigned
        {"Shift_JIS", "\x82\xA0\x88\x9F", u"\u3042\u4E9C"},
        {"Shift_JIS", "\x82", std::nullopt}, // lead byte without trail
        {"UTF-32LE", "\0\xF6\x01\0"s, u"\U0001F600"},
        {"UTF-32LE", "\0\0\x11\0"s, std::nullopt},
    };
    for (const Case& c : cases) {
        // c must stay a reference into the array, since its address gives the index shown on
        // failure.
        SCOPED_TRACE(c.encoding + " case " + std::to_string(&c - cases));
        EXPECT_EQ(encodingNamed(c.encoding).decode(c.bytes), c.text);
    }
}

TEST(StringEncoding, StrictEncoding) {
    struct Case {
        std::string encoding;
        std::u16string text;
        std::optional<std::string> bytes; // nothing: a character cannot be represented
    };
    const Case cases[] = {
        {"UTF-8", u"caf\u00E9 \U0001F600", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"UTF-8",
         u"a\xD800"
         "b",
         std::nullopt},
        {"UTF-8", u"\xDC00", std::nullopt},
        {"UTF-16LE", u"A\U0001F600", "A\0=\xD8\0\xDE"s},
        {"UTF-16LE", u"\xD800", std::nullopt},
        {"UTF-16BE", u"A\u00E9", "\0A\0\xE9"s},
        {"UTF-16BE", u"\xDE00\xD83D", std::nullopt},
        {"ISO-8859-1", u"\u00FF\u0080", "\xFF\x80"},
        {"ISO-8859-1", u"\u20AC", std::nullopt},
        {"windows-1252", u"\u20AC5",
         "\x80"
         "5"},
        {"windows-1252", u"\u0100", std::nullopt},
        {"windows-1252", u"a\xD800", std::nullopt},
        {"Shift_JIS", u"\u3042", "\x82\xA0"},
        {"Shift_JIS", u"\u0E01", std::nullopt}, // Thai: not in the character set
        // Twice as many bytes as characters: the output buffer has to grow.
        {"Shift_JIS", std::u16string(5000, u'\u3042'),
         [] {
             // Built in a loop, as std::string can repeat a single char but not a two-byte
             // sequence; the result is 10000 bytes long.
             std::string bytes;
             for (int i = 0; i < 5000; ++i)
                 bytes += "\x82\xA0";
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + " case " + std::to_string(&c - cases));
        EXPECT_EQ(encodingNamed(c.encoding).encode(c.text), c.bytes);
    }
}

TEST(StringEncodingDetector, RecognizesRealisticText) {
    struct Case {
        std::string encoding;
        std::u16string text;
    };
    // The French text contains œ, € and curly apostrophes, which ISO-8859-1 lacks, while each
    // letter of the German text exists there. The Japanese and Russian texts each appear in two
    // encodings, so only the byte values can tell the detector which one was used.
    const Case cases[] = {
        {"windows-1252", french + french},
        {"ISO-8859-1", german},
        {"Shift_JIS", japanese},
        {"EUC-JP", japanese},
        {"windows-1251", russian + russian},
        {"KOI8-R", russian + russian},
        {"UTF-16LE", german},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const StringEncoding encoding = encodingNamed(c.encoding);
        // If the encoding could not represent the text, bytes would be empty. The detector answers
        // nothing for empty input, so the ASSERT_TRUE below stops the test before detection is
        // dereferenced.
        const std::string bytes = encoding.encode(c.text).value_or("");
        const auto detection = StringEncodingDetector::detect(bytes);
        ASSERT_TRUE(detection);
        EXPECT_EQ(detection->encoding.name(), encoding.name());
        EXPECT_TRUE(detection->text == c.text);
    }
}

TEST(StringEncodingDetector, AnswersOnlyTextThatGivesTheBytesBack) {
    EXPECT_FALSE(StringEncodingDetector::detect(""));
    // The seed is fixed and the standard defines the output of mt19937, so each run tries the same
    // 300 inputs, from 0 to 299 bytes long, and a failing index can be reproduced.
    std::mt19937 random(20261217);
    for (int i = 0; i < 300; ++i) {
        std::string bytes(random() % 300, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        const auto detection = StringEncodingDetector::detect(bytes);
        // Finding no encoding is an acceptable answer for random bytes; only a returned one is
        // checked. encode() yields an optional, so text that cannot be encoded at all fails the
        // comparison as well.
        if (detection) {
            EXPECT_EQ(detection->encoding.encode(detection->text), bytes) << i;
        }
    }
}

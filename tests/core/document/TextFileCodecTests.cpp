#include "core/document/TextFileCodec.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

using platform::StringEncoding;
using quillmere::TextFileCodec;
using quillmere::TextFileFormat;
using namespace std::string_literals;

namespace {

StringEncoding encodingNamed(std::string_view name) {
    return StringEncoding::named(name).value_or(StringEncoding::utf8());
}

std::string encoded(std::string_view encoding, std::u16string_view text) {
    return encodingNamed(encoding).encode(text).value_or("");
}

std::string hex(std::string_view bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02X ", byte);
        out += buffer;
    }
    return out;
}

const std::u16string asciiMarkdown = u"# Title\r\n\n- item `code`\rlast line\n";
const std::u16string mixedLineEnds = u"# Title\r\n\r\nOne\rtwo\nthree \u00E9\u2028four\r\n\n";
const std::u16string french =
    u"Le cœur a ses raisons que la raison ne connaît point. « Où est la bibliothèque ? »\r\n"
    u"Il était une fois, dans un château très éloigné, une princesse qui s’appelait Hélène.\r\n"
    u"Elle aimait les fêtes, les gâteaux à 5 € et les œuvres d’art — surtout l’été.\r\n";
const std::u16string german =
    u"# Über den Wolken\n\nGrößere Straßen führen nach Süden; die Bäume blühen früh im März.\r"
    u"Die Kinder spielen draußen am Fluss, und die Wölfe heulen über dem Tal.\n";
const std::u16string japanese =
    u"# 吾輩は猫である\n\n名前はまだ無い。どこで生れたかとんと見当がつかぬ。\r\n"
    u"何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。\n";

} // namespace

TEST(TextFileCodec, ByteOrderMarkTable) {
    const auto marks = TextFileCodec::byteOrderMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].encoding, StringEncoding::utf8());
    EXPECT_EQ(marks[0].bytes, "\xEF\xBB\xBF");
    EXPECT_EQ(marks[1].encoding, StringEncoding::utf16LittleEndian());
    EXPECT_EQ(marks[1].bytes, "\xFF\xFE");
    EXPECT_EQ(marks[2].encoding, StringEncoding::utf16BigEndian());
    EXPECT_EQ(marks[2].bytes, "\xFE\xFF");
    EXPECT_EQ(TextFileFormat::utf8(), TextFileFormat(StringEncoding::utf8(), false));
}

// Decoding a file and writing the text back in the format it was read in gives the same bytes.
TEST(TextFileCodec, RoundTrip) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text; // expected text
        TextFileFormat format;
    };
    const StringEncoding& utf8 = StringEncoding::utf8();
    const StringEncoding& utf16LE = StringEncoding::utf16LittleEndian();
    const StringEncoding& utf16BE = StringEncoding::utf16BigEndian();
    const Case cases[] = {
        {"UTF-8", encoded("UTF-8", mixedLineEnds), mixedLineEnds, {utf8, false}},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF" + encoded("UTF-8", mixedLineEnds),
         mixedLineEnds,
         {utf8, true}},
        {"UTF-16LE with mark",
         "\xFF\xFE" + encoded("UTF-16LE", mixedLineEnds + u"\U0001F600"),
         mixedLineEnds + u"\U0001F600",
         {utf16LE, true}},
        {"UTF-16BE with mark",
         "\xFE\xFF" + encoded("UTF-16BE", mixedLineEnds + u"\U0001F600"),
         mixedLineEnds + u"\U0001F600",
         {utf16BE, true}},
        {"ISO Latin-1",
         encoded("ISO-8859-1", german),
         german,
         {StringEncoding::isoLatin1(), false}},
        {"Windows-1252",
         encoded("windows-1252", french),
         french,
         {encodingNamed("windows-1252"), false}},
        {"Shift_JIS",
         encoded("Shift_JIS", japanese),
         japanese,
         {encodingNamed("Shift_JIS"), false}},
        {"ASCII is UTF-8", "plain\r\nASCII\r", u"plain\r\nASCII\r", {utf8, false}},
        {"empty", "", u"", {utf8, false}},
        {"lone UTF-8 mark", "\xEF\xBB\xBF", u"", {utf8, true}},
        {"lone UTF-16LE mark", "\xFF\xFE", u"", {utf16LE, true}},
        {"lone UTF-16BE mark", "\xFE\xFF", u"", {utf16BE, true}},
        // Row 2 wins over any reading as UTF-32.
        {"FF FE 00 00", "\xFF\xFE\0\0"s, u"\0"s, {utf16LE, true}},
        // A second mark after the first is text.
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF", u"\uFEFF", {utf8, true}},
        // The marks' bytes are characters when the rest does not fit the mark's encoding.
        {"UTF-16LE mark, odd length",
         "\xFF\xFE"
         "A",
         u"\u00FF\u00FE"
         "A",
         {StringEncoding::isoLatin1(), false}},
        {"UTF-16BE mark, lone surrogate",
         "\xFE\xFF\xD8\0"s,
         u"\u00FE\u00FF\u00D8\0"s,
         {StringEncoding::isoLatin1(), false}},
        {"UTF-8 mark, invalid UTF-8",
         "\xEF\xBB\xBF\xFF",
         u"\u00EF\u00BB\u00BF\u00FF",
         {StringEncoding::isoLatin1(), false}},
        {"invalid UTF-8", "a\xC3(b\x80", u"a\u00C3(b\u0080", {StringEncoding::isoLatin1(), false}},
        // UTF-16 without a mark whose bytes are valid UTF-8 too: ASCII beside NULs.
        {"ASCII in UTF-16LE", encoded("UTF-16LE", asciiMarkdown), asciiMarkdown, {utf16LE, false}},
        {"ASCII in UTF-16BE", encoded("UTF-16BE", asciiMarkdown), asciiMarkdown, {utf16BE, false}},
        {"one character in UTF-16LE", "A\0"s, u"A", {utf16LE, false}},
        {"one character in UTF-16BE", "\0A"s, u"A", {utf16BE, false}},
        // U+4E2D is 2D 4E: ASCII in either order, so only half of the units hold a NUL.
        {"ASCII and CJK in UTF-16LE",
         encoded("UTF-16LE", u"a\u4E2Db\u4E2D"),
         u"a\u4E2Db\u4E2D",
         {utf16LE, false}},
        {"ASCII and CJK in UTF-16BE",
         encoded("UTF-16BE", u"a\u4E2D\u4E2Db"),
         u"a\u4E2D\u4E2Db",
         {utf16BE, false}},
        // UTF-8 with NULs that do not make UTF-16 stays UTF-8.
        {"UTF-8 with a few NULs",
         "# Notes\0\n\nText\0 and more\0\r\n"s,
         u"# Notes\0\n\nText\0 and more\0\r\n"s,
         {utf8, false}},
        {"NUL-separated words", "ab\0cd\0ef\0gh\0"s, u"ab\0cd\0ef\0gh\0"s, {utf8, false}},
        {"odd length", "a\0b\0c"s, u"a\0b\0c"s, {utf8, false}},
        {"NULs in both bytes alike", "\0\0\0\0a\0\0b"s, u"\0\0\0\0a\0\0b"s, {utf8, false}},
        {"only NULs", "\0\0"s, u"\0\0"s, {utf8, false}},
        // 61 00 3D D8 80 00 is valid UTF-8 ('a', NUL, '=', U+0600, NUL) but in UTF-16LE holds an
        // unpaired high surrogate.
        {"unpaired surrogate in UTF-16LE", "a\0=\xD8\x80\0"s, u"a\0=\u0600\0"s, {utf8, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFileCodec::Decoded decoded = TextFileCodec::decode(c.bytes);
        EXPECT_TRUE(decoded.text == c.text);
        EXPECT_EQ(decoded.format.encoding.name(), c.format.encoding.name());
        EXPECT_EQ(decoded.format.hasByteOrderMark, c.format.hasByteOrderMark);
        const TextFileCodec::Encoded encoded = TextFileCodec::encode(decoded.text, decoded.format);
        EXPECT_EQ(hex(encoded.data), hex(c.bytes));
        EXPECT_EQ(encoded.format, decoded.format);
    }
}

TEST(TextFileCodec, Encode) {
    struct Case {
        const char* name;
        std::u16string text;
        TextFileFormat format;
        std::string data;
        TextFileFormat returned;
    };
    const StringEncoding& latin1 = StringEncoding::isoLatin1();
    const TextFileFormat& utf8 = TextFileFormat::utf8();
    const TextFileFormat shiftJISWithMark(encodingNamed("Shift_JIS"), true);
    const Case cases[] = {
        {"empty with UTF-8 mark",
         u"",
         {StringEncoding::utf8(), true},
         "\xEF\xBB\xBF",
         {StringEncoding::utf8(), true}},
        {"UTF-16BE with mark",
         u"A\r\n",
         {StringEncoding::utf16BigEndian(), true},
         "\xFE\xFF\0A\0\r\0\n"s,
         {StringEncoding::utf16BigEndian(), true}},
        {"UTF-16LE without mark",
         u"A",
         {StringEncoding::utf16LittleEndian(), false},
         "A\0"s,
         {StringEncoding::utf16LittleEndian(), false}},
        // No row for the encoding: no mark, and the format comes back as given.
        {"Latin-1 with mark", u"caf\u00E9", {latin1, true}, "caf\xE9", {latin1, true}},
        {"Shift_JIS with mark", u"\u3042", shiftJISWithMark, "\x82\xA0", shiftJISWithMark},
        // A character the encoding cannot hold: UTF-8 without a mark.
        {"euro in Latin-1", u"5 \u20AC\r\n", {latin1, false}, "5 \xE2\x82\xAC\r\n", utf8},
        {"Thai in Shift_JIS with mark", u"\u0E01", shiftJISWithMark, "\xE0\xB8\x81", utf8},
        // An unpaired surrogate fits no encoding; it alone is replaced.
        {"lone surrogate",
         u"a\xD800"
         "b\U0001F600",
         {StringEncoding::utf16LittleEndian(), true},
         "a\xEF\xBF\xBD"
         "b\xF0\x9F\x98\x80",
         utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFileCodec::Encoded encoded = TextFileCodec::encode(c.text, c.format);
        EXPECT_EQ(hex(encoded.data), hex(c.data));
        EXPECT_EQ(encoded.format, c.returned);
    }
}

// Whatever the bytes, decoding yields a text, and writing it back in the format it was read in
// gives exactly the same bytes: opening and saving a file never changes it.
TEST(TextFileCodec, AnyBytesDecodeAndRoundTrip) {
    std::mt19937 random(1217);
    for (int count = 0; count < 3000; ++count) {
        const int shape = count % 4;
        std::string bytes(random() % 400, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const unsigned value = random();
            switch (shape) {
            case 0: // any byte
                bytes[i] = static_cast<char>(value);
                break;
            case 1: // mostly ASCII with a few high bytes, as a text in a legacy encoding
                bytes[i] = static_cast<char>(value % 16 == 0 ? 0x80 | value >> 8 : 32 + value % 95);
                break;
            case 2: // zero bytes in every other place, as UTF-16 without a mark
                bytes[i] = static_cast<char>(i % 2 == 1 ? 0 : value);
                break;
            default: // a mark and then anything
                bytes[i] = static_cast<char>(value);
                break;
            }
        }
        if (shape == 3)
            bytes.insert(0, TextFileCodec::byteOrderMarks()[random() % 3].bytes);
        const TextFileCodec::Decoded decoded = TextFileCodec::decode(bytes);
        const TextFileCodec::Encoded encoded = TextFileCodec::encode(decoded.text, decoded.format);
        ASSERT_EQ(hex(encoded.data), hex(bytes)) << "buffer " << count;
        ASSERT_EQ(encoded.format, decoded.format) << "buffer " << count;
    }
}

/*
 * Builds Markdown text from a seeded random stream, so that the same size and seed repeat it
 * exactly. Generator writes front matter, then whole sections until the byte and UTF-16 targets
 * are both met; its text goes through append, which keeps the UTF-16 count in step. The choices
 * all draw from one Random, so adding, dropping or reordering a single draw changes the text after
 * it. The free functions on top convert to UTF-16, keep finished texts per size, or set a shared
 * text between two others.
 */
#include "support/CorpusGenerator.hpp"

#include "platform/foundation/Unicode.hpp"

#include <array>
#include <map>
#include <string_view>

namespace quillmere::bench {
namespace {

// SplitMix64: small, fast and the same everywhere (the standard distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // The state steps by an odd constant and wraps, passing through all 2^64 values before it
    // repeats, so any seed works, zero included.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // A number in [0, bound).
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    bool chance(std::size_t percent) { return below(100) < percent; }
    // `items` must not be empty: the bound would be 0, and below would divide by it.
    template <typename Container> const auto& pick(const Container& items) {
        return items[below(std::size(items))];
    }

private:
    std::uint64_t state_;
};

// Picked by index, so adding or moving an entry changes the generated texts. The accented, CJK and
// emoji entries make the byte and UTF-16 counts differ: "日本語" is 9 bytes but 3 units.
constexpr std::array<std::string_view, 48> words{
    "the",     "editor",  "renders", "markdown", "text",    "with",   "a",        "column",
    "of",      "layout",  "and",     "tables",   "that",    "scroll", "sideways", "when",
    "they",    "grow",    "wide",    "parser",   "keeps",   "every",  "source",   "range",
    "exact",   "in",      "UTF-16",  "offsets",  "café",    "naïve",  "Straße",   "déjà",
    "vu",      "日本語",  "の",      "文章",     "emoji",   "🙂",   "👍🏽", "document",
    "outline", "heading", "words",   "count",    "quickly", "while",  "typing",   "pauses"};

constexpr std::array<std::string_view, 6> languages{"swift", "python", "json", "c++", "sh", ""};
constexpr std::array<std::string_view, 5> callouts{"NOTE", "TIP", "IMPORTANT", "WARNING",
                                                   "CAUTION"};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : random_(seed) {}

    // Call it once per Generator, as it moves the text out. A target of 0 is met from the start,
    // so callers pass 0 for the size they do not ask for. The sizes are looked at only between
    // sections, so the text can run past its target by much of a section.
    std::string build(std::size_t bytes, std::size_t utf16Units) {
        frontMatter();
        while (out_.size() < bytes || utf16Units_ < utf16Units)
            section();
        return std::move(out_);
    }

private:
    // Counts UTF-16 units by the lead bytes of the UTF-8: "é" (C3 A9) adds 1 and "🙂" (F0 9F 99 82)
    // adds 2, the surrogate pair. Continuation bytes, 80 to BF, add nothing.
    void append(std::string_view text) {
        out_ += text;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80 || (byte >= 0xC0 && byte < 0xF0))
                ++utf16Units_;
            else if (byte >= 0xF0)
                utf16Units_ += 2;
        }
    }

    void word() { append(random_.pick(words)); }

    // A run of words with inline constructs sprinkled in.
    void sentence(std::size_t count) {
        // `count` is in items, not words: a link is one item with several words. No item holds a
        // line break, so headings, list items and quoted lines can use a sentence as a single
        // line.
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                append(" ");
            inlineItem(i == 0);
        }
        append(".");
    }

    void inlineItem(bool capital) {
        // Ten of the 40 draws give a construct and the other 30 a plain word, so about one item in
        // four is marked up.
        switch (random_.below(40)) {
        case 0:
            // The comma operators run left to right, which fixes the order of the draws. As
            // arguments of one call they could be evaluated in another order by another compiler,
            // and the text would differ.
            append("*"), word(), append(" "), word(), append("*");
            break;
        case 1:
            append("**"), word(), append("**");
            break;
        case 2:
            append("`"), word(), append("()`");
            break;
        case 3:
            append("["), word(), append(" "), word(), append("](https://example.com/"), word(),
                append(")");
            break;
        case 4:
            append("~~"), word(), append("~~");
            break;
        case 5:
            append("![diagram of "), word(), append("](images/"), word(), append(".png)");
            break;
        case 6:
            append("<kbd>"), word(), append("</kbd>");
            break;
        case 7:
            append("_"), word(), append("_");
            break;
        case 8:
            append("^["), word(), append(" "), word(), append("](inflect: true)");
            break;
        case 9:
            append("``a `tick` b``");
            break;
        default:
            if (capital)
                append("The ");
            word();
        }
    }

    void paragraph() {
        const std::size_t sentences = 1 + random_.below(4);
        for (std::size_t i = 0; i < sentences; ++i) {
            if (i > 0)
                append(random_.chance(30) ? "\n" : " ");
            sentence(5 + random_.below(12));
        }
        append("\n\n");
    }

    void heading() {
        if (random_.chance(15)) {
            sentence(2 + random_.below(4));
            append(random_.chance(50) ? "\n=====\n\n" : "\n-----\n\n");
            return;
        }
        append(std::string(1 + random_.below(4), '#'));
        append(" ");
        sentence(2 + random_.below(5));
        append("\n\n");
    }

    // Nests by calling itself after an item, down to depth 2 at most. The indentation follows this
    // list's own marker, 2 spaces a level for bullets and 3 for numbers, so a numbered list at
    // depth 2 starts 6 spaces in.
    void list(std::size_t depth) {
        const bool ordered = random_.chance(35);
        const bool tasks = !ordered && random_.chance(30);
        const std::size_t items = 2 + random_.below(4);
        for (std::size_t i = 0; i < items; ++i) {
            append(std::string(depth * (ordered ? 3 : 2), ' '));
            append(ordered ? std::to_string(i + 1) + ". " : "- ");
            if (tasks)
                append(random_.chance(50) ? "[x] " : "[ ] ");
            sentence(3 + random_.below(8));
            append("\n");
            if (depth < 2 && random_.chance(20))
                list(depth + 1);
        }
        // Only the outermost list ends with a blank line: one after a nested list would make the
        // list around it loose.
        if (depth == 0)
            append("\n");
    }

    void table() {
        static constexpr std::array<std::string_view, 4> alignments{"---", ":--", ":-:", "--:"};
        const std::size_t columns = 2 + random_.below(4);
        const std::size_t rows = 2 + random_.below(7);
        for (std::size_t row = 0; row < rows + 2; ++row) {
            append("|");
            for (std::size_t column = 0; column < columns; ++column) {
                append(" ");
                if (row == 1)
                    append(random_.pick(alignments));
                else if (random_.chance(10))
                    append("`"), word(), append("`");
                else
                    word(), append(" "), word();
                append(" |");
            }
            append("\n");
        }
        append("\n");
    }

    void quote() {
        if (random_.chance(40))
            append("> [!"), append(random_.pick(callouts)), append("]\n");
        const std::size_t lines = 1 + random_.below(3);
        for (std::size_t i = 0; i < lines; ++i) {
            append("> ");
            sentence(4 + random_.below(10));
            append("\n");
        }
        if (random_.chance(25))
            append(">\n> > "), sentence(4), append("\n");
        append("\n");
    }

    void code() {
        // Indented code cannot interrupt a paragraph, so this form needs the blank line that the
        // block before it ends with.
        if (random_.chance(20)) {
            append("    let value = compute(42)\n    print(value)\n\n");
            return;
        }
        append("```"), append(random_.pick(languages)), append("\n");
        const std::size_t lines = 2 + random_.below(10);
        for (std::size_t i = 0; i < lines; ++i) {
            append(std::string(4 * random_.below(3), ' '));
            append("let "), word(), append(" = call(\""), word(), append("\", "),
                append(std::to_string(random_.below(1000))), append(")\n");
        }
        append("```\n\n");
    }

    void html() {
        // The blank line after the summary ends the HTML block, so the sentence is parsed as
        // Markdown and the closing tag opens an HTML block of its own.
        append("<details>\n<summary>"), word(), append(" "), word(), append("</summary>\n\n"),
            sentence(8), append("\n\n</details>\n\n");
    }

    void section() {
        heading();
        const std::size_t blocks = 3 + random_.below(6);
        for (std::size_t i = 0; i < blocks; ++i) {
            // The limits are cumulative: a draw of 60 passes 40 and 55 and falls under 65, a
            // table, so tables get 10 in 100. Each block ends with a blank line; without it the
            // "---" below would turn a paragraph above it into a setext heading.
            const std::size_t choice = random_.below(100);
            if (choice < 40)
                paragraph();
            else if (choice < 55)
                list(0);
            else if (choice < 65)
                table();
            else if (choice < 75)
                quote();
            else if (choice < 87)
                code();
            else if (choice < 92)
                html();
            else if (choice < 96)
                append("---\n\n");
            else
                append("Paragraph with a hard break  \nand a\\\nbackslash break.\n\n");
        }
    }

    void frontMatter() {
        append("---\ntitle: Generated corpus\ntags: [markdown, benchmark]\n---\n");
    }

    Random random_;
    std::string out_;
    std::size_t utf16Units_ = 0;
};

} // namespace

std::string generateMarkdownCorpus(std::size_t bytes, std::uint64_t seed) {
    return Generator(seed).build(bytes, 0);
}

namespace {

// make(size), made once per size and kept in `texts` for the life of the program.
template <class Text, class Make>
const Text& cached(std::map<std::size_t, Text>& texts, std::size_t size, Make make) {
    // A new size gets an empty text here, which stands for "not made yet"; a generated text has at
    // least its front matter. References handed out earlier stay valid, as std::map does not move
    // its elements.
    auto& text = texts[size];
    if (text.empty())
        text = make(size);
    return text;
}

} // namespace

const std::string& cachedMarkdownCorpus(std::size_t bytes) {
    static std::map<std::size_t, std::string> texts;
    return cached(texts, bytes, [](std::size_t size) { return generateMarkdownCorpus(size); });
}

const std::u16string& cachedMarkdownCorpusUTF16(std::size_t utf16Units) {
    static std::map<std::size_t, std::u16string> texts;
    return cached(texts, utf16Units,
                  [](std::size_t size) { return generateMarkdownCorpusUTF16(size); });
}

std::u16string generateMarkdownCorpusUTF16(std::size_t utf16Units, std::uint64_t seed) {
    return platform::utf16FromUTF8(Generator(seed).build(0, utf16Units));
}

} // namespace quillmere::bench

namespace quillmere::bench {

CorpusAround generateMarkdownCorpusAroundUTF16(std::size_t utf16Units, std::size_t sharedUnits) {
    CorpusAround corpus;
    const std::u16string shared = generateMarkdownCorpusUTF16(sharedUnits);
    // Half of what is missing goes on each side. For 1000 units around a shared text of 401,
    // padding is 299, and 299 + 2 + 401 + 2 + 299 with the line breaks makes at least 1003.
    const std::size_t padding = utf16Units > shared.size() ? (utf16Units - shared.size()) / 2 : 0;
    if (padding > 0)
        corpus.text = generateMarkdownCorpusUTF16(padding, corpusSeed + 1) + u"\n\n";
    // Taken before `shared` is appended, while the length of the text is still the offset at which
    // it will start.
    corpus.shared = platform::Range(static_cast<std::int64_t>(corpus.text.size()),
                                    static_cast<std::int64_t>(shared.size()));
    corpus.text += shared;
    if (padding > 0)
        corpus.text += u"\n\n" + generateMarkdownCorpusUTF16(padding, corpusSeed + 2);
    return corpus;
}

} // namespace quillmere::bench

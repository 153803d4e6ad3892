/*
 * Pairs a UTF-16 text with its attribute runs and answers queries on both: substrings, paragraph
 * bounds, attributes at an index, and walks over a range. text_ and runs_ must cover the same
 * number of units, because an index checked against the text's length is used directly to search
 * the runs. Ranges from callers pass through clamped() first. Neighbouring runs may hold equal
 * dictionaries, so the queries for longest ranges, the enumerations and the comparison join them
 * as they go.
 */
#include "platform/text/AttributedString.hpp"

#include "platform/foundation/TextLines.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/graphics/Color.hpp"
#include "platform/graphics/Font.hpp"

#include <algorithm>
#include <sstream>

namespace platform {

// append() ignores a length of zero, so an empty string has no runs and its attributes are
// dropped. The length has to come from length(), as the parameter has already been moved from.
AttributedString::AttributedString(std::u16string string, const AttributeDictionary& attributes)
    : text_(std::move(string)) {
    runs_.append(length(), attributes);
}

std::u16string AttributedString::substring(Range range) const {
    return text_.substring(clamped(range));
}

// Widens the range to whole paragraphs, terminators included: back to just after the previous
// terminator, then forward past the next one. In "a\r\nb" the empty range at 2 lies between CR and
// LF: start steps back to 1 and on to 0, last is the LF at 2, and the result is {0, 3}.
Range AttributedString::paragraphRangeFor(Range range) const {
    range = clamped(range);
    const std::int64_t size = length();
    const auto isCRLFAt = [&](std::int64_t cr) {
        return cr >= 0 && cr + 1 < size && text_.at(cr) == u'\r' && text_.at(cr + 1) == u'\n';
    };
    // A position between CR and LF lies inside that terminator: its paragraph is the CR's.
    std::int64_t start = range.location;
    if (isCRLFAt(start - 1))
        --start;
    while (start > 0 && !isParagraphTerminator(text_.at(start - 1)))
        --start;
    // The last unit inside the range, not the one after it: for {0, 2} in "a\nb" this is the
    // terminator at 1, so the second paragraph stays out. An empty range uses its position, which
    // can equal size; hence the bounds tests before each at().
    std::int64_t last = range.length > 0 ? range.max() - 1 : range.location;
    if (last < size && text_.at(last) == u'\n' && isCRLFAt(last - 1))
        return {start, last + 1 - start};
    while (last < size && !isParagraphTerminator(text_.at(last)))
        ++last;
    // The last paragraph has no terminator. At the end of a text that closes with a terminator,
    // start equals size and the result is empty.
    if (last == size)
        return {start, size - start};
    return {start, (isCRLFAt(last) ? last + 2 : last + 1) - start};
}

// Cuts a range to the text; a negative length counts as zero. With a length of 10, {-3, 5} becomes
// {0, 2}, since three of its units lie before the text, {8, 5} becomes {8, 2} and {12, 5} becomes
// {10, 0}.
Range AttributedString::clamped(Range range) const {
    const std::int64_t location = std::clamp<std::int64_t>(range.location, 0, length());
    // Units of the range from location on, computed without overflowing on extreme values.
    std::int64_t covered = std::max<std::int64_t>(range.length, 0);
    if (range.location < 0)
        covered = std::max<std::int64_t>(covered + range.location, 0);
    return {location, std::min(covered, length() - location)};
}

// Reports the single stored run around index, which can be shorter than the stretch of equal
// attributes. An index outside the text gives no attributes and an empty range at the nearest end.
AttributeDictionary AttributedString::attributes(std::int64_t index, Range* effectiveRange) const {
    if (index < 0 || index >= length()) {
        if (effectiveRange)
            *effectiveRange = {std::clamp<std::int64_t>(index, 0, length()), 0};
        return {};
    }
    const std::size_t run = runs_.indexAt(index);
    if (effectiveRange)
        *effectiveRange = runs_.rangeOf(run);
    return runs_.attributesOf(run);
}

// Starts from the run at index and takes in equal neighbours on both sides until one differs or
// inRange is passed. With equal runs [0,3) and [3,6), then a different one, index 4 within [1,8)
// reaches [0,6), which the final intersection cuts to [1,6).
AttributeDictionary AttributedString::attributes(std::int64_t index, Range* longestEffectiveRange,
                                                 Range inRange) const {
    inRange = clamped(inRange);
    if (index < 0 || index >= length()) {
        if (longestEffectiveRange)
            *longestEffectiveRange = {std::clamp<std::int64_t>(index, 0, length()), 0};
        return {};
    }
    const std::size_t run = runs_.indexAt(index);
    const AttributeDictionary& found = runs_.attributesOf(run);
    if (longestEffectiveRange) {
        std::int64_t start = runs_.rangeOf(run).location;
        std::int64_t end = runs_.rangeOf(run).max();
        for (std::size_t i = run; i > 0 && start > inRange.location; --i) {
            if (!(runs_.attributesOf(i - 1) == found))
                break;
            start = runs_.rangeOf(i - 1).location;
        }
        for (std::size_t i = run + 1; i < runs_.count() && end < inRange.max(); ++i) {
            if (!(runs_.attributesOf(i) == found))
                break;
            end = runs_.rangeOf(i).max();
        }
        *longestEffectiveRange = intersectionRange({start, end - start}, inRange);
    }
    return found;
}

AttributeValue AttributedString::attribute(std::string_view key, std::int64_t index,
                                           Range* effectiveRange) const {
    // Without a range to report, the neighbours need not be compared.
    if (!effectiveRange)
        return attributes(index).get(key);
    // The effective range of one key spans neighbouring runs that agree on it.
    return attribute(key, index, effectiveRange, Range(0, length()));
}

// Compares only the value under key, so runs that differ in other attributes still join: one font
// over [0,4) and [4,7) gives [0,7) even if just the second run has a colour. Empty values compare
// equal, so a stretch without a value is reported as one range too.
AttributeValue AttributedString::attribute(std::string_view key, std::int64_t index,
                                           Range* longestEffectiveRange, Range inRange) const {
    inRange = clamped(inRange);
    if (index < 0 || index >= length()) {
        if (longestEffectiveRange)
            *longestEffectiveRange = {std::clamp<std::int64_t>(index, 0, length()), 0};
        return {};
    }
    const std::size_t run = runs_.indexAt(index);
    AttributeValue found = runs_.attributesOf(run).get(key);
    if (longestEffectiveRange) {
        std::int64_t start = runs_.rangeOf(run).location;
        std::int64_t end = runs_.rangeOf(run).max();
        for (std::size_t i = run; i > 0 && start > inRange.location; --i) {
            if (!(runs_.attributesOf(i - 1).get(key) == found))
                break;
            start = runs_.rangeOf(i - 1).location;
        }
        for (std::size_t i = run + 1; i < runs_.count() && end < inRange.max(); ++i) {
            if (!(runs_.attributesOf(i).get(key) == found))
                break;
            end = runs_.rangeOf(i).max();
        }
        *longestEffectiveRange = intersectionRange({start, end - start}, inRange);
    }
    return found;
}

void AttributedString::enumerateAttributes(Range inRange, const AttributesVisitor& fn) const {
    inRange = clamped(inRange);
    if (inRange.empty())
        return;
    // One search for the first run, then the runs in order: in a long text each search is a
    // walk over a large array, which a range of a few runs need not repeat.
    std::size_t run = runs_.indexAt(inRange.location);
    bool stop = false;
    while (run < runs_.count() && !stop) {
        const Range first = runs_.rangeOf(run);
        if (first.location >= inRange.max())
            break;
        // Equal neighbours make one range, as attributes(index, &range, inRange) gives it.
        const AttributeDictionary found = runs_.attributesOf(run);
        // No walk to the left is needed, since whatever lies before inRange is cut off below. The
        // inner loop begins by advancing run, so each round moves on even when nothing joins.
        std::int64_t end = first.max();
        for (++run; run < runs_.count() && end < inRange.max(); ++run) {
            if (!(runs_.attributesOf(run) == found))
                break;
            end = runs_.rangeOf(run).max();
        }
        fn(found, intersectionRange({first.location, end - first.location}, inRange), stop);
    }
}

void AttributedString::enumerateAttribute(std::string_view key, Range inRange,
                                          const AttributeVisitor& fn) const {
    inRange = clamped(inRange);
    std::int64_t index = inRange.location;
    bool stop = false;
    // Stretches where key has no value are visited too, with an empty value. Each range holds
    // index, so its end lies further on and the loop advances.
    while (index < inRange.max() && !stop) {
        Range range;
        AttributeValue found = attribute(key, index, &range, inRange);
        fn(found, range, stop);
        index = range.max();
    }
}

AttributedString AttributedString::attributedSubstring(Range range) const {
    // Clamped once for both parts, so that text and runs are cut at the same units.
    range = clamped(range);
    AttributedString result;
    result.text_ = TextBuffer(text_.substring(range));
    result.runs_.replace(Range(0, 0), runs_, range);
    return result;
}

// Compares attributes by the characters they cover, not run by run, so two strings whose runs are
// split differently can still be equal. The texts are compared first; after that every index of a
// is also valid in b.
bool operator==(const AttributedString& a, const AttributedString& b) {
    if (!(a.text_ == b.text_))
        return false;
    bool equal = true;
    a.enumerateAttributes(
        Range(0, a.length()), [&](const AttributeDictionary& attributes, Range range, bool& stop) {
            Range other;
            // Equal runs must cover the same characters on both sides.
            for (std::int64_t i = range.location; i < range.max(); i = other.max()) {
                // other is the stretch of b around i, kept within range. If b changes at 3 inside
                // a range [0,6), the first step covers [0,3) and the next compares from 3.
                if (!(b.attributes(i, &other, range) == attributes)) {
                    equal = false;
                    stop = true;
                    return;
                }
            }
        });
    return equal;
}

namespace {

// A short readable form of a value for dumps.
void describe(std::ostream& out, const AttributeValue& value) {
    // get() matches the stored type exactly, so at most one of these value tests succeeds.
    // Booleans are stored as integers and print as 1 or 0; a type without a case of its own prints
    // its type name.
    if (const std::int64_t* integer = value.get<std::int64_t>())
        out << *integer;
    else if (const double* number = value.get<double>())
        out << *number;
    else if (const std::string* text = value.get<std::string>())
        out << '"' << *text << '"';
    else if (const URL* url = value.get<URL>())
        out << '<' << url->string() << '>';
    else if (const Font* font = value.get<Font>())
        out << "Font(" << font->fontName() << ' ' << font->pointSize() << ')';
    else if (const Color* color = value.get<Color>()) {
        if (color->isDynamic()) {
            out << "Color(" << color->name() << ')';
        } else {
            const RGBA c = color->components();
            out << "Color(" << c.red << ',' << c.green << ',' << c.blue << ',' << c.alpha << ')';
        }
    } else if (auto style = value.paragraphStyle())
        out << "ParagraphStyle(head " << style->headIndent() << ", blocks "
            << style->textBlocks().size() << ')';
    else if (value.attachment())
        out << "TextAttachment";
    else
        out << '<' << value.type().name() << '>';
}

} // namespace

// Writes one line per stored run with its half-open range, without joining equal neighbours. Two
// strings that compare equal can therefore give different dumps.
std::string AttributedString::dumpRuns() const {
    std::ostringstream out;
    for (std::size_t i = 0; i < runs_.count(); ++i) {
        const Range range = runs_.rangeOf(i);
        out << '[' << range.location << ',' << range.max() << ')';
        for (const auto& [key, value] : runs_.attributesOf(i)) {
            out << ' ' << key << '=';
            describe(out, value);
        }
        out << '\n';
    }
    return out.str();
}

} // namespace platform

#pragma once

// Continuous spell checking for text views, on Enchant 2 with the desktop's dictionaries. Words
// are checked lazily, when the text view draws or asks for the visible text; each distinct word
// is checked once and remembered, so scrolling back and redrawing costs a lookup.

#include "platform/foundation/Range.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class TextView;

class SpellChecker {
public:
    // Uses the dictionary of the locale's language (LANG), else English (en_US).
    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Whether a dictionary was found; without one nothing is ever misspelt.
    bool isAvailable() const;
    // The language tag of the dictionary in use ("en_US"), or empty.
    const std::string& language() const { return language_; }

    // The misspelt words that the range touches, in text order.
    std::vector<Range> misspellings(TextView& view, Range range);
    bool isMisspelled(std::u16string_view word);
    std::vector<std::u16string> suggestions(std::u16string_view word);
    // Accepts the word from now on, in the user's personal dictionary.
    void addToDictionary(std::u16string_view word);
    // The text changed: nothing to do, results are per word, kept while the dictionary lasts.
    void textDidChange(Range, std::int64_t) {}

private:
public:
    struct Dictionary; // an Enchant dictionary, shared per language

private:
    Dictionary* dictionary_ = nullptr; // shared by every checker; null: no dictionary
    std::string language_;
    std::unordered_map<std::u16string, bool> known_; // word → misspelt
};

} // namespace platform

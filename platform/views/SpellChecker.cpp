#include "platform/views/SpellChecker.hpp"

#include "platform/foundation/TextLines.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/TextView.hpp"

#include <enchant.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace platform {

// One Enchant broker for the process and one dictionary per language: loading a dictionary
// reads megabytes, so every text view shares it. They live until the process ends.
struct SpellChecker::Dictionary {
    EnchantDict* dict = nullptr;
};

namespace {

struct Registry {
    EnchantBroker* broker = enchant_broker_init();
    std::map<std::string, std::unique_ptr<SpellChecker::Dictionary>> dictionaries;
    ~Registry() {
        for (auto& [tag, dictionary] : dictionaries)
            enchant_broker_free_dict(broker, dictionary->dict);
        if (broker)
            enchant_broker_free(broker);
    }
};

Registry& registry() {
    static Registry shared;
    return shared;
}

bool endsAddress(char16_t c) {
    switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\r':
    case u'<':
    case u'>':
    case u'"':
    case u'`':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'\u00a0':
        return true;
    default:
        return false;
    }
}

// How far past the range asked about the read goes to find the ends of the words and addresses
// that cross its edges.
constexpr std::int64_t boundaryReach = 1024;

bool isAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Whether a run of text between spaces and brackets is a web or mail address: "https://…",
// "www.…", or a name with a host after an "@" that has a dot in it ("name@example.org", not
// "@name" or "a@b").
bool isAddress(std::u16string_view token) {
    if (token.substr(0, 4) == u"www.")
        return true;
    const std::size_t scheme = token.find(u"://");
    if (scheme != std::u16string_view::npos && scheme > 0 && isAsciiAlnum(token[scheme - 1]))
        return true;
    const std::size_t at = token.find(u'@');
    if (at == std::u16string_view::npos || at == 0)
        return false;
    const std::u16string_view host = token.substr(at + 1);
    const std::size_t dot = host.find(u'.');
    return !host.empty() && isAsciiAlnum(host.front()) && dot != std::u16string_view::npos &&
           dot + 1 < host.size();
}

// The spans of `text` that are web or mail addresses, in order: their parts are names, not
// words of a language. A span ends at a space or a bracket, so Markdown's "[text](https://…)"
// and "<https://…>" keep their text checked.
std::vector<std::pair<std::size_t, std::size_t>> addressSpans(std::u16string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsAddress(text[i]))
            continue;
        if (i > start && isAddress(text.substr(start, i - start)))
            spans.emplace_back(start, i);
        start = i + 1;
    }
    return spans;
}

std::string localeLanguage() {
    const char* lang = std::getenv("LANG");
    std::string tag = lang ? lang : "";
    tag = tag.substr(0, tag.find_first_of(".@"));
    return tag.empty() || tag == "C" || tag == "POSIX" ? "en_US" : tag;
}

} // namespace

SpellChecker::SpellChecker() {
    Registry& shared = registry();
    if (!shared.broker)
        return;
    for (const std::string& tag : {localeLanguage(), std::string("en_US"), std::string("en")}) {
        if (auto found = shared.dictionaries.find(tag); found != shared.dictionaries.end()) {
            dictionary_ = found->second.get();
            language_ = tag;
            return;
        }
        if (!enchant_broker_dict_exists(shared.broker, tag.c_str()))
            continue;
        EnchantDict* dict = enchant_broker_request_dict(shared.broker, tag.c_str());
        if (!dict)
            continue;
        auto& slot = shared.dictionaries[tag];
        slot = std::make_unique<Dictionary>(Dictionary{dict});
        dictionary_ = slot.get();
        language_ = tag;
        return;
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isAvailable() const { return dictionary_ != nullptr; }

bool SpellChecker::isMisspelled(std::u16string_view word) {
    if (!dictionary_ || word.empty())
        return false;
    const std::u16string key(word);
    if (auto found = known_.find(key); found != known_.end())
        return found->second;
    const std::string utf8 = utf8FromUTF16(word);
    const bool misspelt =
        enchant_dict_check(dictionary_->dict, utf8.c_str(), static_cast<ssize_t>(utf8.size())) > 0;
    known_.emplace(key, misspelt);
    return misspelt;
}

std::vector<Range> SpellChecker::misspellings(TextView& view, Range range) {
    std::vector<Range> found;
    if (!dictionary_)
        return found;
    const TextStorage* storage = view.textStorage();
    if (!storage)
        return found;
    // Only the words of the range are read: a paragraph may be the whole text, and a frame must
    // cost what it shows (words outside the drawn lines would also make their lines be laid
    // out). The stretch read reaches out to a character that ends addresses (a space, a bracket,
    // a line break), so that the words and addresses crossing its edges are whole; where none is
    // near, a word cut at its edge is left unchecked.
    const std::int64_t length = storage->length();
    std::int64_t from = std::clamp<std::int64_t>(range.location, 0, length);
    std::int64_t to = std::clamp<std::int64_t>(range.max(), from, length);
    const std::int64_t reachFrom = std::max<std::int64_t>(0, from - boundaryReach);
    while (from > reachFrom && !endsAddress(storage->characterAt(from - 1)))
        --from;
    const std::int64_t reachTo = std::min(length, to + boundaryReach);
    while (to < reachTo && !endsAddress(storage->characterAt(to)))
        ++to;
    const bool cutBefore = from > 0 && !endsAddress(storage->characterAt(from - 1));
    const bool cutAfter = to < length && !endsAddress(storage->characterAt(to));
    const Range stretch{from, to - from};
    if (stretch.empty())
        return found;
    const std::u16string text = storage->substring(stretch);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* words = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar*>(text.data()),
                                      static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return found;
    const auto addresses = addressSpans(text);
    auto address = addresses.begin();
    int32_t start = ubrk_first(words);
    for (int32_t end = ubrk_next(words); end != UBRK_DONE; start = end, end = ubrk_next(words)) {
        // Only letters: numbers, spaces and punctuation are never misspelt.
        const int32_t kind = ubrk_getRuleStatus(words);
        if (kind < UBRK_WORD_LETTER || kind >= UBRK_WORD_LETTER_LIMIT)
            continue;
        while (address != addresses.end() && address->second <= std::size_t(start))
            ++address;
        if (address != addresses.end() && address->first < std::size_t(end))
            continue;
        if ((cutBefore && start == 0) || (cutAfter && end == int32_t(text.size())))
            continue;
        const Range word{stretch.location + start, end - start};
        if (!view.shouldCheckSpelling(word))
            continue;
        if (isMisspelled(
                std::u16string_view(text).substr(std::size_t(start), std::size_t(end - start))))
            found.push_back(word);
    }
    ubrk_close(words);
    return found;
}

std::vector<std::u16string> SpellChecker::suggestions(std::u16string_view word) {
    std::vector<std::u16string> result;
    if (!dictionary_)
        return result;
    const std::string utf8 = utf8FromUTF16(word);
    size_t count = 0;
    char** list = enchant_dict_suggest(dictionary_->dict, utf8.c_str(),
                                       static_cast<ssize_t>(utf8.size()), &count);
    // A menu shows a handful, best first.
    for (size_t i = 0; i < count && i < 6; ++i)
        result.push_back(utf16FromUTF8(list[i]));
    if (list)
        enchant_dict_free_string_list(dictionary_->dict, list);
    return result;
}

void SpellChecker::addToDictionary(std::u16string_view word) {
    if (!dictionary_)
        return;
    const std::string utf8 = utf8FromUTF16(word);
    enchant_dict_add(dictionary_->dict, utf8.c_str(), static_cast<ssize_t>(utf8.size()));
    known_[std::u16string(word)] = false;
}

} // namespace platform

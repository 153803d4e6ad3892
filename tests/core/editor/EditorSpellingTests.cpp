// The editor checks the spelling of prose only: code, inline or in blocks, is left alone.

#include "core/editor/EditorTextView.hpp"

#include "core/render/Theme.hpp"
#include "platform/foundation/Unicode.hpp"
#include "platform/text/TextStorage.hpp"
#include "platform/views/SpellChecker.hpp"
#include "platform/views/Window.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::Range;

TEST(EditorSpelling, WordsInCodeAreNotChecked) {
    platform::SpellChecker probe;
    // Only the start of the language is compared, so any English variant will do, such as en_US or
    // en_GB.
    if (!probe.isAvailable() || probe.language().rfind("en", 0) != 0)
        GTEST_SKIP() << "no English Enchant dictionary installed (hunspell-en-us)";
    // The misspelt prose words stand before and after the code, so a check that stops at the first
    // code span or block misses the second one. The words in code are no English words either and
    // would be reported if they were looked up.
    const std::u16string text = u"A sentense with `qwzxy` in code.\n"
                                u"\n"
                                u"```\n"
                                u"qwzxq zzqx\n"
                                u"```\n"
                                u"\n"
                                u"Then mistaek.\n";
    auto storage = std::make_shared<platform::TextStorage>(text);
    const auto stack = quillmere::EditorTextView::make(storage, quillmere::Theme::standard());
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 820, 600));
    window->setContentView(stack.scrollView);
    const std::vector<Range> misspelt = stack.textView->misspelledRanges();
    std::vector<std::string> words;
    // The ranges count UTF-16 units, so each word is cut from the UTF-16 text before it is
    // converted.
    for (Range word : misspelt)
        words.push_back(platform::utf8FromUTF16(
            text.substr(std::size_t(word.location), std::size_t(word.length))));
    EXPECT_EQ(words, (std::vector<std::string>{"sentense", "mistaek"}));
}

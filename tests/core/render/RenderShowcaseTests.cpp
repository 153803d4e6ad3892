#include "RenderTestSupport.hpp"

#include "core/layout/ColumnTextContainer.hpp"
#include "core/layout/QuillmereLayoutManager.hpp"
#include "platform/text/LayoutSnapshot.hpp"
#include "platform/text/TextStorage.hpp"
#include "support/Fixtures.hpp"
#include "support/TemporaryDirectory.hpp"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;

// A reading column as the reading view sets it up: 820 points visible, a 720-point column.
struct ReadingSystem {
    std::shared_ptr<platform::TextStorage> storage;
    std::shared_ptr<QuillmereLayoutManager> layoutManager;
    std::shared_ptr<ColumnTextContainer> container;

    explicit ReadingSystem(const platform::AttributedString& text, double width = 820) {
        storage = std::make_shared<platform::TextStorage>(text);
        layoutManager = std::make_shared<QuillmereLayoutManager>();
        container = std::make_shared<ColumnTextContainer>(platform::Size{width, 1e7});
        container->visibleWidth = width;
        container->columnInset = std::max(28.0, std::floor((width - 720) / 2));
        container->edgeInset = 28;
        layoutManager->addTextContainer(container);
        storage->addLayoutManager(layoutManager);
    }
};

// The showcase uses every construct; it is laid out in an 820-point reading column and drawn
// in both appearances (set QM_SHOWCASE_PNG_DIR to keep the pictures).
TEST(RenderShowcase, LaysOutEveryConstructInBothAppearances) {
    const std::string path = testsupport::fixturePath("render/showcase.md");
    auto rendered = renderMarkdown(testsupport::readFixture("render/showcase.md"),
                                   platform::URL::fileURL(path));
    ASSERT_GT(rendered.attributedString->length(), 0);
    EXPECT_EQ(rendered.headings.size(), 10u);
    EXPECT_EQ(rendered.tables.size(), 1u);

    ReadingSystem system(*rendered.attributedString);
    system.layoutManager->ensureLayout();
    auto used = system.layoutManager->usedRect();
    EXPECT_GT(used.height(), 1000);
    EXPECT_LE(used.maxX(), 820);

    const testsupport::TemporaryDirectory scratch;
    std::filesystem::path directory = scratch.path();
    if (const char* dir = std::getenv("QM_SHOWCASE_PNG_DIR")) {
        directory = dir;
    }
    for (const auto* appearance : {&platform::Appearance::light(), &platform::Appearance::dark()}) {
        auto file = directory /
                    (std::string("showcase-") + (appearance->isDark() ? "dark" : "light") + ".png");
        EXPECT_TRUE(platform::writeLayoutPNG(*system.layoutManager, *appearance, file.string()));
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }
}

// Cells are as wide as their measured text: in the reading column each short cell keeps its
// text on one line (a header word must never break inside the word).
TEST(RenderShowcase, TableCellsAtNaturalWidthStayOnOneLine) {
    auto rendered = renderMarkdown("| Centre | Right |\n|:---:|---:|\n| centred | 123.45 |\n");
    ASSERT_EQ(rendered.tables.size(), 1u);
    ReadingSystem system(*rendered.attributedString);
    system.layoutManager->ensureLayout();

    int fragments = 0;
    system.layoutManager->enumerateLineFragments(
        rendered.tables.front().range, [&](platform::Rect, platform::Rect, platform::TextContainer*,
                                           platform::Range, bool&) { ++fragments; });
    EXPECT_EQ(fragments, 4); // two rows of two cells, one line each
}

} // namespace
} // namespace quillmere

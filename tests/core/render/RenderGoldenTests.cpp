#include "RenderDump.hpp"
#include "RenderTestSupport.hpp"
#include "support/Fixtures.hpp"
#include "support/Golden.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmere {
namespace {

using namespace quillmere::testing;

// Whole renderings of documents, dumped run by run and compared with the golden dumps kept
// beside their sources (tests/fixtures/render/<name>.golden; see support/Golden.hpp).
struct Document {
    const char* name;  // render/<name>.md
    const char* about; // the first line of its golden file
};

class RenderGolden : public ::testing::TestWithParam<Document> {};

TEST_P(RenderGolden, DumpMatches) {
    const std::string base = std::string("render/") + GetParam().name;
    // A fixed base URL keeps resolved links the same wherever the sources are.
    auto rendered = renderMarkdown(testsupport::readFixture(base + ".md"),
                                   platform::URL::fileURL("/docs/render/doc.md"));
    const std::string dump = RenderDump(rendered).dump();
    EXPECT_EQ(dump, testsupport::golden(base + ".golden", GetParam().about, dump));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RenderGolden,
    ::testing::Values(
        Document{"showcase", "Rendering of showcase.md: front matter, headings, callouts, lists, "
                             "code, tables, pictures and inline styles."},
        Document{"nesting", "Rendering of nesting.md: pictures in links, lists and quotes nested "
                            "deeply, and what each level indents."},
        Document{"quoted-lists", "Rendering of quoted-lists.md: bulleted, ordered and task lists "
                                 "inside quotes, and a quote inside a list item."},
        Document{"callouts", "Rendering of callouts.md: each kind of callout, their lists and "
                             "paragraphs, and markers that make no callout."},
        Document{"tables", "Rendering of tables.md: tables of many shapes, alignments, wrapped "
                           "cells, inline styles in cells and a table in a quote."},
        Document{"code-in-lists", "Rendering of code-in-lists.md: fenced and indented code in "
                                  "bulleted, ordered, nested and quoted list items."}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace quillmere

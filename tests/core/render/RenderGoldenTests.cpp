#include "RenderDump.hpp"
#include "RenderTestSupport.hpp"
#include "support/Fixtures.hpp"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace quillmere::testing;

// Whole renderings of rich documents, dumped run by run and compared with the dumps kept
// beside them. Set QM_UPDATE_GOLDEN=1 to write new dumps (then read the difference).
class RenderGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(RenderGolden, DumpMatches) {
    const std::string base = std::string("render/") + GetParam();
    // A fixed base URL keeps resolved links the same wherever the sources are.
    auto rendered = renderMarkdown(testsupport::readFixture(base + ".md"),
                                   platform::URL::fileURL("/docs/render/doc.md"));
    std::string dump = RenderDump(rendered).dump();
    if (std::getenv("QM_UPDATE_GOLDEN")) {
        std::ofstream(testsupport::fixturePath(base + ".golden")) << dump;
    }
    EXPECT_EQ(dump, testsupport::readFixture(base + ".golden"));
}

INSTANTIATE_TEST_SUITE_P(Documents, RenderGolden, ::testing::Values("showcase", "nesting"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace quillmere

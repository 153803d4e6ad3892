/*
 * Checks how a print operation divides a view into pages and writes them as a PDF. Each test
 * passes a view and a PrintInfo to printOperationWithView and reads the resulting pages, whose
 * viewRect, scale and origin say which part of the view goes where on the paper. LinesView moves
 * page breaks to line boundaries through adjustPageHeight, while plain views are cut at the full
 * page height. The expected numbers rest on default margins of 72 and 90 and a printable area of
 * about 451.28 by 661.89 points.
 */
#include "AppTestSupport.hpp"

#include "platform/app/PrintOperation.hpp"
#include "platform/views/View.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace platform;
using apptest::contentsOf;
using apptest::TempFolder;

namespace {

// Rows of text-like lines of one height; page breaks go to the last whole line, as a text
// view's do. Each line paints a band so that the drawing can be seen in the PDF.
class LinesView : public View {
public:
    LinesView(int lines, double lineHeight, double width) : lineHeight_(lineHeight) {
        setFrame(Rect(0, 0, width, lines * lineHeight));
    }
    // Rounds the proposed bottom down to a whole line: for the first page 661.89 / 17 is 38.9, so
    // the break goes to 38 * 17 = 646. The result is never less than limit, even where rounding
    // down would go further back.
    double adjustPageHeight(double, double proposedBottom, double limit) const override {
        double lineBottom = std::floor(proposedBottom / lineHeight_) * lineHeight_;
        return std::max(lineBottom, limit);
    }
    void draw(const Rect& dirty, cairo_t* cr) override {
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        // Starts at the line that contains the top of the dirty area, so a line that is only
        // partly exposed is still painted whole. Bands are inset by 2 at both edges: a line of 17
        // gets a band of 13.
        for (double y = std::floor(dirty.y() / lineHeight_) * lineHeight_; y < dirty.maxY();
             y += lineHeight_) {
            cairo_rectangle(cr, 0, y + 2, bounds().width(), lineHeight_ - 4);
        }
        cairo_fill(cr);
    }

private:
    double lineHeight_;
};

int pdfPageCount(const std::string& path) {
    std::string pdf = contentsOf(path);
    // The page tree node has the type "/Pages", so the character after "Page" must not be an s.
    // The search runs on raw bytes and counts only page objects stored uncompressed.
    std::regex page("/Type\\s*/Page[^s]");
    return int(
        std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// Fitting the width gives a single column of pages, and with centring off each page starts exactly
// at the margins, which lets the tests compare origins directly.
PrintInfo documentPrintInfo() {
    PrintInfo info;
    info.setHorizontalPagination(PrintInfo::PaginationMode::fit);
    info.setVerticalPagination(PrintInfo::PaginationMode::automatic);
    info.setHorizontallyCentered(false);
    info.setVerticallyCentered(false);
    return info;
}

} // namespace

TEST(PrintOperation, PagesEndAtLineBoundariesAndCoverTheViewOnce) {
    const double lineHeight = 17;
    // The width equals the printable width, so fitting leaves the scale at 1 and the page heights
    // can be compared in view units.
    auto view = std::make_shared<LinesView>(500, lineHeight, 451.2756);
    auto operation = PrintOperation::printOperationWithView(view, documentPrintInfo());
    std::vector<PrintOperation::Page> pages = operation->pages();
    const double printableHeight = operation->printInfo().imageablePageBounds().height();
    ASSERT_GT(pages.size(), 1u);
    double expectedTop = 0;
    for (const auto& page : pages) {
        EXPECT_DOUBLE_EQ(page.viewRect.y(), expectedTop) << "no gap and no overlap";
        EXPECT_LE(page.viewRect.height(), printableHeight + 1e-9);
        // Each page must end on a multiple of the line height: the first ends at 646, and 646 / 17
        // is 38.
        double lines = page.viewRect.maxY() / lineHeight;
        EXPECT_NEAR(lines, std::round(lines), 1e-9) << "a line cut at " << page.viewRect.maxY();
        EXPECT_DOUBLE_EQ(page.scale, 1);
        EXPECT_EQ(page.origin, Point(72, 90));
        expectedTop = page.viewRect.maxY();
    }
    // After the loop expectedTop is the bottom of the last page. Thirteen pages take 494 lines and
    // the fourteenth the remaining 6, together 8500 points.
    EXPECT_DOUBLE_EQ(expectedTop, 500 * lineHeight);
    // 661.9 points of page hold 38 whole lines of 17: 500 lines take 14 pages.
    EXPECT_EQ(pages.size(), 14u);

    TempFolder folder;
    std::string path = folder.file("out.pdf");
    operation->setJobTitle("notes.md");
    // The result is true only on failure, hence ASSERT_FALSE for a successful write.
    ASSERT_FALSE(operation->writePDF(path));
    EXPECT_EQ(pdfPageCount(path), 14);
    EXPECT_NE(contentsOf(path).find("notes.md"), std::string::npos) << "the job title";
}

TEST(PrintOperation, AWideViewIsFittedAndAViewWithoutBreaksIsCutAtThePageHeight) {
    auto wide = std::make_shared<View>(Rect(0, 0, 902.5512, 2000));
    auto operation = PrintOperation::printOperationWithView(wide, documentPrintInfo());
    std::vector<PrintOperation::Page> pages = operation->pages();
    ASSERT_FALSE(pages.empty());
    // 451.2756 / 902.5512 is 0.5. At half size a page holds twice its height of the view, about
    // 1323.8, so 2000 needs two pages.
    EXPECT_DOUBLE_EQ(pages[0].scale, 0.5);
    EXPECT_NEAR(pages[0].viewRect.height(), 2 * 661.8898, 1e-6);
    EXPECT_EQ(pages.size(), 2u);

    PrintInfo automatic = documentPrintInfo();
    // Without fitting the scale stays 1: the width fills two columns, and 2000 / 661.89 is just
    // over 3, which makes four rows.
    automatic.setHorizontalPagination(PrintInfo::PaginationMode::automatic);
    EXPECT_EQ(PrintOperation::printOperationWithView(wide, automatic)->pages().size(), 2u * 4u)
        << "two columns of pages without fitting";
}

TEST(PrintOperation, CentringAndBadSettings) {
    auto small = std::make_shared<View>(Rect(0, 0, 100, 100));
    PrintInfo centred; // centred both ways by default
    auto pages = PrintOperation::printOperationWithView(small, centred)->pages();
    ASSERT_EQ(pages.size(), 1u);
    // The leftover space is halved and added to the margin: 72 + 175.64 gives about 247.64 across,
    // and 90 + 280.94 gives about 370.94 down.
    EXPECT_NEAR(pages[0].origin.x, 72 + (451.2756 - 100) / 2, 1e-6);
    EXPECT_NEAR(pages[0].origin.y, 90 + (661.8898 - 100) / 2, 1e-6);

    PrintInfo broken;
    // A value that is not a number, a string where a number belongs and an undefined mode can all
    // get into the dictionary. The getters checked below answer with their defaults instead.
    broken.dictionary()[PrintInfo::leftMarginKey] = std::nan("");
    broken.dictionary()[PrintInfo::topMarginKey] = std::string("wide");
    broken.dictionary()[PrintInfo::horizontalPaginationKey] = 7.0;
    broken.setPaperSize(Size(10, 10));
    EXPECT_DOUBLE_EQ(broken.leftMargin(), 72);
    EXPECT_EQ(broken.horizontalPagination(), PrintInfo::PaginationMode::automatic);
    auto empty = PrintOperation::printOperationWithView(small, broken);
    EXPECT_EQ(empty->pages().size(), 1u) << "paper smaller than the margins prints one empty page";
    // A view without any area still gives one page, so callers never receive an empty list here.
    auto empty2 = PrintOperation::printOperationWithView(std::make_shared<View>(Rect(0, 0, 0, 0)),
                                                         documentPrintInfo());
    EXPECT_EQ(empty2->pages().size(), 1u);
}

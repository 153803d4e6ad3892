/*
 * Cuts a view into page rectangles and draws them through cairo, either for a host's print dialog
 * or straight into a PDF file. The page list is not kept: drawing a page computes it afresh, so it
 * follows the current view and settings, and the view's beginDocument() runs each time. An
 * installed host runner is shared by all operations and takes over the whole job, including the
 * completion callback.
 */
#include "platform/app/PrintOperation.hpp"

#include "platform/views/View.hpp"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
PrintOperation::HostRunner& hostRunner() {
    static PrintOperation::HostRunner runner;
    return runner;
}
// A page break may move up by at most this part of the page to keep a line whole; a line
// taller than that is cut (the platform's height adjust limit).
constexpr double heightAdjustLimit = 0.2;
} // namespace

std::shared_ptr<PrintOperation> PrintOperation::printOperationWithView(std::shared_ptr<View> view,
                                                                       PrintInfo printInfo) {
    return std::make_shared<PrintOperation>(std::move(view), std::move(printInfo));
}

PrintOperation::PrintOperation(std::shared_ptr<View> view, PrintInfo printInfo)
    : view_(std::move(view)), printInfo_(std::move(printInfo)) {}

std::vector<PrintOperation::Page> PrintOperation::pages() const {
    if (view_)
        view_->beginDocument();
    const Rect printable = printInfo_.imageablePageBounds();
    const Rect bounds = view_ ? view_->bounds() : Rect();
    const double viewWidth = std::max(bounds.width(), 0.0);
    const double viewHeight = std::max(bounds.height(), 0.0);
    // Without a printable area there is one empty page. Going on would divide by a zero scale when
    // fitting, or leave the column loop below with a step of 0.
    if (printable.width() <= 0 || printable.height() <= 0)
        return {Page{Rect(bounds.x(), bounds.y(), 0, 0), printable.origin, 1}};

    // One scale serves both directions, the smaller if both fit, and it never enlarges. A view
    // 902.5512 wide on 451.2756 printable points gets 0.5, so a page then holds 902.5512 view
    // points across.
    double scale = 1;
    if (printInfo_.horizontalPagination() == PrintInfo::PaginationMode::fit && viewWidth > 0)
        scale = std::min(1.0, printable.width() / viewWidth);
    const bool fitVertically =
        printInfo_.verticalPagination() == PrintInfo::PaginationMode::fit && viewHeight > 0;
    if (fitVertically)
        scale = std::min(scale, printable.height() / viewHeight);

    // Columns (automatic horizontal pagination of a wide view) and rows of pages.
    const double pageWidth = printable.width() / scale;   // view points per page
    const double pageHeight = printable.height() / scale; // view points per page
    std::vector<double> columns{bounds.x()};
    // A remainder of half a point or less gets no column of its own. At 451.2756 per page, a view
    // 1000 wide from x = 0 has columns at 0, 451.2756 and 902.5512.
    if (printInfo_.horizontalPagination() == PrintInfo::PaginationMode::automatic)
        for (double x = bounds.x() + pageWidth; x < bounds.x() + viewWidth - 0.5; x += pageWidth)
            columns.push_back(x);

    std::vector<std::pair<double, double>> rows; // top, bottom in view coordinates
    const double end = bounds.y() + viewHeight;
    if (printInfo_.verticalPagination() != PrintInfo::PaginationMode::automatic) {
        rows.emplace_back(bounds.y(), std::min(end, bounds.y() + pageHeight));
    } else {
        double top = bounds.y();
        // The body runs before the test, so a view of no height still gives one row.
        do {
            double proposed = std::min(end, top + pageHeight);
            double bottom = proposed;
            if (proposed < end && view_) {
                double limit = proposed - pageHeight * heightAdjustLimit;
                bottom = view_->adjustPageHeight(top, proposed, limit);
                if (!std::isfinite(bottom) || bottom <= top || bottom > proposed)
                    bottom = proposed; // a view that asks for nothing sensible is cut as is
                // Each break lies at least 80% of a page below the last, so the loop advances. For
                // a page of 661.8898 from 0 the limit is about 529.5: an answer of 600 is kept,
                // 300 is raised to 529.5.
                bottom = std::max(bottom, limit);
            }
            rows.emplace_back(top, bottom);
            top = bottom;
        } while (top < end - 0.5);
    }

    std::vector<Page> result;
    // Pages run across the columns of a row before going down to the next.
    for (const auto& [top, bottom] : rows) {
        for (double left : columns) {
            double width = std::min(pageWidth, bounds.x() + viewWidth - left);
            Rect viewRect(left, top, std::max(width, 0.0), bottom - top);
            Point origin = printable.origin;
            // The origin is in paper points, so the view's width is scaled first. At scale 1, a
            // view 300 wide in 451.2756 moves right by 75.6378; one cut into several columns stays
            // at the margin.
            if (printInfo_.isHorizontallyCentered() && columns.size() == 1)
                origin.x += (printable.width() - viewRect.width() * scale) / 2;
            if (printInfo_.isVerticallyCentered() && rows.size() == 1)
                origin.y += (printable.height() - viewRect.height() * scale) / 2;
            result.push_back(Page{viewRect, origin, scale});
        }
    }
    return result;
}

void PrintOperation::drawPage(std::size_t index, cairo_t* cr) const {
    std::vector<Page> all = pages();
    if (index >= all.size() || !view_)
        return;
    const Page& page = all[index];
    cairo_save(cr);
    // The origin is applied before the scale because it is in paper points. The clip is set while
    // the page's corner is at 0, 0, and keeps the rest of the view off the margins.
    cairo_translate(cr, page.origin.x, page.origin.y);
    cairo_scale(cr, page.scale, page.scale);
    cairo_rectangle(cr, 0, 0, page.viewRect.width(), page.viewRect.height());
    cairo_clip(cr);
    // The view draws in its own coordinates with the page's rectangle at the origin.
    cairo_translate(cr, -page.viewRect.x(), -page.viewRect.y());
    view_->layoutSubtreeIfNeeded();
    view_->displayRectIgnoringOpacity(page.viewRect, cr);
    // Undoes the clip and transformation, which would otherwise add up from page to page.
    cairo_restore(cr);
}

std::optional<std::string> PrintOperation::writePDF(const std::string& path) const {
    Size paper = printInfo_.paperSize();
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), paper.width, paper.height);
    // cairo reports a failed creation through the surface's status, not a null pointer.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::string error = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return error;
    }
    if (!jobTitle_.empty())
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, jobTitle_.c_str());
    cairo_t* cr = cairo_create(surface);
    std::size_t count = pages().size();
    for (std::size_t i = 0; i < count; ++i) {
        drawPage(i, cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read only afterwards to catch
    // late write errors too.
    cairo_surface_finish(surface);
    std::optional<std::string> error;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        error = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return error;
}

void PrintOperation::runOperation(std::function<void(bool)> done) {
    // The host comes first even when the disposition is "save".
    if (hostRunner()) {
        hostRunner()(*this, std::move(done));
        return;
    }
    bool printed = false;
    if (printInfo_.text(PrintInfo::jobDispositionKey) == "save") {
        std::string path = printInfo_.text(PrintInfo::savePathKey);
        // An empty result from writePDF means success. Without a path, or with another
        // disposition, done receives false.
        printed = !path.empty() && !writePDF(path);
    }
    if (done)
        done(printed);
}

// An empty runner removes the host, and jobs run without a dialog again.
void PrintOperation::setHostRunner(HostRunner runner) { hostRunner() = std::move(runner); }

} // namespace platform

#pragma once

#include "platform/app/PrintInfo.hpp"

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class View;

// Prints a view: cuts it into pages by the print info (the print view's own page breaks keep
// lines whole), scales it to the printable width when the horizontal pagination is fit, and
// draws each page. The host runs the job with the desktop's print dialog (GtkPrintOperation,
// whose "Print to File" writes PDF); writePDF makes the same pages without a dialog.
class PrintOperation {
public:
    // One page: the part of the view it shows (view coordinates) and where that lands on the
    // paper (points from the paper's top left) at the given scale.
    struct Page {
        Rect viewRect;
        Point origin;
        double scale = 1;
    };

    static std::shared_ptr<PrintOperation> printOperationWithView(std::shared_ptr<View> view,
                                                                  PrintInfo printInfo);
    PrintOperation(std::shared_ptr<View> view, PrintInfo printInfo);

    const std::shared_ptr<View>& view() const { return view_; }
    const PrintInfo& printInfo() const { return printInfo_; }
    PrintInfo& printInfo() { return printInfo_; }
    const std::string& jobTitle() const { return jobTitle_; }
    void setJobTitle(std::string title) { jobTitle_ = std::move(title); }

    // The pages in order (at least one).
    std::vector<Page> pages() const;
    // Draws page index into a context whose origin is the paper's top left, in points.
    void drawPage(std::size_t index, cairo_t* cr) const;
    // Writes every page to a PDF file; the error text on failure.
    std::optional<std::string> writePDF(const std::string& path) const;

    // Runs the job: through the host's print dialog when a host installed one, else (with the
    // job disposition "save") straight into the PDF file. done(true) once it was printed.
    void runOperation(std::function<void(bool)> done = nullptr);
    using HostRunner = std::function<void(PrintOperation&, std::function<void(bool)>)>;
    static void setHostRunner(HostRunner runner);

private:
    std::shared_ptr<View> view_;
    PrintInfo printInfo_;
    std::string jobTitle_;
};

} // namespace platform

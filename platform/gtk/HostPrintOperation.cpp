/*
 * Prints a PrintOperation through GTK's own print operation. The runner set by installHostPrinting
 * prepares paper, page count and job name, then starts GTK with a heap-allocated Job shared by two
 * signal handlers. GTK asks for pages through "draw-page" and ends with "done", which reports the
 * result and frees the Job. Lengths are in points throughout, and the page count is fixed before
 * printing starts.
 */
#include "platform/gtk/HostPrintOperation.hpp"

#include "platform/app/PrintOperation.hpp"
#include "platform/gtk/HostDocumentAlerts.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

namespace platform {

namespace {

// Carries what the signal handlers need beyond the end of run, since printing may go on after it
// returns.
struct Job {
    PrintOperation* operation; // lives until done is called: the caller keeps it
    std::function<void(bool)> done;
};

// Returns a new reference, which the caller must release.
GtkPageSetup* pageSetupFor(const PrintInfo& info) {
    GtkPageSetup* setup = gtk_page_setup_new();
    Size paper = info.paperSize();
    GtkPaperSize* size =
        gtk_paper_size_new_custom(info.text(PrintInfo::paperNameKey, "custom").c_str(), "Paper",
                                  paper.width, paper.height, GTK_UNIT_POINTS);
    // The setup keeps its own copy of the size, so this one can be freed at once.
    gtk_page_setup_set_paper_size(setup, size);
    gtk_paper_size_free(size);
    // The operation places the page itself inside the margins of its print info.
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_POINTS);
    return setup;
}

void run(PrintOperation& operation, std::function<void(bool)> done) {
    GtkPrintOperation* print = gtk_print_operation_new();
    gtk_print_operation_set_job_name(print, operation.jobTitle().c_str());
    gtk_print_operation_set_unit(print, GTK_UNIT_POINTS);
    // Puts the drawing origin at the corner of the paper instead of the printable area, in step
    // with the zero margins of the page setup.
    gtk_print_operation_set_use_full_page(print, TRUE);
    GtkPageSetup* setup = pageSetupFor(operation.printInfo());
    gtk_print_operation_set_default_page_setup(print, setup);
    g_object_unref(setup);
    gtk_print_operation_set_n_pages(print, int(operation.pages().size()));
    if (!operation.jobTitle().empty()) {
        // "Print to File" suggests the job title as the PDF's name.
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME,
                               operation.jobTitle().c_str());
        gtk_print_operation_set_print_settings(print, settings);
        g_object_unref(settings);
    }
    // "draw-page" only borrows this pointer; the "done" handler takes ownership.
    auto* job = new Job{&operation, std::move(done)};
    g_signal_connect(
        print, "draw-page",
        G_CALLBACK(+[](GtkPrintOperation*, GtkPrintContext* context, int page, gpointer data) {
            static_cast<Job*>(data)->operation->drawPage(
                std::size_t(page), gtk_print_context_get_cairo_context(context));
        }),
        job);
    g_signal_connect(
        print, "done",
        G_CALLBACK(+[](GtkPrintOperation* print, GtkPrintOperationResult result, gpointer data) {
            // Owning the Job here frees it on leaving the handler, even when no callback was
            // given.
            std::unique_ptr<Job> job(static_cast<Job*>(data));
            // Only APPLY answers true; a cancelled or failed print answers false.
            if (job->done)
                job->done(result == GTK_PRINT_OPERATION_RESULT_APPLY);
            // Gives up the reference from gtk_print_operation_new, which had to last until the
            // print ended.
            g_object_unref(print);
        }),
        job);
    // The run call may return while printing is still in progress, or after "done" has run, so
    // neither job nor print may be used after it.
    gtk_print_operation_set_allow_async(print, TRUE);
    // A job to be saved goes straight into its PDF file, as the dialog's "Print to File" would
    // write it, without asking.
    GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
    const std::string savePath = operation.printInfo().text(PrintInfo::savePathKey);
    // A "save" disposition without a path still shows the dialog.
    if (operation.printInfo().text(PrintInfo::jobDispositionKey) == "save" && !savePath.empty()) {
        gtk_print_operation_set_export_filename(print, savePath.c_str());
        action = GTK_PRINT_OPERATION_ACTION_EXPORT;
    }
    GError* error = nullptr;
    GtkPrintOperationResult result =
        gtk_print_operation_run(print, action, HostDocumentAlerts::keyDesktopWindow(), &error);
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        std::fprintf(stderr, "printing failed: %s\n", error ? error->message : "unknown error");
        g_clear_error(&error);
        // "done" has been emitted already and freed the job.
    }
}

} // namespace

void installHostPrinting() { PrintOperation::setHostRunner(run); }

} // namespace platform

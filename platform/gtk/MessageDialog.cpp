/*
 * Keeps a heap copy of the callback for a dialog's response signal, then shows the dialog.
 */
#include "platform/gtk/MessageDialog.hpp"

namespace platform {

void presentMessageDialog(GtkWidget* dialog, std::function<void(const std::string&)> answer) {
    using Answer = std::function<void(const std::string&)>;
    // The destroy notify deletes the copy when the connection ends, not after the first response.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer data) {
            (*static_cast<Answer*>(data))(response);
        }),
        new Answer(std::move(answer)),
        +[](gpointer data, GClosure*) { delete static_cast<Answer*>(data); }, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace platform

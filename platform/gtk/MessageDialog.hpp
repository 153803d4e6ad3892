#pragma once

#include <adwaita.h>

#include <functional>
#include <string>

namespace platform {

// Shows a message dialog and hands the id of the response the user chose to answer, once; the
// answer lives as long as the dialog's signal connection.
void presentMessageDialog(GtkWidget* dialog, std::function<void(const std::string&)> answer);

} // namespace platform

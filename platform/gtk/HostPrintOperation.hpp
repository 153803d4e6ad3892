#pragma once

namespace platform {

// Makes PrintOperation::runOperation show the desktop's print dialog (GtkPrintOperation): the
// pages come from the operation, the paper and margins from its print info, the job name from
// its title; the dialog's "Print to File" writes PDF. applicationMain installs it.
void installHostPrinting();

} // namespace platform

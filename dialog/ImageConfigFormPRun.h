#pragma once
// Runs the settings dialog as the program's main window until it closes (settings run modes).
// Without a display nothing is shown. Kept apart from the form's header, which brings in the
// toolkit and Xlib.

namespace dialog {

void RunConfigDialog();

} // namespace dialog

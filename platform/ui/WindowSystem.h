#pragma once
// Between the portable window layer and its system side (x11/ or win/): what the application
// loop asks of the system, and what the side reads back. Not for use above platform/ui.

namespace platform::ui {

class TForm;

// Opens the toolkit on the system's display and installs the side's pre-dispatch filter
// (which hands input to TApplication::FilterMessage); false when there is no display.
bool OpenWindowSystem();

// Moves the system's cursor display count one up or down from count and returns the new
// count (the Windows call keeps a count of its own; X has none to keep).
int SystemShowCursor(bool show, int count);

// The form whose TApplication::Run is running; null outside Run.
TForm* RunningMainForm();

} // namespace platform::ui

#pragma once
// Creates the one main form that a run mode asks for and runs the message loop until it
// closes: 1 and 2 the settings dialog, 3 the full-screen show, 4 the preview inside
// parentWindow. Returns when the loop ends; any other mode returns at once.

#include <cstdint>

namespace app {

void RunMainForm(int runMode, uint32_t parentWindow);
// After a show: gives the foreground back to the window that had it (0: nothing).
void RestoreForegroundWindow(uint32_t window);
// The window in the foreground now (0 when none or unknown).
uint32_t CurrentForegroundWindow();

} // namespace app

#pragma once
// Creates the one main form that a run mode asks for and runs the message loop until it
// closes: the settings dialog, the full-screen show, or the preview inside parentWindow.
// Returns when the loop ends; changing the password has no form and returns at once.

#include "app/CommandLine.h"

#include <cstdint>

namespace app {

void RunMainForm(TRunMode runMode, uint32_t parentWindow);
// After a show: gives the foreground back to the window that had it (0: nothing).
void RestoreForegroundWindow(uint32_t window);
// The window in the foreground now (0 when none or unknown).
uint32_t CurrentForegroundWindow();

} // namespace app

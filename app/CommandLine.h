#pragma once
// The run mode and window handles of this run, read once from the command line.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// 1 settings, 2 settings asked for with "C", 3 full-screen show, 4 preview inside
// ParentWindow, 5 change the password for ParentWindow.
extern int RunMode;
// The window handle of the second parameter (modes 4 and 5); 0 for none.
extern uint32_t ParentWindow;
// The window in the foreground when a show started (mode 3); 0 for none.
extern uint32_t SavedForegroundWindow;

// args[0] is the program and is not looked at.
void ParseCommandLine(const std::vector<std::string>& args);
void ParseCommandLine(int argc, char** argv);
// ParentWindow from a parameter; 0 when it is not a number in the 32-bit range.
void ReadParentWindow(const std::string& param);

} // namespace app

#pragma once
// The run mode and window handles of this run, read once from the command line.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The role this run plays; the values are the documented run-mode numbers.
enum class TRunMode : int {
    Settings = 1,       // no switch
    SettingsAsked = 2,  // the "C" switch; behaves as Settings
    Show = 3,           // full-screen show
    Preview = 4,        // preview inside ParentWindow
    ChangePassword = 5, // change the password for ParentWindow
};
extern TRunMode RunMode;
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

#pragma once
// Long options: a first parameter that begins with "--" is never a show switch. They may print;
// the show never does.

#include <string>
#include <vector>

namespace app {

// True when argv[1] begins with "--" (the run is then a long option, handled before the
// single-instance guard).
bool IsLongOption(int argc, char** argv);
// Runs the long option of argv[1] with the rest of the arguments; returns the exit code.
int RunLongOption(int argc, char** argv);

// args excludes the option itself.
int DumpSettingsCommand(const std::vector<std::string>& args);
int RenderCommand(const std::vector<std::string>& args);
int GalleryCommand(const std::vector<std::string>& args);
int ListEffectsCommand(const std::vector<std::string>& args);
int ScrambleCommand(const std::vector<std::string>& args);
int ExportCommand(const std::vector<std::string>& args);

} // namespace app

#pragma once
#include <string>

namespace platform {

// The full path of the running program file as it was started: a saver placed as a symbolic
// link (or a hard link, or a copy) to the installed program is named by its own path, since
// its name and folder pick its settings file. The last component is never resolved; the
// folder part is made absolute without resolving links. When the started path cannot be told
// or no longer names the running file, the system's resolved path; empty when neither is
// known.
std::string ProgramFileName();

// The resolved path of the running program file (links followed); empty when unknown.
std::string ResolvedProgramFileName();

} // namespace platform

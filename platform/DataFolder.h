#pragma once
#include <string>

namespace platform {

// The folder of the builder's shipped files (the sample pictures, the background pictures and
// the readme) when the registry names none, ending in a separator. Where a system keeps such
// files differs: on Linux the user's data folder for this program when it holds them, else
// the one installed with the program; on Windows the builder's folder under Program Files.
std::string DefaultDataFolder();

} // namespace platform

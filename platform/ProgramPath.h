#pragma once
#include <string>

namespace platform {

// The full path of the running program file, as the system knows it (links resolved); empty
// when it cannot be told.
std::string ProgramFileName();

} // namespace platform

#pragma once
// Moving a finished file into place: the name holds the old file or the new one, never half of
// one. Windows' plain rename refuses to replace a file, so this is a platform call.

#include <string>

namespace platform {

// Moves the file from over the file to (replacing it when it exists). False when it cannot;
// from is then left where it was.
bool MoveFileReplacing(const std::string& from, const std::string& to);
// A number that tells this process from others, for names of temporary files.
unsigned long CurrentProcessId();

} // namespace platform

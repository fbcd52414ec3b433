/*
 * Replaces a file by renaming another onto it, and reports this process's id.
 */
#include "platform/ReplaceFile.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

bool MoveFileReplacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

} // namespace platform

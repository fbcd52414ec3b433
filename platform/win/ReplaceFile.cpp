/*
 * Moves a file over an existing one, returning once the move is written through to disk, and gives
 * the process id.
 */
#include "platform/ReplaceFile.h"

#include "platform/win/WinText.h"

#include <windows.h>

namespace platform {

bool MoveFileReplacing(const std::string& from, const std::string& to) {
    return ::MoveFileExW(win::Widen(from).c_str(), win::Widen(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

unsigned long CurrentProcessId() {
    return ::GetCurrentProcessId();
}

} // namespace platform

#include "platform/ProgramPath.h"

#include "platform/win/WinText.h"

#include <windows.h>

namespace platform {

std::string ProgramFileName() {
    // A path longer than MAX_PATH is cut without an error code on old systems, so the buffer
    // grows until the answer leaves room to spare.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size() - 1) {
            // Spelled with "/" like every path the core handles; Windows takes either.
            std::string path = win::Narrow(std::wstring_view(buf.data(), n));
            for (char& c : path)
                if (c == '\\')
                    c = '/';
            return path;
        }
        if (buf.size() >= 32768)
            return {};
        buf.resize(buf.size() * 2);
    }
}

// Windows starts a program by its own file, never through a link, so both answers are one.
std::string ResolvedProgramFileName() {
    return ProgramFileName();
}

} // namespace platform

/*
 * Reads the program's path from the link /proc/self/exe; empty when that link cannot be read.
 */
#include "platform/ProgramPath.h"

#include <unistd.h>
#include <vector>

namespace platform {

std::string ProgramFileName() {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // A result that fills the buffer may be cut off, so the loop retries with twice the room.
        if (size_t(n) < buf.size())
            return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
}

} // namespace platform

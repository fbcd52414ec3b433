#include "platform/ProgramPath.h"

#include <filesystem>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The path handed to execve(); the kernel keeps it for the process, so it needs neither
// main()'s argv nor a search of PATH (a shell has already searched it).
std::string StartedPath() {
    const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (!started || !*started)
        return {};
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(started, ec);
    if (ec)
        return {};
    return path.lexically_normal().string();
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Taken before main() runs, so a later change of the working folder cannot move it.
const std::string StartedProgramPath = StartedPath();

} // namespace

std::string ResolvedProgramFileName() {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (size_t(n) < buf.size())
            return std::string(buf.data(), size_t(n));
        buf.resize(buf.size() * 2);
    }
}

std::string ProgramFileName() {
    std::string resolved = ResolvedProgramFileName();
    const std::string& started = StartedProgramPath;
    // A started path that no longer leads to this program (renamed since, or started through
    // a loader or an interpreter) says nothing about the saver.
    if (!started.empty() && started.back() != '/' &&
        (resolved.empty() || SameFile(started, resolved)))
        return started;
    return resolved;
}

} // namespace platform

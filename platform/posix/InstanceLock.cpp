#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

std::string InstanceLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp == '/')
        return tmp;
    return "/tmp";
}

TInstanceLockResult AcquireInstanceLock(const std::string& name) {
    // The descriptors stay open on purpose: closing one would drop its lock.
    static std::map<std::string, int> held;
    std::string path = InstanceLockFolder() + "/" + name;
    if (held.count(path))
        return TInstanceLockResult::Acquired;
    // O_NOFOLLOW: in a shared temporary folder a planted link must not redirect the open.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return TInstanceLockResult::Failed;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? TInstanceLockResult::AlreadyRunning : TInstanceLockResult::Failed;
    }
    held[path] = fd;
    return TInstanceLockResult::Acquired;
}

} // namespace platform

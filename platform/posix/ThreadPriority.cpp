#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool SetCurrentThreadPriority(TThreadPriorityLevel level) {
    // Linux keeps a nice value per thread; the levels spread over its range.
    static const int Nice[] = {19, 10, 5, 0, -5, -10, -20};
    size_t index = size_t(level);
    if (index >= sizeof Nice / sizeof Nice[0])
        return false;
    if (level == TThreadPriorityLevel::Normal)
        return true;
    return ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), Nice[index]) == 0;
}

} // namespace platform

#pragma once
// A child process that takes a single-instance lock, reports what it got, and holds the lock
// until it is let go: the lock belongs to another process, as with a saver already running.

#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class LockHolder {
public:
    explicit LockHolder(const std::string& name) {
        int ready[2], release[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(release, O_CLOEXEC), 0);
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char result = char(platform::AcquireInstanceLock(name));
            (void)!::write(ready[1], &result, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        FRelease = release[1];
        char result = -1;
        EXPECT_EQ(::read(ready[0], &result, 1), 1);
        ::close(ready[0]);
        FResult = platform::TInstanceLockResult(result);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void Release() {
        if (FPid <= 0)
            return;
        ::close(FRelease);
        int status;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
    }
    platform::TInstanceLockResult Result() const { return FResult; }

private:
    pid_t FPid = -1;
    int FRelease = -1;
    platform::TInstanceLockResult FResult = platform::TInstanceLockResult::Failed;
};

} // namespace testsupport

#include "platform/InstanceLock.h"

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::AcquireInstanceLock;
using platform::TInstanceLockResult;

// A child process that takes the lock, reports, and holds it until its pipe closes.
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
            char result = char(AcquireInstanceLock(name));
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
        FResult = TInstanceLockResult(result);
    }
    ~LockHolder() { Release(); }
    void Release() {
        if (FPid <= 0)
            return;
        ::close(FRelease);
        int status;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
    }
    TInstanceLockResult Result() const { return FResult; }

private:
    pid_t FPid = -1;
    int FRelease = -1;
    TInstanceLockResult FResult = TInstanceLockResult::Failed;
};

TEST(InstanceLock, ASecondProcessIsRefusedWhileTheFirstHoldsTheLock) {
    testsupport::TempFolder tmp;
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.Dir());
    EXPECT_EQ(platform::InstanceLockFolder(), tmp.Dir());
    {
        LockHolder first("guard-a");
        ASSERT_EQ(first.Result(), TInstanceLockResult::Acquired);
        EXPECT_TRUE(std::filesystem::exists(tmp.Path("guard-a")));
        EXPECT_EQ(AcquireInstanceLock("guard-a"), TInstanceLockResult::AlreadyRunning);
        EXPECT_EQ(AcquireInstanceLock("guard-b"), TInstanceLockResult::Acquired);
        first.Release();
        // The system drops the lock with the process that held it.
        EXPECT_EQ(AcquireInstanceLock("guard-a"), TInstanceLockResult::Acquired);
    }
    // Asking again in the process that holds it is no conflict.
    EXPECT_EQ(AcquireInstanceLock("guard-a"), TInstanceLockResult::Acquired);
}

TEST(InstanceLock, UsesTheTemporaryFolderWithoutARuntimeFolder) {
    testsupport::TempFolder tmp;
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    testsupport::ScopedEnv tmpdir("TMPDIR", tmp.Dir());
    EXPECT_EQ(AcquireInstanceLock("guard-tmp"), TInstanceLockResult::Acquired);
    EXPECT_TRUE(std::filesystem::exists(tmp.Path("guard-tmp")));
    testsupport::ScopedEnv missing("TMPDIR", tmp.Dir() + "missing");
    EXPECT_EQ(AcquireInstanceLock("guard-x"), TInstanceLockResult::Failed);
}

} // namespace

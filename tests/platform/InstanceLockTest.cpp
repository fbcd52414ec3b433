/*
 * Checks the named instance lock: a name held by one process is refused to another, different
 * names never collide, and asking again in the holding process succeeds. The lock file goes in the
 * runtime folder, or in the temporary folder when there is none. Each test points the environment
 * at a fresh temporary folder through ScopedEnv, so no lock file lands in the user's real folders.
 */
#include "platform/InstanceLock.h"

#include "support/LockHolder.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::AcquireInstanceLock;
using platform::TInstanceLockResult;

using testsupport::LockHolder;

TEST(InstanceLock, ASecondProcessIsRefusedWhileTheFirstHoldsTheLock) {
    testsupport::TempFolder tmp;
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.Dir());
    // The lock folder follows the runtime variable exactly, so the lock files can be looked for
    // with tmp.Path.
    EXPECT_EQ(platform::InstanceLockFolder(), tmp.Dir());
    {
        LockHolder first("guard-a");
        ASSERT_EQ(first.Result(), TInstanceLockResult::Acquired);
        EXPECT_TRUE(std::filesystem::exists(tmp.Path("guard-a")));
        EXPECT_EQ(AcquireInstanceLock("guard-a"), TInstanceLockResult::AlreadyRunning);
        // Each name is a lock of its own.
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
    // The later ScopedEnv wins until it goes out of scope; the folder it names was never made, and
    // the lock reports Failed rather than creating it.
    testsupport::ScopedEnv missing("TMPDIR", tmp.Dir() + "missing");
    EXPECT_EQ(AcquireInstanceLock("guard-x"), TInstanceLockResult::Failed);
}

} // namespace

/*
 * Exercises the GPU lock between real processes: a forked child holds or waits for the lock while
 * the parent observes the lock files and the shared waiters count. Children report through their
 * exit code or through a pipe byte that tells the parent the lock has been taken. Two tests kill
 * the child with SIGKILL, so that no destructor runs and only the system's own clean-up and the
 * repair in hasWaiters() are left to work.
 */
#include "../GpuLock.h"

#include <support/TempHome.h>
#include <qv_util/qv_util.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

/** Runs body in a child process; returns its pid. The child ends with body's result. */
template <typename Body>
pid_t inChild (Body&& body)
{
    const pid_t pid = ::fork();

    // The child never returns into the test, so its copies of the parent's locals are not
    // destroyed. Destroying a copied GpuLock would unlock the open file description it shares with
    // the parent. Locals of body itself are destroyed before _exit.
    if (pid == 0)
        ::_exit (body());

    return pid;
}

int exitCodeOf (pid_t pid)
{
    int status = 0;
    ::waitpid (pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which differs from the codes the
    // bodies return.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool eventually (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

    while (Clock::now() < deadline)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // One last check after the deadline, so a condition that came true during the final sleep
    // still counts.
    return condition();
}
} // namespace

class GpuLockTest : public qv_test::TempHomeTest
{
};

TEST_F (GpuLockTest, aSecondProcessWaitsForTheHolderAndIsCountedWhileItWaits)
{
    auto holder = std::make_unique<GpuLock>();
    ASSERT_TRUE (holder->ownsLock());
    EXPECT_FALSE (GpuLock::hasWaiters());

    // The child inherits the holder's descriptor across fork, but its own GpuLock opens the file
    // anew and therefore competes with the parent for the lock.
    const auto child = inChild ([]
                                {
                                    const GpuLock lock (5000);
                                    return lock.ownsLock() && lock.canUseGpu() ? 7 : 1;
                                });

    EXPECT_TRUE (eventually ([] { return GpuLock::hasWaiters(); })) << "the waiting process is not counted";
    // The destructor's explicit LOCK_UN matters here: closing the descriptor alone would not
    // release the lock while the child still has its inherited copy.
    holder.reset();
    EXPECT_EQ (exitCodeOf (child), 7);
    EXPECT_FALSE (GpuLock::hasWaiters());
    ASSERT_NE (GpuLock::getWaitersCounter(), nullptr);
    EXPECT_EQ (*GpuLock::getWaitersCounter(), 0);
}

TEST_F (GpuLockTest, aLongerWaitIsLoggedAndAnUncontendedOneIsNot)
{
    const auto logger = qv_util::Logger::create ("gpu_lock_tests");
    int ready[2];
    ASSERT_EQ (::pipe (ready), 0);

    const auto child = inChild ([&]
                                {
                                    const GpuLock lock;
                                    const char ok = 1;
                                    (void) ::write (ready[1], &ok, 1);
                                    // Well above the 100 ms from which GpuLock logs a wait, so the
                                    // parent's wait of about 300 ms is reported.
                                    std::this_thread::sleep_for (std::chrono::milliseconds (300));
                                    return 0;
                                });

    char ok = 0;
    // Blocks until the child has the lock; without this the parent could get it first and log no
    // wait.
    ASSERT_EQ (::read (ready[0], &ok, 1), 1);
    {
        const GpuLock waited (5000);
        EXPECT_TRUE (waited.ownsLock());
    }
    (void) exitCodeOf (child);
    {
        const GpuLock immediate;
        EXPECT_TRUE (immediate.ownsLock());
    }

    qv_util::flushLog();
    const auto log = qv_util::readLatestLogFile();
    // Equal first and last positions mean at most one such line. Both are -1 when there is none,
    // so the next check is needed as well.
    EXPECT_EQ (log.indexOf ("GpuLock: waited "), log.lastIndexOf ("GpuLock: waited ")) << log;
    EXPECT_TRUE (log.contains ("GpuLock: waited ")) << log;
    EXPECT_TRUE (log.contains (" ms for another Brisquel process"));
    ::close (ready[0]);
    ::close (ready[1]);
}

TEST_F (GpuLockTest, aWaitThatTimesOutMayNotUseTheGpu)
{
    const GpuLock holder;
    const auto start = Clock::now();
    // Both locks are in one process, yet they conflict: flock belongs to the open file
    // description, and each GpuLock opens its own.
    const GpuLock waiter (150);

    EXPECT_GE (Clock::now() - start, std::chrono::milliseconds (150));
    EXPECT_FALSE (waiter.canUseGpu());
    EXPECT_FALSE (waiter.ownsLock());
    // The count is taken back after a time-out too, not only when the lock is acquired.
    EXPECT_FALSE (GpuLock::hasWaiters());
}

TEST_F (GpuLockTest, aHolderThatDiesReleasesTheLock)
{
    int ready[2];
    ASSERT_EQ (::pipe (ready), 0);

    const auto child = inChild ([&]
                                {
                                    const GpuLock lock;
                                    // The byte carries the result, so the parent can tell a child
                                    // that holds the lock from one that merely got this far.
                                    const char ok = lock.ownsLock() ? 1 : 0;
                                    (void) ::write (ready[1], &ok, 1);
                                    ::pause();
                                    return 0;
                                });

    char ok = 0;
    ASSERT_EQ (::read (ready[0], &ok, 1), 1);
    ASSERT_EQ (ok, 1);
    ::kill (child, SIGKILL);
    (void) exitCodeOf (child);

    const GpuLock next (2000);
    EXPECT_TRUE (next.ownsLock());
    ::close (ready[0]);
    ::close (ready[1]);
}

TEST_F (GpuLockTest, aWaiterThatDiesDoesNotLeaveOthersBelievingSomeoneWaits)
{
    auto holder = std::make_unique<GpuLock>();
    const auto child = inChild ([]
                                {
                                    // Far longer than the test needs, so the child is still
                                    // waiting, and counted, when it is killed.
                                    const GpuLock lock (60000);
                                    return 0;
                                });

    ASSERT_TRUE (eventually ([] { return GpuLock::hasWaiters(); }));
    ::kill (child, SIGKILL);
    (void) exitCodeOf (child);

    // The dead waiter never decremented the count; its shared lock went with it.
    EXPECT_EQ (*GpuLock::getWaitersCounter(), 1);
    // This call is what resets the count, so the leftover 1 has to be read before it and the 0
    // after it.
    EXPECT_FALSE (GpuLock::hasWaiters());
    EXPECT_EQ (*GpuLock::getWaitersCounter(), 0);
}

TEST_F (GpuLockTest, withoutALockFileTheStepRunsUnlocked)
{
    // The lock folder is a file, so no lock file can be made in it.
    const auto folder = GpuLock::getLockFolder();
    folder.getParentDirectory().createDirectory();
    // With a plain file at this path, creating the folder fails and so does opening the lock file
    // in it.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    const GpuLock lock;
    EXPECT_TRUE (lock.canUseGpu());
    EXPECT_FALSE (lock.ownsLock());
    folder.deleteFile();
}

TEST_F (GpuLockTest, lockFilesLiveInAPrivateFolderThatTemporaryTidyingDoesNotReach)
{
    // Constructed first because getLockFolder() only names the path; opening the lock file is what
    // creates the folder.
    const GpuLock lock;
    const auto folder = GpuLock::getLockFolder();
    EXPECT_TRUE (folder.getChildFile ("Quorvane_Brisquel_GPU.lock").existsAsFile());
    EXPECT_FALSE (folder.isAChildOf (qv_util::folders::getTemporaryFolder()));
    EXPECT_NE (folder, qv_util::folders::getTemporaryFolder());

    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask removes the file type bits, leaving the permissions that chmod set when the folder
    // was created.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

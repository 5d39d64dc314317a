// The lock shared files take across processes, where its file cannot be opened and where the
// file system has no locks: it is then taken in the user's own folder, or the caller goes on
// unlocked at once, and the log says so once.

#include "helpers/RecordingLogger.h"
#include "helpers/TemporaryHome.h"

#include "util/ProcessLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace process_lock_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
constexpr const char* perUserLine = "Shared files are locked in ";
constexpr const char* unlockedLine = "Shared files are saved without a lock: ";

struct RestoreCalls
{
    ~RestoreCalls()
    {
        ProcessLock::setOpenCallForTesting ({});
        ProcessLock::setLockCallForTesting ({});
    }
};

juce::File sharedFile()
{
    const auto folder = TemporaryHome::root().getChildFile ("shared");
    EXPECT_TRUE (folder.createDirectory().wasOk());
    return folder.getChildFile ("list.xml");
}
} // namespace

TEST (ProcessLockPlaces, ALockFileThatCannotBeOpenedIsTakenInTheUsersOwnFolder)
{
    // A read-only folder, a read-only file system, another user's lock file.
    for (const int refusal : { EACCES, EROFS, EPERM })
    {
        SCOPED_TRACE (refusal);
        TemporaryHome::wipe();
        const RestoreCalls restore;
        const auto lockFile = ProcessLock::lockFileFor (sharedFile());
        ProcessLock::setOpenCallForTesting ([lockFile, refusal] (const char* path, int flags, mode_t mode) {
            if (juce::String::fromUTF8 (path) == lockFile.getFullPathName())
            {
                errno = refusal;
                return -1;
            }
            return ::open (path, flags, mode);
        });
        RecordingLogger log;

        {
            const ProcessLock first (lockFile, 0);
            ASSERT_TRUE (first.isHeld());
            EXPECT_FALSE (lockFile.exists());
            const auto perUser = ProcessLock::perUserLockFileFor (lockFile);
            EXPECT_TRUE (perUser.existsAsFile()) << perUser.getFullPathName();

            struct stat folder {};
            ASSERT_EQ (::stat (perUser.getParentDirectory().getFullPathName().toRawUTF8(), &folder), 0);
            EXPECT_EQ (folder.st_mode & 0777, 0700u) << "only this user's";

            // The lock there is a real one: a second taker waits for the first.
            const ProcessLock second (lockFile, 0);
            EXPECT_FALSE (second.isHeld());
            EXPECT_FALSE (second.isUnavailable());
        }
        const ProcessLock after (lockFile, 0);
        EXPECT_TRUE (after.isHeld());
        EXPECT_EQ (log.countStartingWith (perUserLine), 1) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (log.countStartingWith (unlockedLine), 0);
    }
}

TEST (ProcessLockPlaces, WithoutLocksTheCallerGoesOnAtOnceAndTheLogSaysSoOnce)
{
    // NFS without its lock service, and file systems that have no locks at all.
    for (const int failure : { ENOLCK, EOPNOTSUPP })
    {
        SCOPED_TRACE (failure);
        TemporaryHome::wipe();
        const RestoreCalls restore;
        int attempts = 0;
        ProcessLock::setLockCallForTesting ([failure, &attempts] (int, int) {
            ++attempts;
            errno = failure;
            return -1;
        });
        RecordingLogger log;

        const auto lockFile = ProcessLock::lockFileFor (sharedFile());
        for (int i = 0; i < 3; ++i)
        {
            const ProcessLock lock (lockFile, ProcessLock::defaultWaitMs);
            EXPECT_FALSE (lock.isHeld());
            EXPECT_TRUE (lock.isUnavailable());
        }
        // Once beside the file and once in the user's own folder, never again while waiting.
        EXPECT_EQ (attempts, 3 * 2);
        EXPECT_EQ (log.countStartingWith (unlockedLine), 1) << log.lines.joinIntoString ("\n");
    }
}

} // namespace process_lock_tests

// The lock shared files take across processes, where its file cannot be opened and where the
// file system has no locks: it is then taken in the user's own folders, or the caller goes on
// unlocked at once, and the log says so once; where the folder others lock cannot be opened,
// the caller is refused, never let go on unlocked. A failure that passes is waited out and reported
// busy, never taken for a missing lock; the user's own folders and the key there do not depend
// on the process's environment or on how the path is spelt.

#include "helpers/RecordingLogger.h"
#include "helpers/TemporaryHome.h"

#include "util/ProcessLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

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

// The files as the system resolves their paths: a folder reached through a link is one folder.
juce::StringArray realPaths (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;
    for (const auto& file : files)
        paths.add (std::filesystem::weakly_canonical (file.getFullPathName().toStdString()).string());
    return paths;
}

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
            for (const auto& perUser : ProcessLock::perUserLockFilesFor (lockFile))
            {
                EXPECT_TRUE (perUser.existsAsFile()) << perUser.getFullPathName();

                struct stat folder {};
                ASSERT_EQ (::stat (perUser.getParentDirectory().getFullPathName().toRawUTF8(), &folder), 0);
                EXPECT_EQ (folder.st_mode & 0777, 0700u) << "only this user's";
            }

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
        // Once on the folder, once beside the file and once in each of the user's own folders,
        // never again while waiting.
        EXPECT_EQ (attempts, 3 * (2 + ProcessLock::perUserLockFilesFor (lockFile).size()));
        EXPECT_EQ (log.countStartingWith (unlockedLine), 1) << log.lines.joinIntoString ("\n");
    }
}

TEST (ProcessLockPlaces, AFolderThatCannotBeOpenedIsRefusedNamingIt)
{
    // Another user's folder, or one whose mode lets this user in but not read it.
    for (const int refusal : { EACCES, EPERM })
    {
        SCOPED_TRACE (refusal);
        TemporaryHome::wipe();
        const RestoreCalls restore;
        const auto lockFile = ProcessLock::lockFileFor (sharedFile());
        const auto folder = lockFile.getParentDirectory();
        ProcessLock::setOpenCallForTesting ([folder, refusal] (const char* path, int flags, mode_t mode) {
            if (juce::File (juce::String::fromUTF8 (path)) == folder)
            {
                errno = refusal;
                return -1;
            }
            return ::open (path, flags, mode);
        });
        RecordingLogger log;

        const ProcessLock lock (lockFile, ProcessLock::defaultWaitMs);
        EXPECT_FALSE (lock.isHeld());
        EXPECT_FALSE (lock.isUnavailable()) << "others may hold the folder's lock";
        EXPECT_TRUE (lock.refusal().contains (folder.getFullPathName())) << lock.refusal();
        EXPECT_EQ (log.countStartingWith (unlockedLine), 0) << log.lines.joinIntoString ("\n");
    }
}

TEST (ProcessLockPlaces, AFailureThatPassesIsWaitedOutAndReportedBusyNeverTakenForAMissingLock)
{
    // Out of file handles (this process's or the system's), out of memory, a signal.
    for (const int failure : { EMFILE, ENFILE, ENOMEM, EINTR })
    {
        SCOPED_TRACE (failure);
        TemporaryHome::wipe();
        const RestoreCalls restore;
        const auto lockFile = ProcessLock::lockFileFor (sharedFile());
        int failuresLeft = 0;
        ProcessLock::setOpenCallForTesting ([lockFile, failure, &failuresLeft] (const char* path, int flags, mode_t mode) {
            if (juce::String::fromUTF8 (path) == lockFile.getFullPathName() && failuresLeft-- > 0)
            {
                errno = failure;
                return -1;
            }
            return ::open (path, flags, mode);
        });
        RecordingLogger log;

        // For the whole wait: busy, as a lock held elsewhere is.
        failuresLeft = 1000000;
        {
            const ProcessLock lock (lockFile, 50);
            EXPECT_FALSE (lock.isHeld());
            EXPECT_FALSE (lock.isUnavailable());
        }
        // For a moment: the lock file beside the shared file is taken once it opens.
        failuresLeft = 3;
        {
            const ProcessLock lock (lockFile, ProcessLock::defaultWaitMs);
            EXPECT_TRUE (lock.isHeld());
            EXPECT_TRUE (lockFile.existsAsFile());
        }
        EXPECT_EQ (log.countStartingWith (perUserLine), 0) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (log.countStartingWith (unlockedLine), 0) << log.lines.joinIntoString ("\n");
    }
}

TEST (ProcessLockPlaces, TheUsersOwnLockIsOneWhateverTheEnvironmentAndHoweverThePathIsSpelt)
{
    TemporaryHome::wipe();
    const auto lockFile = ProcessLock::lockFileFor (sharedFile());
    const auto home = TemporaryHome::root();
    const auto alias = home.getSiblingFile (home.getFileName() + "-alias");
    ASSERT_TRUE (home.createSymbolicLink (alias, true));
    const auto expected = ProcessLock::perUserLockFilesFor (lockFile);
    ASSERT_FALSE (expected.isEmpty());

    struct Case
    {
        const char* what;
        const char* variable;
        const char* value; // nullptr: unset
    };
    const Case cases[] = {
        { "no runtime folder", "XDG_RUNTIME_DIR", nullptr },
        { "another runtime folder", "XDG_RUNTIME_DIR", "/tmp" },
        { "a runtime folder that cannot be written", "XDG_RUNTIME_DIR", "/proc" },
        { "no cache folder", "XDG_CACHE_HOME", nullptr },
        { "another cache folder", "XDG_CACHE_HOME", "/tmp" },
        { "the home folder through a link", "HOME", alias.getFullPathName().toRawUTF8() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String before (std::getenv (c.variable));
        if (c.value != nullptr)
            ::setenv (c.variable, c.value, 1);
        else
            ::unsetenv (c.variable);

        EXPECT_EQ (realPaths (ProcessLock::perUserLockFilesFor (lockFile)), realPaths (expected));
        // The shared file reached through the link.
        const auto linked = alias.getChildFile (lockFile.getRelativePathFrom (home));
        EXPECT_EQ (realPaths (ProcessLock::perUserLockFilesFor (linked)), realPaths (expected)) << linked.getFullPathName();

        ::setenv (c.variable, before.toRawUTF8(), 1);
    }
    EXPECT_TRUE (alias.deleteFile());
}

} // namespace process_lock_tests

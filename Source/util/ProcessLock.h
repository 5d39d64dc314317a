#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace quillmarsh
{
// An advisory lock that every process takes before it reads, changes and writes back a file
// they share, so that no process writes between another's read and its rename. It waits a
// bounded time: a caller on the message thread reports a busy library rather than hanging.
// Never for the audio thread.
//
// It is taken first on the lock file's folder itself: every process that may read the folder
// can lock it, whoever owns the lock files, so root and a user sharing one home meet there. A
// process that may not read the folder while others may is refused rather than left to write
// unlocked; the refusal names the folder. Then, always in the same order, on the lock file and
// in this user's own folders: where the folder's file system has no locks for folders (NFS
// without its lock service), hosts of one user still meet there. Those folders do not depend on
// the process's environment: the user's runtime folder /run/user/<uid> where the system made
// one, and the cache folder in the home folder; an unusable one is passed over. The lock there
// is keyed by the lock file's identity (its folder's device and inode and its name), so that a
// home reached through a link meets a home reached directly. Where no lock can be had anywhere,
// the caller goes on unlocked, as it did before there was a lock; the log says so once per
// process. A failure that passes (too many open files, no memory) is never taken for a missing
// lock: it is retried, and reported busy if it lasts the whole wait.
class ProcessLock
{
public:
    // How long a caller waits for other processes by default: a save holds the lock for
    // milliseconds, and a host's window must not freeze for much longer than this.
    static constexpr int defaultWaitMs = 1000;

    // Takes the lock on that file (created when missing), waiting at most the default wait.
    explicit ProcessLock (const juce::File& lockFile);

    // The same, waiting at most waitMs (0: one attempt).
    ProcessLock (const juce::File& lockFile, int waitMs);

    // Sets the default wait (0 or less restores it): tests of a busy library need not wait it out.
    static void setDefaultWaitForTesting (int waitMs);
    ~ProcessLock();

    // False when another process (or another ProcessLock of this one) held the lock for the
    // whole wait, when this process was refused (see refusal), or when no lock can be had (see
    // isUnavailable).
    [[nodiscard]] bool isHeld() const noexcept { return held; }

    // Why this process may not lock the folder that others lock (naming the folder, whose
    // owner has to let this user read it); empty unless refused. The caller must not write.
    [[nodiscard]] const juce::String& refusal() const noexcept { return refused; }

    // True when no lock can be had for this file, neither where it was asked for nor in this
    // user's own folder: the caller then goes on unlocked, as it did before there was a lock.
    [[nodiscard]] bool isUnavailable() const noexcept { return unavailable; }

    // Why this process could not take the lock for the whole wait when no other process held
    // it (out of file handles or memory), naming the file; empty otherwise. The caller tells
    // the user that cause, not a busy library: waiting for other programs will not help.
    [[nodiscard]] const juce::String& failure() const noexcept { return failed; }

    // The refusal or the failure, whichever kept this process from the lock; empty when it was
    // held, none could be had, or another process held it.
    [[nodiscard]] const juce::String& problem() const noexcept { return refused.isNotEmpty() ? refused : failed; }

    // The lock file beside a shared file or folder: hidden, and never ending in the shared
    // file's extension.
    [[nodiscard]] static juce::File lockFileFor (const juce::File& shared);

    // The locks in this user's own folders that are taken after the folder's and the lock
    // file's own, in that order: "Quillmarsh/locks" in the runtime folder (where there is
    // one), then in the cache folder, one hidden file per lock file.
    [[nodiscard]] static juce::Array<juce::File> perUserLockFilesFor (const juce::File& lockFile);

    // The system call that opens a lock file (as open(2)). Tests install one that refuses, as
    // a read-only folder or another user's lock file does, or one that fails for a moment, as
    // a process out of file handles does; an empty one restores open(2).
    using OpenCall = std::function<int (const char* path, int flags, mode_t mode)>;
    static void setOpenCallForTesting (OpenCall call);

    // The system call that locks and unlocks (as flock(2)). Tests install one that fails, as a
    // file system without locks does, or one that times how long a lock is held; an empty one
    // restores flock(2). Installing either call lets the once-a-process log lines come again.
    using LockCall = std::function<int (int fd, int operation)>;
    static void setLockCallForTesting (LockCall call);

private:
    enum class Outcome
    {
        held,
        busy,
        failing, // a failure of this process lasted the whole wait
        refused, // this process may not open it, though others may
        unopened, // it cannot be opened (not there, not a folder)
        unsupported // its file system has no locks
    };

    // Opens (as `opener` does) and locks that file or folder, retrying while it is held elsewhere
    // until the deadline.
    [[nodiscard]] static Outcome lockAt (const juce::File& file, const std::function<int (const juce::File&)>& opener,
                                         std::chrono::steady_clock::time_point deadline, int& fd, juce::String& reason);

    void release() noexcept;

    // The open lock files this holds, in the order they were taken.
    std::vector<int> fds;
    bool held = false;
    bool unavailable = false;
    juce::String refused, failed;

    JUCE_DECLARE_NON_COPYABLE (ProcessLock)
};
} // namespace quillmarsh

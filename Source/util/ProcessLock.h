#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace quillmarsh
{
// An advisory lock on a lock file that every process of the user takes before it reads,
// changes and writes back a file they share, so that no process writes between another's read
// and its rename. It waits a bounded time: a caller on the message thread reports a busy
// library rather than hanging. Never for the audio thread.
//
// Where the lock file cannot be opened (a folder or a lock file this user may not write) or its
// file system has no locks (NFS without its lock service), the lock is taken on a file in this
// user's own folder, keyed by the lock file's path, so that every process of the user still
// meets on one lock. Where no lock can be had there either, the caller goes on unlocked, as it
// did before there was a lock; the log says so once per process.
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
    // whole wait, or when no lock can be had (see isUnavailable).
    [[nodiscard]] bool isHeld() const noexcept { return held; }

    // True when no lock can be had for this file, neither where it was asked for nor in this
    // user's own folder: the caller then goes on unlocked, as it did before there was a lock.
    [[nodiscard]] bool isUnavailable() const noexcept { return unavailable; }

    // The lock file beside a shared file or folder: hidden, and never ending in the shared
    // file's extension.
    [[nodiscard]] static juce::File lockFileFor (const juce::File& shared);

    // Where the lock is taken when that lock file cannot be opened: "Quillmarsh/locks" in this
    // user's runtime folder (else in the cache folder), one file per lock file's path.
    [[nodiscard]] static juce::File perUserLockFileFor (const juce::File& lockFile);

    // The system call that opens a lock file (as open(2)). Tests install one that refuses, as
    // a read-only folder or another user's lock file does; an empty one restores open(2).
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
        unsupported
    };

    // Opens and locks that file, retrying while it is held elsewhere until the deadline.
    [[nodiscard]] Outcome lockAt (const juce::File& file, std::chrono::steady_clock::time_point deadline, juce::String& reason);

    int fd = -1;
    bool held = false;
    bool unavailable = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessLock)
};
} // namespace quillmarsh

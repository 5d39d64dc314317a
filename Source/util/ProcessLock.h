#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quillmarsh
{
// An advisory lock on a lock file that every process of the user takes before it reads,
// changes and writes back a file they share, so that no process writes between another's read
// and its rename. It waits a bounded time: a caller on the message thread reports a busy
// library rather than hanging. Never for the audio thread.
class ProcessLock
{
public:
    // How long a caller waits for other processes by default: far longer than a few saves in a
    // row take, even on a slow disk.
    static constexpr int defaultWaitMs = 10000;

    // Takes the lock on that file (created when missing), waiting at most the default wait.
    explicit ProcessLock (const juce::File& lockFile);

    // The same, waiting at most waitMs.
    ProcessLock (const juce::File& lockFile, int waitMs);

    // Sets the default wait (0 or less restores it): tests of a busy library need not wait it out.
    static void setDefaultWaitForTesting (int waitMs);
    ~ProcessLock();

    // False when another process held the lock for the whole wait.
    [[nodiscard]] bool isHeld() const noexcept { return held; }

    // True when the lock file could not be opened at all (a read-only folder): the caller then
    // goes on unlocked, as it did before there was a lock.
    [[nodiscard]] bool isUnavailable() const noexcept { return fd < 0; }

    // The lock file beside a shared file: hidden, and never ending in the shared file's extension.
    [[nodiscard]] static juce::File lockFileFor (const juce::File& shared);

    // The system call that locks and unlocks (as flock(2)); an empty one restores flock(2).
    using LockCall = std::function<int (int fd, int operation)>;
    static void setLockCallForTesting (LockCall call);

private:
    int fd = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (ProcessLock)
};
} // namespace quillmarsh

#include "util/ProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace quillmarsh
{
namespace
{
// Short enough that a waiting save follows the other's at once, long enough not to spin.
constexpr auto retryInterval = std::chrono::milliseconds (2);

// Waiters only poll: a process that took the lock again the moment it let go would keep it for
// as long as it saves in a row, and the others would report busy. It first leaves them a few
// polls' time.
constexpr auto handOverInterval = 3 * retryInterval;
std::atomic<std::chrono::steady_clock::rep> lastRelease { 0 };

void leaveWaitersTheirTurn()
{
    const auto released = std::chrono::steady_clock::time_point (std::chrono::steady_clock::duration (lastRelease.load()));
    const auto turnEnds = released + handOverInterval;
    if (std::chrono::steady_clock::now() < turnEnds)
        std::this_thread::sleep_until (turnEnds);
}

// Only this user reads or writes its own lock folder.
constexpr mode_t perUserFolderMode = 0700;
// As the lock files have always been created.
constexpr mode_t lockFileMode = 0644;

std::atomic<int>& defaultWait()
{
    static std::atomic<int> waitMs { ProcessLock::defaultWaitMs };
    return waitMs;
}

template <typename Call>
struct CallSlot
{
    std::mutex lock;
    Call call;

    [[nodiscard]] Call get()
    {
        const std::scoped_lock guard (lock);
        return call;
    }

    void set (Call newCall)
    {
        const std::scoped_lock guard (lock);
        call = std::move (newCall);
    }
};

CallSlot<ProcessLock::OpenCall>& openCallSlot()
{
    static CallSlot<ProcessLock::OpenCall> slot;
    return slot;
}

CallSlot<ProcessLock::LockCall>& lockCallSlot()
{
    static CallSlot<ProcessLock::LockCall> slot;
    return slot;
}

int openLockFile (const juce::File& file)
{
    constexpr int flags = O_RDWR | O_CREAT | O_CLOEXEC;
    const auto path = file.getFullPathName();
    const auto call = openCallSlot().get();
    return call ? call (path.toRawUTF8(), flags, lockFileMode) : ::open (path.toRawUTF8(), flags, lockFileMode);
}

int lockCall (int fd, int operation)
{
    const auto call = lockCallSlot().get();
    return call ? call (fd, operation) : ::flock (fd, operation);
}

// Each of these is logged once per process: every save would otherwise repeat it.
std::atomic<bool> toldOfPerUserLock { false };
std::atomic<bool> toldOfNoLock { false };

void logOnce (std::atomic<bool>& told, const juce::String& line)
{
    if (! told.exchange (true))
        juce::Logger::writeToLog (line);
}

[[nodiscard]] juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

// The user's runtime folder (private, and on a local file system that supports locks), else
// the user's cache folder.
[[nodiscard]] juce::File perUserLockFolder()
{
    const auto runtime = environment ("XDG_RUNTIME_DIR");
    const auto cache = environment ("XDG_CACHE_HOME");
    const auto base = runtime.startsWithChar ('/') ? juce::File (runtime)
                      : cache.startsWithChar ('/') ? juce::File (cache)
                                                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Quillmarsh").getChildFile ("locks");
}

// Creates the folder and any missing parents, each only for this user.
void createPrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory() || folder == folder.getParentDirectory())
        return;
    createPrivateFolder (folder.getParentDirectory());
    ::mkdir (folder.getFullPathName().toRawUTF8(), perUserFolderMode);
}

// A lock that waits is held elsewhere; any other failure means this file system has none.
[[nodiscard]] bool isHeldElsewhere (int code) noexcept
{
    return code == EWOULDBLOCK || code == EAGAIN || code == EINTR;
}
} // namespace

ProcessLock::ProcessLock (const juce::File& lockFile) : ProcessLock (lockFile, defaultWait().load()) {}

void ProcessLock::setDefaultWaitForTesting (int waitMs)
{
    defaultWait() = waitMs > 0 ? waitMs : defaultWaitMs;
}

ProcessLock::ProcessLock (const juce::File& lockFile, int waitMs)
{
    leaveWaitersTheirTurn();

    // One wait for both places: the caller's bound holds whichever place takes the lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (std::max (0, waitMs));

    juce::String reason;
    auto outcome = lockAt (lockFile, deadline, reason);
    if (outcome == Outcome::unsupported)
    {
        const auto perUser = perUserLockFileFor (lockFile);
        createPrivateFolder (perUser.getParentDirectory());
        juce::String perUserReason;
        outcome = lockAt (perUser, deadline, perUserReason);
        if (outcome != Outcome::unsupported)
            logOnce (toldOfPerUserLock, "Shared files are locked in " + perUser.getParentDirectory().getFullPathName()
                                            + ": no lock at " + lockFile.getFullPathName() + " - " + reason);
        else
            reason += "; " + perUserReason;
    }

    held = outcome == Outcome::held;
    unavailable = outcome == Outcome::unsupported;
    if (unavailable)
        logOnce (toldOfNoLock, "Shared files are saved without a lock: " + reason);
}

ProcessLock::Outcome ProcessLock::lockAt (const juce::File& file, std::chrono::steady_clock::time_point deadline, juce::String& reason)
{
    fd = openLockFile (file);
    if (fd < 0)
    {
        reason = "cannot open " + file.getFullPathName() + ": " + juce::String (std::strerror (errno));
        return Outcome::unsupported;
    }

    // flock() belongs to the open file, so two threads or two processes that each open the
    // lock file exclude each other alike.
    for (;;)
    {
        if (lockCall (fd, LOCK_EX | LOCK_NB) == 0)
            return Outcome::held;

        const auto code = errno;
        if (! isHeldElsewhere (code))
        {
            reason = "cannot lock " + file.getFullPathName() + ": " + juce::String (std::strerror (code));
            ::close (fd);
            fd = -1;
            return Outcome::unsupported;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Outcome::busy;
        std::this_thread::sleep_for (retryInterval);
    }
}

ProcessLock::~ProcessLock()
{
    if (held)
    {
        lockCall (fd, LOCK_UN);
        lastRelease = std::chrono::steady_clock::now().time_since_epoch().count();
    }
    if (fd >= 0)
        ::close (fd);
}

juce::File ProcessLock::lockFileFor (const juce::File& shared)
{
    return shared.getSiblingFile ("." + shared.getFileName() + ".lock");
}

juce::File ProcessLock::perUserLockFileFor (const juce::File& lockFile)
{
    // Keyed by the whole path, so that every process of the user meets on one file per lock.
    const auto key = juce::String::toHexString (lockFile.getFullPathName().hashCode64());
    return perUserLockFolder().getChildFile (key + ".lock");
}

void ProcessLock::setOpenCallForTesting (OpenCall call)
{
    openCallSlot().set (std::move (call));
    toldOfPerUserLock = false;
    toldOfNoLock = false;
}

void ProcessLock::setLockCallForTesting (LockCall call)
{
    lockCallSlot().set (std::move (call));
    toldOfPerUserLock = false;
    toldOfNoLock = false;
}
} // namespace quillmarsh

#include "util/ProcessLock.h"

#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

int openCall (const juce::File& file, int flags)
{
    const auto path = file.getFullPathName();
    const auto call = openCallSlot().get();
    return call ? call (path.toRawUTF8(), flags, lockFileMode) : ::open (path.toRawUTF8(), flags, lockFileMode);
}

// A lock file this user may not write, or one in a read-only folder, can still be locked
// through a handle that only reads it.
// The opens never wait: where a pipe has taken the lock file's place, a read-only open would
// wait for a writer for good.
int openLockFile (const juce::File& file)
{
    const auto fd = openCall (file, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM))
        return fd;
    const auto refusal = errno;
    const auto readOnly = openCall (file, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (readOnly < 0)
        errno = refusal;
    return readOnly;
}

// A folder opens for every process that may read it, whatever its owner or mode, and a lock
// needs no more than that.
int openFolder (const juce::File& folder)
{
    return openCall (folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// This user's own folders for locks, in the order they are taken. Neither depends on the
// process's environment (a host started from a service may lack XDG_RUNTIME_DIR, or have one
// that is not usable): the runtime folder the system makes for the user's uid, and the cache
// folder in the home folder, which every process sharing the files shares.
[[nodiscard]] juce::Array<juce::File> perUserLockFolders()
{
    juce::Array<juce::File> folders;
    const auto uid = ::getuid();
    const auto runtime = juce::File ("/run/user/" + juce::String ((juce::uint64) uid));
    struct stat status {};
    if (::stat (runtime.getFullPathName().toRawUTF8(), &status) == 0 && S_ISDIR (status.st_mode) && status.st_uid == uid)
        folders.add (runtime);
    folders.add (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache"));
    for (auto& folder : folders)
        folder = folder.getChildFile ("Quillmarsh").getChildFile ("locks");
    return folders;
}

// The lock file's identity, however its path is spelt: its folder's device and inode, and its
// name. A folder not there yet has no identity; its path then stands for it.
[[nodiscard]] juce::String identityOf (const juce::File& lockFile)
{
    struct stat folder {};
    if (::stat (lockFile.getParentDirectory().getFullPathName().toRawUTF8(), &folder) != 0)
        return juce::String::toHexString (lockFile.getFullPathName().hashCode64());
    return juce::String::toHexString ((juce::int64) folder.st_dev) + "-" + juce::String::toHexString ((juce::int64) folder.st_ino)
           + "-" + juce::String::toHexString (lockFile.getFileName().hashCode64());
}

// Creates the folder and any missing parents, each only for this user.
void createPrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory() || folder == folder.getParentDirectory())
        return;
    createPrivateFolder (folder.getParentDirectory());
    ::mkdir (folder.getFullPathName().toRawUTF8(), perUserFolderMode);
}

// A lock that waits is held elsewhere.
[[nodiscard]] bool isHeldElsewhere (int code) noexcept
{
    return code == EWOULDBLOCK || code == EAGAIN || code == EINTR;
}

// Whether a failure keeps the lock at this place rather than passing over it: failures of this one
// process that pass (out of file handles or memory, a signal) leave the lock file the one the
// others use, so they are waited out; any other failure lets the lock pass over the place.
[[nodiscard]] bool lockWaitsOutFailure (int code) noexcept
{
    return code == EMFILE || code == ENFILE || code == ENOMEM || code == ENOBUFS || code == EINTR || code == EAGAIN;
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

    // One wait for every place: the caller's bound holds whichever place takes longest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (std::max (0, waitMs));

    // The folder first, always: it is the lock every process that may read the folder meets
    // on, whoever made the lock files. The folder is made where missing (a failure shows below).
    const auto folder = lockFile.getParentDirectory();
    [[maybe_unused]] const auto folderMade = AtomicFile::createFolder (folder);
    juce::StringArray refusals;
    {
        int folderFd = -1;
        juce::String reason;
        switch (lockAt (folder, openFolder, deadline, folderFd, reason))
        {
            case Outcome::held:
                fds.push_back (folderFd);
                break;
            case Outcome::busy:
                return;
            case Outcome::failing:
                failed = reason;
                return;
            case Outcome::refused:
                // Others may hold it: writing without it could undo their saves.
                refused = reason + " - its owner must let this user read it, as other processes lock it";
                return;
            case Outcome::unopened: // no process has it, and the write there fails
            case Outcome::unsupported:
                refusals.add (reason);
                break;
        }
    }

    // Then in this order, so that two processes never each hold what the other waits for.
    auto places = perUserLockFilesFor (lockFile);
    places.insert (0, lockFile);

    juce::String besideRefusal;
    juce::File firstPerUserHeld;
    for (int i = 0; i < places.size(); ++i)
    {
        const auto& place = places.getReference (i);
        if (i > 0)
            createPrivateFolder (place.getParentDirectory());

        int placeFd = -1;
        juce::String reason;
        switch (lockAt (place, openLockFile, deadline, placeFd, reason))
        {
            case Outcome::held:
                fds.push_back (placeFd);
                if (i > 0 && firstPerUserHeld == juce::File())
                    firstPerUserHeld = place;
                break;
            case Outcome::busy:
                release();
                return;
            case Outcome::failing:
                failed = reason;
                release();
                return;
            case Outcome::refused:
            case Outcome::unopened:
            case Outcome::unsupported:
                refusals.add (reason);
                if (i == 0)
                    besideRefusal = reason;
                break;
        }
    }

    held = ! fds.empty();
    unavailable = ! held;
    if (unavailable)
        logOnce (toldOfNoLock, "Shared files are saved without a lock: " + refusals.joinIntoString ("; "));
    else if (besideRefusal.isNotEmpty() && firstPerUserHeld != juce::File())
        logOnce (toldOfPerUserLock, "Shared files are locked in " + firstPerUserHeld.getParentDirectory().getFullPathName()
                                        + ": no lock at " + lockFile.getFullPathName() + " - " + besideRefusal);
}

ProcessLock::Outcome ProcessLock::lockAt (const juce::File& file, const std::function<int (const juce::File&)>& opener,
                                          std::chrono::steady_clock::time_point deadline, int& fd, juce::String& reason)
{
    for (;;)
    {
        fd = opener (file);
        if (fd >= 0)
            break;

        const auto code = errno;
        reason = "cannot open " + file.getFullPathName() + ": " + juce::String (std::strerror (code));
        if (! lockWaitsOutFailure (code))
            return code == EACCES || code == EPERM ? Outcome::refused : Outcome::unopened;
        if (std::chrono::steady_clock::now() >= deadline)
            return Outcome::failing;
        std::this_thread::sleep_for (retryInterval);
    }

    // flock() belongs to the open file, so two threads or two processes that each open the
    // lock file exclude each other alike.
    for (;;)
    {
        if (lockCall (fd, LOCK_EX | LOCK_NB) == 0)
            return Outcome::held;

        const auto code = errno;
        const auto heldElsewhere = isHeldElsewhere (code);
        if (! heldElsewhere && ! lockWaitsOutFailure (code))
        {
            reason = "cannot lock " + file.getFullPathName() + ": " + juce::String (std::strerror (code));
            ::close (fd);
            fd = -1;
            return Outcome::unsupported;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            ::close (fd);
            fd = -1;
            if (heldElsewhere)
                return Outcome::busy;
            reason = "cannot lock " + file.getFullPathName() + ": " + juce::String (std::strerror (code));
            return Outcome::failing;
        }
        std::this_thread::sleep_for (retryInterval);
    }
}

void ProcessLock::release() noexcept
{
    for (auto fd = fds.rbegin(); fd != fds.rend(); ++fd)
    {
        lockCall (*fd, LOCK_UN);
        ::close (*fd);
    }
    fds.clear();
}

ProcessLock::~ProcessLock()
{
    release();
    if (held)
        lastRelease = std::chrono::steady_clock::now().time_since_epoch().count();
}

juce::File ProcessLock::lockFileFor (const juce::File& shared)
{
    return shared.getSiblingFile ("." + shared.getFileName() + ".lock");
}

juce::Array<juce::File> ProcessLock::perUserLockFilesFor (const juce::File& lockFile)
{
    // Hidden, as the lock file beside a shared file is.
    const auto name = "." + identityOf (lockFile) + ".lock";
    auto files = perUserLockFolders();
    for (auto& file : files)
        file = file.getChildFile (name);
    return files;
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

#include "util/ProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace quillmarsh
{
namespace
{
// Short enough that a waiting save follows the other's at once, long enough not to spin.
constexpr auto retryInterval = std::chrono::milliseconds (2);

std::atomic<int>& defaultWait()
{
    static std::atomic<int> waitMs { ProcessLock::defaultWaitMs };
    return waitMs;
}
struct LockCallSlot
{
    std::mutex lock;
    ProcessLock::LockCall call;
};

LockCallSlot& lockCallSlot()
{
    static LockCallSlot slot;
    return slot;
}

int lockCall (int fd, int operation)
{
    ProcessLock::LockCall call;
    {
        auto& slot = lockCallSlot();
        const std::scoped_lock guard (slot.lock);
        call = slot.call;
    }
    return call ? call (fd, operation) : ::flock (fd, operation);
}
} // namespace

void ProcessLock::setLockCallForTesting (LockCall call)
{
    auto& slot = lockCallSlot();
    const std::scoped_lock guard (slot.lock);
    slot.call = std::move (call);
}

ProcessLock::ProcessLock (const juce::File& lockFile) : ProcessLock (lockFile, defaultWait().load()) {}

void ProcessLock::setDefaultWaitForTesting (int waitMs)
{
    defaultWait() = waitMs > 0 ? waitMs : defaultWaitMs;
}

ProcessLock::ProcessLock (const juce::File& lockFile, int waitMs)
{
    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    // flock() belongs to the open file, so two threads or two processes that each open the
    // lock file exclude each other alike.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitMs);
    for (;;)
    {
        if (lockCall (fd, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for (retryInterval);
    }
}

ProcessLock::~ProcessLock()
{
    if (held)
        lockCall (fd, LOCK_UN);
    if (fd >= 0)
        ::close (fd);
}

juce::File ProcessLock::lockFileFor (const juce::File& shared)
{
    return shared.getSiblingFile ("." + shared.getFileName() + ".lock");
}
} // namespace quillmarsh

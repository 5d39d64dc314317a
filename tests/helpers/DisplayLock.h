#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace quillmarsh::test
{
// Keeps one test process at a time moving the pointer or showing windows on a shared X
// display: ctest runs test processes in parallel on one Xvfb, and a click from one would land
// on another's window. Held while alive; nested holders in one process share the lock.
class DisplayLock
{
public:
    DisplayLock()
    {
        const std::scoped_lock lock (state().mutex);
        if (state().holders++ == 0)
        {
            const auto* display = std::getenv ("DISPLAY");
            const auto name = "/tmp/quillmarsh-display-" + juce::String (display != nullptr ? display : "none")
                                                                 .retainCharacters ("0123456789") + ".lock";
            state().fd = ::open (name.toRawUTF8(), O_RDWR | O_CREAT, 0666);
            if (state().fd >= 0)
                ::flock (state().fd, LOCK_EX);
        }
    }

    ~DisplayLock()
    {
        const std::scoped_lock lock (state().mutex);
        if (--state().holders == 0 && state().fd >= 0)
        {
            ::flock (state().fd, LOCK_UN);
            ::close (state().fd);
            state().fd = -1;
        }
    }

    DisplayLock (const DisplayLock&) = delete;
    DisplayLock& operator= (const DisplayLock&) = delete;

private:
    struct State
    {
        std::mutex mutex;
        int holders = 0;
        int fd = -1;
    };

    static State& state()
    {
        static State s;
        return s;
    }
};
} // namespace quillmarsh::test

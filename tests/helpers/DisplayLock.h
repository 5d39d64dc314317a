#pragma once

#include "helpers/XDisplayConnection.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace quillmarsh::test
{
// Keeps one test process at a time moving the pointer or showing windows on a shared X
// display: ctest runs test processes in parallel on one Xvfb, and a click from one would land
// on another's window. Held while alive; nested holders in one process share the lock. Every test
// that needs the display takes it, so a test without one fails here, saying why.
class DisplayLock
{
public:
    DisplayLock()
    {
        const std::scoped_lock lock (state().mutex);
        if (state().holders++ == 0)
        {
            if (const auto& connection = XDisplayConnection::forThisProcess(); ! connection.isOpen())
                ADD_FAILURE() << connection.failure();
            const auto* display = std::getenv ("DISPLAY");
            const auto name = "/tmp/quillmarsh-display-" + juce::String (display != nullptr ? display : "none")
                                                                 .retainCharacters ("0123456789") + ".lock";
            state().fd = ::open (name.toRawUTF8(), O_RDWR | O_CREAT, 0666);
            if (state().fd >= 0)
                ::flock (state().fd, LOCK_EX);
            noteTheTest();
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
    // The sanitizer job learns from this list which tests to give turns on its display
    // (cmake/DisplayTurns.cmake): the running test's name, appended in one write.
    static void noteTheTest()
    {
        const auto* list = std::getenv ("QUILLMARSH_DISPLAY_TESTS_LOG");
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (list == nullptr || *list == 0 || test == nullptr)
            return;
        const auto line = std::string (test->test_suite_name()) + "." + test->name() + "\n";
        const int fd = ::open (list, O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd < 0)
            return;
        [[maybe_unused]] const auto written = ::write (fd, line.data(), line.size());
        ::close (fd);
    }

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

// Hosts free an LV2 instance on a thread of their own while the plug-in's own message thread
// (JUCE's LV2 wrapper starts one while no editor is open) may be in the middle of one of the
// instance's callbacks: the instance must not go from under it.

#include "helpers/MessagePump.h"
#include "hosts/Lv2Host.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace lv2_lifetime_tests
{

using namespace quillmarsh::test;

namespace
{
// Where in the kernel a thread of this process waits ("anon_pipe_write", "futex_do_wait", ...).
juce::String waitChannel (pid_t thread)
{
    return juce::File ("/proc/self/task/" + juce::String (thread) + "/wchan").loadFileAsString();
}

// The thread of this process that waits to write into a pipe, if one does.
std::optional<pid_t> threadWritingToAPipe()
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (waitChannel ((pid_t) task.getFileName().getIntValue()).contains ("pipe"))
            return (pid_t) task.getFileName().getIntValue();
    return std::nullopt;
}

// The lock a thread of this process waits for, from the first argument of its futex call.
std::optional<std::uintptr_t> futexWaitedFor (pid_t thread)
{
    const auto call = juce::StringArray::fromTokens (
        juce::File ("/proc/self/task/" + juce::String (thread) + "/syscall").loadFileAsString(), " ", "");
    if (call.size() < 2 || call[0].getIntValue() != SYS_futex)
        return std::nullopt;
    return (std::uintptr_t) call[1].getHexValue64();
}

// Waits for the condition; false only if it did not come in a minute, far beyond any machine.
bool waitFor (const std::function<bool()>& condition)
{
    return pumpUntil (condition, 60000, 1);
}

// Standard error into a pipe that is full, so the next line written to it holds its writer
// until the pipe is read.
class FullStandardError
{
public:
    FullStandardError()
    {
        if (::pipe (ends) != 0)
            return;
        std::fflush (stderr);
        kept = ::dup (STDERR_FILENO);
        ::fcntl (ends[1], F_SETFL, O_NONBLOCK);
        const char filler[4096] = {};
        while (::write (ends[1], filler, sizeof (filler)) > 0 || ::write (ends[1], filler, 1) > 0) {}
        ::fcntl (ends[1], F_SETFL, 0);
        ::dup2 (ends[1], STDERR_FILENO);
    }

    // Reads the pipe from now on, so every writer goes on.
    void startReading()
    {
        reader = std::thread ([this] {
            char buffer[4096];
            while (::read (ends[0], buffer, sizeof (buffer)) > 0) {}
        });
    }

    ~FullStandardError()
    {
        if (kept < 0)
            return;
        ::dup2 (kept, STDERR_FILENO);
        ::close (kept);
        ::close (ends[1]);
        if (! reader.joinable())
            startReading();
        reader.join();
        ::close (ends[0]);
    }

private:
    int ends[2] { -1, -1 };
    int kept = -1;
    std::thread reader;
};
} // namespace

// The plug-in's message thread writes an instance's log lines from its message pump. With
// standard error full, it stays in that callback while the host frees the instance on another
// thread: the free must wait until the callback is over, not leave the thread in freed code.
TEST (Lv2Lifetime, AnInstanceFreedWhileItsMessageThreadIsInOneOfItsCallbacksWaitsForIt)
{
    // A second instance keeps the plug-in's message thread going once the first is freed.
    Lv2Host keeper, freed;
    ASSERT_TRUE (keeper.isRunning() && freed.isRunning()) << "the shipped LV2 did not load";
    keeper.runBlock();
    freed.runBlock();

    std::atomic<pid_t> freeingThread { 0 };
    std::atomic<bool> freeReturned { false };
    std::thread host;
    {
        FullStandardError standardError;

        // The instance logs a change of "bypass" from the audio thread; its message pump writes
        // the line out (or one the instances logged as they started, if still waiting).
        freed.setParameter ("bypass", 1.0f);
        freed.runBlock();
        std::optional<pid_t> messageThread;
        ASSERT_TRUE (waitFor ([&] { return (messageThread = threadWritingToAPipe()).has_value(); }))
            << "the plug-in's message thread never wrote the line";

        host = std::thread ([&] {
            freeingThread = (pid_t) ::syscall (SYS_gettid);
            freed.stop();
            freeReturned = true;
        });
        // The free either returns, or waits for a lock. The message thread holds one: standard
        // error's, while it writes the line; an instance that writes out its last lines while it
        // goes waits for that one, with the message thread still in the callback of what goes.
        std::optional<std::uintptr_t> awaited;
        EXPECT_TRUE (waitFor ([&] {
            return freeReturned || (freeingThread != 0 && (awaited = futexWaitedFor (freeingThread)).has_value());
        }));
        EXPECT_FALSE (freeReturned) << "the instance was freed while its message thread was in one of its callbacks";
        EXPECT_NE (awaited.value_or (0), (std::uintptr_t) stderr->_lock)
            << "the instance was going while its message thread was in one of its callbacks";
        EXPECT_TRUE (waitChannel (*messageThread).contains ("pipe")) << "the message thread left the callback too early";

        standardError.startReading();
    }
    host.join();
    EXPECT_TRUE (freeReturned);

    // The host goes on with the other instance.
    keeper.runBlock();
    EXPECT_TRUE (keeper.restart());
    keeper.runBlock();
}

} // namespace lv2_lifetime_tests

// Test entry point: a private HOME, the framework initialised, and an X error handler.

#include "helpers/TemporaryHome.h"
#include "helpers/XDisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

namespace
{
// Without a window manager, Xvfb rejects some window properties; JUCE only installs a
// forgiving handler in stand-alone apps, so the tests install their own.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

// ctest run with scripts/displays.sh gives each test an X display of its own, as the resource
// "displays" ("id:99,slots:1"); the test and every program it starts use that display. The
// sanitizer job gives its GUI tests a second, larger share of one of its displays
// (cmake/DisplayTurns.cmake): the last group's display is the test's.
void useTheDisplayCtestGave()
{
    const auto* count = std::getenv ("CTEST_RESOURCE_GROUP_COUNT");
    for (int group = count != nullptr ? juce::String (count).getIntValue() - 1 : 0; group >= 0; --group)
    {
        const auto* given = std::getenv (("CTEST_RESOURCE_GROUP_" + juce::String (group) + "_DISPLAYS").toRawUTF8());
        if (given == nullptr)
            continue;
        const juce::String id = juce::String (given).fromFirstOccurrenceOf ("id:", false, false)
                                                    .upToFirstOccurrenceOf (",", false, false);
        if (id.isNotEmpty() && id.containsOnly ("0123456789"))
            ::setenv ("DISPLAY", (":" + id).toRawUTF8(), 1);
        return;
    }
}

// Delayed calls run on the framework's timer thread, which the message loop starts after the
// process's first timer; a process that has no thread but the main one (most tests of the engine
// and the files) has none to wait for.
bool onlyTheMainThreadRuns()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories) == 1;
}
} // namespace

int main (int argc, char** argv)
{
    // No test asks a server off this machine; tests that need one start their own.
    ::setenv ("QUILLMARSH_MESSAGE_SERVER", "off", 1);
    useTheDisplayCtestGave();
    // Connected from the start, waiting while the display refuses: a test that needs no display
    // goes on without one, and one that needs it fails with the cause (DisplayLock, XTestInput).
    [[maybe_unused]] const auto& display = quillmarsh::test::XDisplayConnection::forThisProcess();

    // Before anything can look at the user's folders.
    quillmarsh::test::TemporaryHome::installForProcess();

    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXErrors);

    juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();

    // Delayed calls that closed editors left behind (each checks its editor and does nothing)
    // run out before the framework goes, as they would in a host that keeps running. Timers fire
    // in the order they fall due, so once a call of our own, posted after all of theirs with a
    // delay no shorter than the longest of them, has run, theirs have too.
    auto& messages = *juce::MessageManager::getInstance();
    messages.runDispatchLoopUntil (5);
    if (! onlyTheMainThreadRuns())
    {
        constexpr int longestDelayedCallMs = 110; // the editor's delayed reveal, 100 ms, and a margin
        auto lastCallRan = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (longestDelayedCallMs, [lastCallRan] { *lastCallRan = true; });
        while (! *lastCallRan)
            messages.runDispatchLoopUntil (5);
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}

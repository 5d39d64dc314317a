// Test entry point: a private HOME, the framework initialised, and an X error handler.

#include "helpers/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// Without a window manager, Xvfb rejects some window properties; JUCE only installs a
// forgiving handler in stand-alone apps, so the tests install their own.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    // No test asks a server off this machine; tests that need one start their own.
    ::setenv ("QUILLMARSH_MESSAGE_SERVER", "off", 1);

    // Before anything can look at the user's folders.
    quillmarsh::test::TemporaryHome::installForProcess();

    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXErrors);

    juce::ScopedJuceInitialiser_GUI framework;
    const int result = RUN_ALL_TESTS();

    // Delayed calls that closed editors left behind (each checks its editor and does nothing)
    // run out before the framework goes, as they would in a host that keeps running.
    constexpr int lastDelayedCallsMs = 250;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (lastDelayedCallsMs);

    juce::DeletedAtShutdown::deleteAll();
    return result;
}

// Keys the framework's X connection has read into its queue while it waited for an answer reach
// their window although nothing arrives after them.

#include "platform/X11QueueWake.h"
#include "helpers/MessagePump.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace x11_queue_wake_tests
{
namespace
{
using namespace quillmarsh::test;

// A still window that takes the keys and counts them; it paints once and then makes no X
// traffic of its own that would wake the loop.
struct KeyCounter : juce::Component
{
    KeyCounter()
    {
        setWantsKeyboardFocus (true);
        setOpaque (true);
        setSize (200, 100);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
    int keys = 0;
};
} // namespace

TEST (X11QueueWake, AKeyReadWhileTheProgramAskedWhereThePointerIsReachesItsWindow)
{
    KeyCounter window;
    window.addToDesktop (0);
    placeOnScreen (window);
    window.setVisible (true);
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    input.focus (window);
    window.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return window.hasKeyboardFocus (false) && window.isShowing(); }));
    pumpMessages (100); // the first paint and whatever else the showing brings

    const juce::SharedResourcePointer<quillmarsh::X11QueueWake> wake;
    // Three rounds in which the key was read into the queue by the program's own question; a
    // busy machine may deliver it on the socket first, and such a round shows nothing.
    int queuedRounds = 0;
    for (int round = 0; queuedRounds < 3 && round < 100; ++round)
    {
        const auto before = window.keys;
        input.keyUnread (XK_a);
        [[maybe_unused]] const auto pointer = juce::Desktop::getMousePosition();
        if (quillmarsh::X11QueueWake::eventsWaitInTheQueue())
            ++queuedRounds;
        ASSERT_TRUE (pumpUntil ([&] { return window.keys > before; }, 30000)) << "round " << round;
    }
    EXPECT_EQ (queuedRounds, 3);
}

} // namespace x11_queue_wake_tests

// The displays' cheap "on screen" answer: the same as the framework's, and a component hidden,
// shown or taken off its window is seen at once, whatever was kept of the window's state.

#include "displays/ShowingState.h"
#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/ScreenPlacement.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace showing_state_tests
{

using namespace quillmarsh::test;

TEST (ShowingState, AnswersAsTheFrameworkDoesAndSeesChangesAtOnce)
{
    const DisplayLock turn;
    juce::Component window, child;
    window.addAndMakeVisible (child);
    child.setBounds (0, 0, 50, 50);
    quillmarsh::displays::ShowingState showing;

    // Not on any window yet.
    EXPECT_FALSE (showing.check (child));

    window.setBounds (placedOnScreen (120, 80));
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    pumpMessages (50);

    const std::function<void()> steps[] = {
        [] {},
        [&] { child.setVisible (false); },
        [&] { child.setVisible (true); },
        [&] { window.setVisible (false); },
        [&] { window.setVisible (true); },
        [&] { window.removeChildComponent (&child); },
        [&] { window.addChildComponent (child); },
        [&] { child.setVisible (true); },
        [&] { window.removeFromDesktop(); },
    };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        steps[i]();
        EXPECT_EQ (showing.check (child), child.isShowing()) << "after step " << i;
    }
}

} // namespace showing_state_tests

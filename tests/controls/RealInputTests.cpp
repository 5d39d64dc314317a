// The XTest helper that the editor tests rely on: real clicks, drags, wheel steps and keys reach
// a window on the display as a person's would.

#include "helpers/MessagePump.h"
#include "helpers/XTestInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace real_input_tests
{

namespace
{
using quillmarsh::test::XTestInput;

struct Recorder : juce::Component
{
    int clicks = 0, doubleClicks = 0, wheelUp = 0, wheelDown = 0, ctrlWheel = 0;
    juce::Point<int> dragEnd;
    juce::String keys;

    Recorder() { setWantsKeyboardFocus (true); }
    void mouseUp (const juce::MouseEvent&) override { ++clicks; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
    void mouseDrag (const juce::MouseEvent& e) override { dragEnd = e.getPosition(); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        (w.deltaY > 0 ? wheelUp : wheelDown)++;
        if (e.mods.isCtrlDown())
            ++ctrlWheel;
    }
    bool keyPressed (const juce::KeyPress& k) override
    {
        keys << k.getTextDescription() << ";";
        return true;
    }
};

// A window of its own on the display, shown as the program shows one: the request goes out, and
// the test itself decides whether to wait for it.
class RealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";
        window.setBounds (100, 100, 300, 200);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    XTestInput input;
    Recorder window;
};

TEST_F (RealInput, ClicksDragsWheelAndKeysReachAWindow)
{
    quillmarsh::test::pumpUntil ([&] { return window.isShowing(); });
    quillmarsh::test::pumpMessages (50);

    input.click (window, { 20, 20 });
    EXPECT_EQ (window.clicks, 1);

    input.press (window, { 30, 30 });
    input.dragTo (window, { 130, 80 });
    input.release();
    EXPECT_EQ (window.dragEnd, juce::Point<int> (130, 80));

    input.doubleClick (window, { 50, 50 });
    EXPECT_TRUE (quillmarsh::test::pumpUntil ([&] { return window.doubleClicks > 0; }));
    EXPECT_EQ (window.doubleClicks, 1);

    input.wheel (window, { 60, 60 }, 2, { XK_Control_L });
    input.wheel (window, { 60, 60 }, -1);
    EXPECT_EQ (window.wheelUp, 2);
    EXPECT_EQ (window.wheelDown, 1);
    EXPECT_EQ (window.ctrlWheel, 2);

    input.focus (window);
    window.grabKeyboardFocus();
    input.key (XK_z, { XK_Control_L });
    input.key (XK_r);
    EXPECT_EQ (window.keys, "ctrl + Z;R;");
}

// The program's window requests go to the X server by a connection of their own: a click sent at
// once must still reach a window just shown or just moved, not what lay there before.
TEST_F (RealInput, AClickRightAfterAWindowIsShownOrMovedReachesIt)
{
    input.click (window, { 20, 20 });
    EXPECT_TRUE (quillmarsh::test::pumpUntil ([&] { return window.clicks == 1; })) << "shown";

    window.setTopLeftPosition (500, 300);
    input.click (window, { 20, 20 });
    EXPECT_TRUE (quillmarsh::test::pumpUntil ([&] { return window.clicks == 2; })) << "moved";
}
} // namespace

} // namespace real_input_tests

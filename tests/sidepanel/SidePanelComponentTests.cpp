// The side panel as a component: dragging with real pointer events, the double-click reset of
// the key sliders, and panels destroyed while the audio thread feeds their views.

#include "sidepanel/SidePanelFixtures.h"

#include "displays/FFTVisualizer.h"
#include "displays/WaveformComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace side_panel_component_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
// Both components are c, and the mouse-down position and time equal the current ones, so the event
// reads as a click in place, not a drag. It is handed straight to a handler and needs no display
// or real pointer.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &c, &c, now, at.toFloat(), now, clicks, false);
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST (SidePanelDrag, PressedPointStaysUnderThePointerInsideAParent)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ProcessorHarness h;
    juce::Component parent;
    parent.setBounds (100, 100, 800, 500);
    parent.addToDesktop (0);
    parent.setVisible (true);
    SidePanelComponent panel (h.processor().apvts, &h.processor());
    parent.addAndMakeVisible (panel);
    panel.setBounds (300, 200, 400, 250);
    panel.setMode (SidePanelMode::Utility);
    // The real pointer events only reach a window that is on screen, so the messages are pumped
    // until the panel shows before anything is pressed.
    pumpUntil ([&panel] { return panel.isShowing(); });
    pumpMessages (50);

    // The right button moves nothing.
    input.press (panel, { 200, 150 }, 3);
    // The target is in the parent's coordinates because the parent stays put, while the panel may
    // move under the pointer during a drag.
    input.dragTo (parent, { 100, 100 });
    // X numbers the right button 3, so the release has to name the same button as the press.
    input.release (3);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (300, 200, 400, 250));

    input.press (panel, { 200, 150 });
    input.dragTo (parent, { 150, 80 });
    // The panel was grabbed at (200, 150), so with the pointer at (150, 80) in the parent its top
    // left corner lands at (-50, -70).
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (150 - 200, 80 - 150)) << "partly outside its parent";
    // The button is still down, so this continues the same drag. The offset must still be the one
    // from the press: 700 - 200 = 500 and 400 - 150 = 250, which puts the right edge at 900 in a
    // parent 800 wide.
    input.dragTo (parent, { 700, 400 });
    input.release();
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (500, 250, 400, 250)) << "the same size, past the parent's edge";
}

TEST (SidePanelDrag, PanelWithoutAParentMovesByThePointersDistance)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X display with XTest";

    ProcessorHarness h;
    PanelOnScreen screen (h.processor().apvts, &h.processor(), SidePanelMode::Utility, { 300, 300, 400, 250 });
    auto& panel = screen.panel;

    // With no parent to measure against, both points are in the panel's own coordinates. From
    // (200, 160) to (300, 200) is a distance of (100, 40), which takes the panel from (300, 300)
    // to (400, 340) on the screen.
    input.press (panel, { 200, 160 });
    input.dragTo (panel, { 300, 200 });
    input.release();
    pumpMessages (50);
    EXPECT_EQ (panel.getScreenPosition(), juce::Point<int> (400, 340));
    EXPECT_EQ (panel.getBounds().getWidth(), 400);
    EXPECT_EQ (panel.getBounds().getHeight(), 250);
}

TEST (SidePanelDoubleClick, ResetsAKeySliderOnlyOnTheSidechainPage)
{
    ProcessorHarness h;
    auto& p = h.processor();
    SidePanelComponent panel (p.apvts, &p);
    panel.setBounds (0, 0, 400, 250);

    // Until the Sidechain page is laid out the rectangles are empty.
    panel.mouseDoubleClick (eventAt (panel, { 190, 90 }, left, 2));
    EXPECT_DOUBLE_EQ (panel.hpfFreqSlider.getValue(), 20.0);

    panel.setMode (SidePanelMode::Sidechain);
    // Moves all three sliders away from their reset values (20, 20000 and 0), so that a reset
    // shows and so does a slider that was wrongly touched.
    const auto set = [&] {
        panel.hpfFreqSlider.setValue (700.0, juce::sendNotificationSync);
        panel.lpfFreqSlider.setValue (3000.0, juce::sendNotificationSync);
        panel.sidechainGainSlider.setValue (9.0, juce::sendNotificationSync);
    };

    // The last three numbers are the values expected after the double-click. At (190, 90) only the
    // high-pass goes from 700 to 20, while 3000 and 9 stay; a row that must reset nothing repeats
    // the values from set.
    const struct
    {
        const char* name;
        SidePanelMode page;
        juce::Point<int> at;
        juce::ModifierKeys mods;
        double hpf, lpf, gain;
    } cases[] = {
        { "high-pass rectangle", SidePanelMode::Sidechain, { 190, 90 }, left, 20.0, 3000.0, 9.0 },
        { "low-pass rectangle", SidePanelMode::Sidechain, { 270, 90 }, left, 700.0, 20000.0, 9.0 },
        { "gain rectangle", SidePanelMode::Sidechain, { 350, 90 }, left, 700.0, 3000.0, 0.0 },
        { "right button", SidePanelMode::Sidechain, { 190, 90 }, right, 700.0, 3000.0, 9.0 },
        { "outside the sliders", SidePanelMode::Sidechain, { 60, 10 }, left, 700.0, 3000.0, 9.0 },
        { "hidden slider on the Utility page", SidePanelMode::Utility, { 190, 90 }, left, 700.0, 3000.0, 9.0 },
        { "hidden slider on the Analyzer page", SidePanelMode::Analyzer, { 350, 90 }, left, 700.0, 3000.0, 9.0 },
    };

    for (const auto& c : cases)
    {
        // Each case starts over from the same values, since the one before may have reset a
        // slider. They are set on the Sidechain page and the page is changed afterwards, so the
        // hidden sliders hold values that a stray reset would alter.
        panel.setMode (SidePanelMode::Sidechain);
        set();
        panel.setMode (c.page);
        panel.mouseDoubleClick (eventAt (panel, c.at, c.mods, 2));
        pumpMessages (20);
        EXPECT_DOUBLE_EQ (panel.hpfFreqSlider.getValue(), c.hpf) << c.name;
        EXPECT_DOUBLE_EQ (panel.lpfFreqSlider.getValue(), c.lpf) << c.name;
        EXPECT_DOUBLE_EQ (panel.sidechainGainSlider.getValue(), c.gain) << c.name;
        // The processor's values must follow the sliders, both when set and when reset. They are
        // compared as floats, hence the casts.
        EXPECT_FLOAT_EQ (p.sidechainHpfCutoff.load(), (float) c.hpf) << c.name;
        EXPECT_FLOAT_EQ (p.sidechainLpfCutoff.load(), (float) c.lpf) << c.name;
        EXPECT_FLOAT_EQ (p.sidechainLevelDb.load(), (float) c.gain) << c.name;
    }

    // Without a processor only the slider moves.
    SidePanelComponent alone (p.apvts, nullptr);
    alone.setBounds (0, 0, 400, 250);
    alone.setMode (SidePanelMode::Sidechain);
    alone.sidechainGainSlider.setValue (5.0);
    alone.mouseDoubleClick (eventAt (alone, { 350, 90 }, left, 2));
    pumpMessages (20);
    EXPECT_DOUBLE_EQ (alone.sidechainGainSlider.getValue(), 0.0);
}

TEST (SidePanelLifetime, PanelsDestroyedWhileTheAudioThreadFeedsTheirViews)
{
    // The first round links the views through the main slots, the second through the popup ones,
    // each with its own processor.
    for (const bool docked : { true, false })
    {
        ProcessorHarness h { 2, 2 };
        auto& p = h.processor();
        h.prepare (48000.0, 256);

        // Held by pointer so that the panel can be destroyed at a chosen moment, while the audio
        // thread is still running.
        auto panel = std::make_unique<SidePanelComponent> (p.apvts, &p);
        panel->setBounds (0, 0, 400, 250);
        panel->setMode (SidePanelMode::Analyzer);
        if (docked)
        {
            // The slots get plain pointers to views that go away with the panel, so its
            // destruction has to unlink them.
            p.analyzerFFT.set (panel->fftVisualizer.get());
            p.sidechainFFT.set (panel->fftVisualizer2.get());
            p.waveformComponent.set (panel->panelWaveform.get());
        }
        else
        {
            p.popupAnalyzerFFT.set (panel->fftVisualizer.get());
            p.popupSidechainFFT.set (panel->fftVisualizer2.get());
        }

        // Both are shared between the two threads, so they are atomic. The thread also uses h by
        // reference and must be joined before this round's scope ends.
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            const auto in = makeSine (2, 256, 48000.0, 440.0, 0.5f);
            const auto key = makeSine (2, 256, 48000.0, 220.0, 0.5f);
            while (running)
            {
                h.render (in, key);
                ++blocks;
            }
        });

        // Lets more than 20 blocks through first, so the views are really being fed when the panel
        // goes.
        pumpUntil ([&] { return blocks > 20; }, 5000);
        pumpMessages (50);
        // The audio thread is neither stopped nor paused here: unlinking and deleting the views
        // while it renders is what this test is about.
        panel.reset();
        // Counted after the destruction, so the further blocks waited for below are rendered with
        // the panel gone.
        const int afterDestruction = blocks;
        pumpUntil ([&] { return blocks > afterDestruction + 20; }, 5000);
        running = false;
        audio.join();

        // All five slots are checked in both rounds; those that the round did not link must simply
        // have stayed empty.
        EXPECT_FALSE (p.analyzerFFT.isLinked()) << docked;
        EXPECT_FALSE (p.sidechainFFT.isLinked()) << docked;
        EXPECT_FALSE (p.popupAnalyzerFFT.isLinked()) << docked;
        EXPECT_FALSE (p.popupSidechainFFT.isLinked()) << docked;
        EXPECT_FALSE (p.waveformComponent.isLinked()) << docked;
        // The result of the wait above is not looked at, so this is what shows that rendering
        // continued.
        EXPECT_GT (blocks.load(), afterDestruction) << "the audio thread went on after the panel";
    }
}

TEST (SidePanelLifetime, PanelLeavesOtherViewsLinked)
{
    ProcessorHarness h;
    auto& p = h.processor();
    FFTVisualizer editorsOwnView;
    // This view belongs to no panel. A panel that is destroyed may clear only the slots that point
    // to its own views, not every slot of the processor.
    p.analyzerFFT.set (&editorsOwnView);
    {
        SidePanelComponent panel (p.apvts, &p);
    }
    EXPECT_EQ (p.analyzerFFT.get(), &editorsOwnView);
    // The view is declared after the harness and so is destroyed before it; emptying the slot
    // keeps the processor from holding a pointer to a dead view.
    p.analyzerFFT.reset();
}

} // namespace side_panel_component_tests

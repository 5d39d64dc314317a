// Mini mode followed from the "miniMode" parameter, the docked panel's pages, the floating
// side-panel windows under real clicks and drags, and pictures of the states.

#include "helpers/EditorHarness.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/FFTVisualizer.h"
#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shell_mini_mode_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::ParameterRecorder;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::undoSettles;
using quillmarsh::test::renderComponent;
using quillmarsh::test::writePng;
using quillmarsh::test::XTestInput;


// Drives a real editor through its compact and full layouts and checks what the editor and its
// processor hold afterwards. A test changes "miniMode" through the parameter, by a direct call or
// by a click on MINI, and then reads the editor's members: height 180 means mini, 600 means full.
// Panel buttons open pages of the docked panel in the full layout and separate windows in mini
// mode, with spectrum feeds linked on the processor. Parameter changes and clicks arrive through
// the message loop, so they are pumped before they are checked, while direct calls are checked at
// once. Undo counts are compared only after pending snapshots have settled.
juce::Point<int> centreIn (juce::Component& top, juce::Component& c)
{
    return top.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// Plays the host: the value is set on a thread that is joined before the return. The parameter
// therefore holds the new value when this returns, but no message has been pumped yet, so a caller
// must pump before it expects the editor to follow.
void setFromAnotherThread (EditorHarness& open, const char* id, float value)
{
    std::thread host ([&] { open.harness.set (id, value); });
    host.join();
}

// Gives null for a window that has not been created yet and for content of another type. Callers
// that dereference the result must first know that the window exists.
SidePanelComponent* panelOf (const std::unique_ptr<SidePanelPopup>& window)
{
    return window == nullptr ? nullptr : dynamic_cast<SidePanelComponent*> (window->getContentComponent());
}

//==============================================================================
TEST (ShellMiniMode, ParameterFromAnotherThreadSwitchesThroughThePump)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    // Attached after the editor is built, so nothing from construction is in the record and the
    // joined events at the end can be compared exactly.
    ParameterRecorder recorder (*p.apvts.getParameter ("miniMode"));

    setFromAnotherThread (open, "miniMode", 1.0f);
    // This must come before the first pump. The other thread has already finished, so a height
    // other than 600 here would mean that the editor was resized from that thread.
    EXPECT_EQ (e.getHeight(), 600) << "nothing but the message-thread pump switches the editor";
    ASSERT_TRUE (pumpUntil ([&] { return e.getHeight() == 180; }));
    EXPECT_TRUE (e.isMiniMode);
    EXPECT_TRUE (e.miniButton.getToggleState());
    EXPECT_FALSE (e.waveform->isVisible());
    EXPECT_TRUE (e.waveform->suspended.load());
    EXPECT_FALSE (e.sidePanel.isVisible());
    for (auto* b : { &e.reverseButton, &e.focusButton })
        EXPECT_FALSE (b->isVisible());
    for (auto* b : { &e.analyzerButton, &e.sidechainButton, &e.utilityButton })
    {
        EXPECT_TRUE (b->isVisible()) << "the mini layout shows the panel buttons in its bottom row";
        EXPECT_FALSE (b->getToggleState());
    }

    // The same value again changes nothing.
    const auto bypassBounds = e.bypassButton.getBounds();
    // Both routes are tried with the mode already in force: the direct call first, then the
    // parameter and its pump. The wait of 100 ms gives a mistaken second switch time to show in
    // the height or in the button's bounds.
    e.setMiniModeFromParameter (true);
    setFromAnotherThread (open, "miniMode", 1.0f);
    pumpMessages (100);
    EXPECT_EQ (e.getHeight(), 180);
    EXPECT_EQ (e.bypassButton.getBounds(), bypassBounds);

    setFromAnotherThread (open, "miniMode", 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return e.getHeight() == 600; }));
    EXPECT_FALSE (e.isMiniMode);
    EXPECT_FALSE (e.miniButton.getToggleState());
    EXPECT_TRUE (e.waveform->isVisible());
    EXPECT_FALSE (e.waveform->suspended.load());
    for (auto* b : { &e.bypassButton, &e.reverseButton, &e.focusButton, &e.advancedButton, &e.analyzerButton,
                     &e.sidechainButton, &e.utilityButton, &e.hintButton })
        EXPECT_TRUE (b->isVisible());
    // Only the height differs between the two layouts; the width is back at, or still at, 1000.
    EXPECT_EQ (e.getWidth(), 1000);

    // The editor wrote nothing itself: only the host's three changes are recorded.
    EXPECT_EQ (recorder.events.joinIntoString (" "), "begin value end begin value end begin value end");
}

TEST (ShellMiniMode, MiniClickSwitchesOnceAndThePumpFindsTheEditorInThatMode)
{
    // Clicks are real input events, so the test stops here when no input connection can be had,
    // before an editor is built.
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    // Built ordinarily, the editor's timer runs, so the utility page call of its first 10 ms did nothing.
    EXPECT_FALSE (e.sidePanel.isVisible());
    EXPECT_FALSE (e.utilityButton.getToggleState());

    ParameterRecorder recorder (*p.apvts.getParameter ("miniMode"));
    // Into mini and back out. Each click should leave one gesture, so two passes give "begin value
    // end" twice; an editor that answered its own parameter change with another write would add a
    // third.
    for (const bool mini : { true, false })
    {
        input.click (e, centreIn (e, e.miniButton));
        ASSERT_TRUE (pumpUntil ([&] { return e.getHeight() == (mini ? 180 : 600); })) << mini;
        // The height already matches here. The extra time lets the pump handle the parameter
        // change that the click caused, and the checks below then show that it did not switch the
        // layout back or a second time.
        pumpMessages (100);
        EXPECT_EQ (e.isMiniMode, mini);
        EXPECT_EQ (e.miniButton.getToggleState(), mini);
        EXPECT_EQ (p.apvts.getRawParameterValue ("miniMode")->load() > 0.5f, mini);
    }
    EXPECT_EQ (recorder.summary(), "begin value end begin value end");
}

// Entering mini mode has to end focus by way of the button's own handler, since that handler also
// resets the waveform's focus mode, hides the gate graph and takes an undo snapshot. Clearing the
// toggle alone would leave those behind.
TEST (ShellMiniMode, EnteringWithFocusOnEndsFocusThroughItsHandler)
{
    EditorHarness open;
    auto& e = open.editor();
    ASSERT_TRUE (undoSettles (e));
    // A JUCE button runs its click handler inside this call, so the asserts that follow need no
    // pumping.
    e.focusButton.setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (e.waveform->focusMode.load());
    ASSERT_TRUE (e.gateGraph->isVisible());
    // Lets the snapshot of switching focus on land before the count is taken; otherwise it would
    // be added to the two steps expected below.
    ASSERT_TRUE (undoSettles (e));
    const auto undoBefore = e.undoHistory.size();

    setFromAnotherThread (open, "miniMode", 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return e.isMiniMode; }));
    EXPECT_FALSE (e.waveform->focusMode.load());
    EXPECT_FALSE (e.focusButton.getToggleState());
    EXPECT_FALSE (e.gateGraph->isVisible());
    ASSERT_TRUE (undoSettles (e));
    EXPECT_EQ (e.undoHistory.size(), undoBefore + 2) << "the FOCUS handler's own snapshot, then the debounce's of the change";
}

// A docked panel that was open before mini mode is hidden on entry and is not brought back on
// leaving. The windows opened in mini mode are hidden on leaving too, with their flag and button
// cleared to match.
TEST (ShellMiniMode, LeavingHidesTheWindowsAndKeepsTheDockedPanelHidden)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    e.togglePanel (SidePanelMode::Analyzer);
    ASSERT_TRUE (e.sidePanel.isVisible());

    // The direct call switches the layout before it returns, so its effects are checked without
    // pumping.
    e.setMiniModeFromParameter (true);
    EXPECT_FALSE (e.sidePanel.isVisible());
    input.click (e, centreIn (e, e.sidechainButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.sidechainPopup != nullptr && e.sidechainPopup->isVisible(); }));

    e.setMiniModeFromParameter (false);
    // The window is hidden but not destroyed, which is why the pointer can still be dereferenced
    // here.
    EXPECT_FALSE (e.sidechainPopup->isVisible());
    EXPECT_FALSE (e.sidechainPopupOpen);
    EXPECT_FALSE (e.sidechainButton.getToggleState());
    EXPECT_FALSE (e.sidePanel.isVisible());
    EXPECT_EQ (e.getHeight(), 600);
}

TEST (ShellMiniMode, FreezeInMiniModeWithAndWithoutAWaveform)
{
    // What is expected of FREEZE after entering mini mode. With a waveform it ends hidden and
    // disabled; without one it stays visible and enabled. In both cases its toggle must be off.
    struct Case
    {
        bool withWaveform, visible, enabled;
    };
    // The compact layout hides FREEZE, as a click on MINI does.
    for (const auto c : { Case { true, false, false }, Case { false, false, true } })
    {
        EditorHarness open;
        auto& e = open.editor();
        if (! c.withWaveform)
        {
            // The processor's link and the side panel's pointer are cleared first, and the
            // component is taken out of the editor, so that nothing here still refers to the
            // waveform when the last line destroys it.
            open.processor().waveformComponent.reset();
            e.sidePanel.editorWaveform = nullptr;
            e.removeChildComponent (e.waveform.get());
            e.waveform.reset();
        }
        // Set without a notification, so the button's handler does not run and the toggle that is
        // found off below was cleared by the mode switch.
        e.freezeButton.setToggleState (true, juce::dontSendNotification);
        e.setMiniModeFromParameter (true);
        EXPECT_FALSE (e.freezeButton.getToggleState()) << c.withWaveform;
        EXPECT_EQ (e.freezeButton.isVisible(), c.visible) << c.withWaveform;
        EXPECT_EQ (e.freezeButton.isEnabled(), c.enabled) << c.withWaveform;

        // Taken out of the editor by hand, so that finding the editor as its parent again proves
        // that leaving mini mode adds it.
        e.removeChildComponent (&e.freezeButton);
        e.setMiniModeFromParameter (false);
        EXPECT_EQ (e.freezeButton.getParentComponent(), &e) << "FREEZE is added again";
    }
}

//==============================================================================
// One click of a panel button, in either layout, from a prior state.
TEST (ShellFloatingPanels, PanelButtonClicksInBothLayouts)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    using M = SidePanelMode;
    // One click and its expected outcome. An empty "before" means that no panel button was clicked
    // earlier in that case.
    struct Case
    {
        bool mini;
        std::optional<M> before; // a page opened by an earlier click
        M clicked;
        bool panelShown;         // docked panel (full) or the clicked page's window (mini)
        int undoSteps;
    };
    // The pair Analyzer then Sidechain shows the difference between the layouts. In full, the
    // docked panel changes page and the Analyzer button goes out; in mini, Sidechain gets its own
    // window and Analyzer stays open and lit. Opening or closing Analyzer and opening Sidechain
    // take one undo step, while opening Utility takes none.
    const Case cases[] = {
        { false, std::nullopt, M::Analyzer, true, 1 },   { false, M::Analyzer, M::Analyzer, false, 1 },
        { false, M::Analyzer, M::Sidechain, true, 1 },   { false, std::nullopt, M::Utility, true, 0 },
        { true, std::nullopt, M::Analyzer, true, 1 },    { true, M::Analyzer, M::Sidechain, true, 1 },
        { true, M::Analyzer, M::Analyzer, false, 1 },    { true, std::nullopt, M::Utility, true, 0 },
    };

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.mini ? "mini " : "full ") + juce::String ((int) c.clicked) + " after "
                           + (c.before ? juce::String ((int) *c.before) : juce::String ("nothing"));
        // A fresh editor for each case, so no window, page or undo step is carried over from the
        // case before.
        EditorHarness open;
        auto& e = open.editor();
        auto& p = open.processor();
        if (c.mini)
            e.setMiniModeFromParameter (true);
        auto buttonFor = [&e] (M m) -> juce::TextButton& {
            return m == M::Analyzer ? e.analyzerButton : m == M::Sidechain ? e.sidechainButton : e.utilityButton;
        };
        if (c.before)
        {
            input.click (e, centreIn (e, buttonFor (*c.before)));
            ASSERT_TRUE (pumpUntil ([&] { return buttonFor (*c.before).getToggleState(); })) << label;
        }
        // The earlier click may still have a snapshot pending. It has to land before the baseline
        // is read, or it would be counted against the click under test.
        ASSERT_TRUE (undoSettles (e));
        const auto undoBefore = e.undoHistory.size();
        // Kept as a plain pointer for comparison only: opening the Utility page must leave the
        // analyzer feed pointing where it did.
        auto* analyzerFeedBefore = p.analyzerFFT.get();

        input.click (e, centreIn (e, buttonFor (c.clicked)));
        pumpMessages (60);

        EXPECT_EQ (e.undoHistory.size(), undoBefore + (size_t) c.undoSteps) << label;
        // The docked panel shows one page; in mini mode each window that is open keeps its button lit.
        const auto shownAfter = [&c] (M m) { return m == c.clicked ? c.panelShown : c.mini && c.before == m; };
        // For mini, Analyzer then Sidechain, this expects Sidechain lit from panelShown, Analyzer
        // lit because its window was opened before, and Utility dark. In the full layout the
        // middle rule is switched off by c.mini, so only the clicked page can be lit.
        for (auto m : { M::Analyzer, M::Sidechain, M::Utility })
            EXPECT_EQ (buttonFor (m).getToggleState(), shownAfter (m)) << label << " button " << (int) m;

        if (! c.mini)
        {
            EXPECT_EQ (e.sidePanel.isVisible(), c.panelShown) << label;
            // A closed panel keeps its last page. The dereference of "before" is reached only when
            // panelShown is false, and a full-layout case with that value must therefore name an
            // earlier page, as the one in the table does.
            EXPECT_EQ (e.sidePanel.currentMode, c.panelShown ? c.clicked : *c.before) << label;
            // The clicked page is remembered by the processor even when the click closed the
            // panel.
            EXPECT_EQ (p.lastSidePanelMode, (int) c.clicked) << label;
            if (c.clicked == M::Utility)
                EXPECT_EQ (p.analyzerFFT.get(), analyzerFeedBefore) << label;
            else
            {
                // Both docked feeds are linked for Analyzer as well as for Sidechain, and they
                // remain linked after the click that closes the panel.
                EXPECT_EQ (p.analyzerFFT.get(), e.sidePanel.fftVisualizer.get()) << label;
                EXPECT_EQ (p.sidechainFFT.get(), e.sidePanel.fftVisualizer2.get()) << label;
            }
            EXPECT_EQ (e.analyzerPopup, nullptr);
            continue;
        }

        EXPECT_FALSE (e.sidePanel.isVisible()) << label;
        // Taken after the click, because a window is created by the first click that asks for it
        // and would be null before that.
        auto row = e.floatingPanelFor (c.clicked);
        ASSERT_NE (row.window, nullptr) << label;
        EXPECT_EQ (row.window->isVisible(), c.panelShown) << label;
        EXPECT_EQ (row.open, c.panelShown) << label;
        EXPECT_EQ (row.window->getName(), row.title);
        for (auto m : { M::Analyzer, M::Sidechain, M::Utility })
            if (m != c.clicked)
            {
                auto other = e.floatingPanelFor (m);
                EXPECT_EQ (other.open, shownAfter (m)) << label;
                EXPECT_EQ (other.window != nullptr && other.window->isVisible(), shownAfter (m)) << label;
                // Two open windows must not cover each other. The check runs only for a window
                // that was opened earlier, so its pointer is known to be set.
                if (shownAfter (m))
                    EXPECT_FALSE (other.window->getBounds().intersects (row.window->getBounds())) << label;
            }
        if (c.clicked == M::Analyzer)
        {
            // Each window has its own visualizer, fed separately from the docked panel's. The link
            // holds in the closing case too, since the window is only hidden.
            EXPECT_EQ (p.popupAnalyzerFFT.get(), panelOf (e.analyzerPopup)->fftVisualizer.get()) << label;
        }
        if (c.clicked == M::Sidechain)
        {
            // The sidechain page is drawn by the panel's second visualizer, where the analyzer
            // page uses the first.
            EXPECT_EQ (p.popupSidechainFFT.get(), panelOf (e.sidechainPopup)->fftVisualizer2.get()) << label;
        }
        if (c.clicked == M::Utility)
        {
            // No case opens Sidechain before Utility, so a link found here could only have come
            // from opening the Utility window.
            EXPECT_FALSE (p.popupSidechainFFT.isLinked());
            EXPECT_EQ (panelOf (e.utilityPopup)->currentMode, M::Utility);
        }
    }
}

TEST (ShellFloatingPanels, WindowLooksAndClosesByItsCrossThenTheButtonTakesTwoClicks)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    e.setMiniModeFromParameter (true);
    input.click (e, centreIn (e, e.analyzerButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.analyzerPopup != nullptr && e.analyzerPopup->isShowing(); }));
    // This reference is used to the end of the test, across closing and reopening, and stays valid
    // only because the editor keeps the same window object.
    auto& window = *e.analyzerPopup;
    pumpMessages (50);

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (400, 300, 400, 300));
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getTitleBarHeight(), 30);
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    // In a window 400 wide, the 25-pixel cross leaves 5 pixels at the right: 400 - 25 - 5 = 370.
    EXPECT_EQ (window.closeButton.getBounds(), juce::Rectangle<int> (370, 5, 25, 25));
    EXPECT_EQ (window.closeButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x00D7));
    EXPECT_EQ (window.closeButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFCC0000));
    EXPECT_TRUE (writePng (renderComponent (window), "shell-share/floating-window.png"));

    // A press on the title bar drags the whole window.
    input.press (window, { 150, 15 });
    input.dragTo (window, { 210, 55 });
    input.release();
    input.settle (60);
    // The pointer went from (150, 15) to (210, 55), which is 60 right and 40 down, so the window
    // moves from (400, 300) to (460, 340). The press at y 15 lies inside the 30-pixel title bar.
    EXPECT_EQ (window.getPosition(), juce::Point<int> (460, 340));

    input.click (window, centreIn (window, window.closeButton));
    ASSERT_TRUE (pumpUntil ([&] { return ! window.isVisible(); }));
    EXPECT_TRUE (e.analyzerPopupOpen) << "the editor is not told";
    EXPECT_TRUE (e.analyzerButton.getToggleState());

    // The editor still counts the window as open, so this first click only clears its flag and the
    // button's light. The second click below is the one that shows the window.
    input.click (e, centreIn (e, e.analyzerButton));
    // The window is hidden already, so there is no change of visibility to wait for and a fixed
    // time is pumped instead.
    pumpMessages (60);
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (e.analyzerPopupOpen);
    EXPECT_FALSE (e.analyzerButton.getToggleState());

    input.click (e, centreIn (e, e.analyzerButton));
    ASSERT_TRUE (pumpUntil ([&] { return window.isVisible(); }));
    EXPECT_TRUE (e.analyzerPopupOpen);
    EXPECT_TRUE (e.analyzerButton.getToggleState());
    EXPECT_EQ (e.analyzerPopup.get(), &window) << "shown again, never recreated";
}

// Each window opened by its button stands clear of the others that are open, on the screen,
// and every open window's button stays lit; closing one by its button leaves the others open.
TEST (ShellFloatingPanels, OpenWindowsStandApartAndEachButtonIsLit)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    using M = SidePanelMode;
    EditorHarness open;
    auto& e = open.editor();
    e.setMiniModeFromParameter (true);
    // The usable area of the display that holds the editor, without the parts the desktop
    // reserves. A window's own bounds are in the same screen coordinates, so the two can be
    // compared directly.
    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (e.getScreenBounds())->userArea;

    const M order[] = { M::Sidechain, M::Utility, M::Analyzer };
    std::vector<M> opened;
    for (auto mode : order)
    {
        // Fetched before the click yet read after it, so the row's window has to refer to the
        // editor's own pointer; a copy taken now would stay null and the wait would run out.
        auto row = e.floatingPanelFor (mode);
        input.click (e, centreIn (e, row.button));
        ASSERT_TRUE (pumpUntil ([&] { return row.window != nullptr && row.window->isShowing(); })) << row.title;
        opened.push_back (mode);

        // All windows opened so far are checked again after each click, because placing a new one
        // must not move, hide or unlight an earlier one.
        for (auto a : opened)
        {
            auto first = e.floatingPanelFor (a);
            EXPECT_TRUE (first.open && first.window->isVisible()) << first.title;
            EXPECT_TRUE (first.button.getToggleState()) << first.title;
            EXPECT_TRUE (screen.contains (first.window->getBounds())) << first.title << " " << first.window->getBounds().toString();
            for (auto b : opened)
                if (a != b)
                    EXPECT_FALSE (first.window->getBounds().intersects (e.floatingPanelFor (b).window->getBounds()))
                        << first.title << " over " << e.floatingPanelFor (b).title;
        }

        // True once, after the second of the three clicks.
        if (opened.size() == 2)
        {
            // Both windows where they stand on the screen, in one picture.
            auto w1 = e.floatingPanelFor (opened[0]).window.get(), w2 = e.floatingPanelFor (opened[1]).window.get();
            // The union's top-left corner becomes the picture's origin. With windows at x 400 and
            // x 810, for example, the union starts at 400 and the second window is drawn at 410.
            const auto both = w1->getBounds().getUnion (w2->getBounds());
            juce::Image picture (juce::Image::RGB, both.getWidth(), both.getHeight(), true);
            juce::Graphics g (picture);
            g.fillAll (juce::Colours::darkgrey);
            for (auto* w : { w1, w2 })
                g.drawImageAt (renderComponent (*w), w->getX() - both.getX(), w->getY() - both.getY());
            EXPECT_TRUE (writePng (picture, "shell-share/two-floating-windows.png"));
        }
    }

    // Utility was opened second, so this closes a window from the middle of the order and checks
    // that the one before it and the one after it are untouched.
    input.click (e, centreIn (e, e.utilityButton));
    ASSERT_TRUE (pumpUntil ([&] { return ! e.utilityPopup->isVisible(); }));
    EXPECT_FALSE (e.utilityButton.getToggleState());
    EXPECT_TRUE (e.sidechainPopupOpen && e.sidechainPopup->isVisible() && e.sidechainButton.getToggleState());
    EXPECT_TRUE (e.analyzerPopupOpen && e.analyzerPopup->isVisible() && e.analyzerButton.getToggleState());
}

// Closing the editor destroys visualizers that the audio thread may be feeding at that moment.
// Both window feeds must be unlinked by the time the close returns, while blocks are still being
// processed.
TEST (ShellFloatingPanels, TeardownUnlinksTheWindowFeedsWhileAudioRuns)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    e.setMiniModeFromParameter (true);
    e.handlePanelButtonClick (SidePanelMode::Analyzer);
    e.handlePanelButtonClick (SidePanelMode::Sidechain);
    ASSERT_TRUE (p.popupAnalyzerFFT.isLinked());
    ASSERT_TRUE (p.popupSidechainFFT.isLinked());

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (running.load())
        {
            // The buffer is refilled for each block because processBlock works in place. The step
            // of 0.05 radians gives about four cycles in 512 samples, so the feeds receive a
            // signal and not silence.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.3f * std::sin ((float) i * 0.05f));
            p.processBlock (buffer, midi);
        }
    });
    // Gives the audio thread time to run blocks with both feeds linked, so that the close happens
    // in the middle of processing.
    pumpMessages (50);
    open.close();
    EXPECT_FALSE (p.popupAnalyzerFFT.isLinked());
    EXPECT_FALSE (p.popupSidechainFFT.isLinked());
    // Blocks go on for a while after the editor has gone, which is when use of a destroyed
    // visualizer would show.
    pumpMessages (50);
    running = false;
    // The thread uses the processor and the flag by reference, so it must end before they do. A
    // std::thread destroyed without a join would also end the whole program.
    audio.join();
}

//==============================================================================
TEST (ShellMiniMode, Pictures)
{
    // The states build on each other: REVERSE stays on for the focus picture, and mini mode is
    // entered with focus on. The checks cover the button states and the writing of the files; how
    // the pictures look is left to a person.
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    pumpMessages (100);

    e.togglePanel (SidePanelMode::Analyzer);
    pumpMessages (100);
    EXPECT_TRUE (writePng (renderComponent (e), "shell-share/full-analyzer-docked.png"));
    // The second call for the same page closes the docked panel, so it is absent from the later
    // pictures.
    e.togglePanel (SidePanelMode::Analyzer);

    input.click (e, centreIn (e, e.reverseButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.reverseButton.getToggleState(); }));
    pumpMessages (100);
    EXPECT_TRUE (writePng (renderComponent (e), "shell-share/reverse-on.png"));

    input.click (e, centreIn (e, e.focusButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.focusButton.getToggleState(); }));
    pumpMessages (100);
    EXPECT_TRUE (writePng (renderComponent (e), "shell-share/focus-overlay.png"));

    e.setMiniModeFromParameter (true);
    pumpMessages (100);
    EXPECT_TRUE (writePng (renderComponent (e), "shell-share/mini-layout.png"));
}
} // namespace

} // namespace shell_mini_mode_tests

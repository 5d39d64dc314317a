// The top-bar switches under real clicks, seen by a recording listener as a host sees them,
// and the silent sync of the BYPASS button and the detection switch with their parameters.

#include "helpers/EditorHarness.h"
#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"
#include "helpers/XTestInput.h"

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "settings/HintSystem.h"
#include "settings/LanguageManager.h"

#include <gtest/gtest.h>

#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace shell_switches_tests
{

namespace
{
using quillmarsh::test::EditorHarness;
using quillmarsh::test::LogCapture;
using quillmarsh::test::ParameterRecorder;
using quillmarsh::test::ProcessorHarness;
using quillmarsh::test::pumpMessages;
using quillmarsh::test::pumpUntil;
using quillmarsh::test::undoSettles;
using quillmarsh::test::XTestInput;


// Clicks the top-bar buttons of a real editor and checks each effect where it should arrive: the
// parameter as a host's listener sees it, the processor's own flags, the undo history and the
// saved session. Other tests go the opposite way, changing parameters or the host's switch and
// checking that the editor follows without writing anything back. Changes and clicks are handled
// on the message loop, so a test pumps until the expected state appears, and often a little longer
// to catch a late second change. Recorders and undo baselines are set up before the action they
// measure. GlobalSettings and HintSystem are shared by the whole process, so tests that change
// them put values back.
juce::Point<int> centreIn (PluginEditor& e, juce::Component& c)
{
    return e.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

// Reads the parameter's current value in its own range, which for "detect" goes beyond 0 to 1. The
// id must exist, because JUCE returns a null pointer for an unknown one.
float raw (PluginProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

//==============================================================================
TEST (ShellBypassDetectSync, BypassChangesFromAnotherThreadLeaveTheButtonAtTheLast)
{
    EditorHarness open;
    auto& e = open.editor();
    LogCapture log;
    // All three changes are made before the message thread pumps again, so the editor may be
    // handed fewer than three updates. What must hold is that the last value, on, wins.
    std::thread host ([&] {
        open.harness.set ("bypass", 1.0f);
        open.harness.set ("bypass", 0.0f);
        open.harness.set ("bypass", 1.0f);
    });
    host.join();
    ASSERT_TRUE (pumpUntil ([&] { return e.bypassButton.getToggleState(); }));
    // The button is already on. The extra time would let a stale "off" that was still queued
    // arrive and be noticed.
    pumpMessages (100);
    EXPECT_TRUE (e.bypassButton.getToggleState());
    EXPECT_GT (raw (open.processor(), "bypass"), 0.5f);

    // The processor's pump handed the last value to the editor.
    juce::StringArray handed;
    for (const auto& line : log.lines())
        if (line.startsWith ("updateBypassButtonState: BYPASS button updated to "))
            handed.add (line);
    // The number of updates is left open, since changes may be merged. At least one is needed,
    // both for the test to mean something and for the index of the last line below to be valid.
    ASSERT_FALSE (handed.isEmpty());
    EXPECT_TRUE (handed[handed.size() - 1].endsWith ("ON"));
}

TEST (ShellBypassDetectSync, ChangeWithNoEditorIsDroppedAndANewEditorShowsTheParameter)
{
    EditorHarness open;
    auto& p = open.processor();
    // Destroys the editor and leaves the processor alive, so the change that follows arrives with
    // nobody to show it.
    open.close();
    std::thread host ([&] { open.harness.set ("bypass", 1.0f); });
    host.join();
    pumpMessages (100); // the pump finds no editor and drops the change

    // The caller owns the editor that JUCE hands back, hence the unique_ptr. It has to be
    // destroyed before the processor, which is why it is reset by hand at the end.
    std::unique_ptr<juce::AudioProcessorEditor> again (p.createEditorIfNeeded());
    auto* e = dynamic_cast<PluginEditor*> (again.get());
    ASSERT_NE (e, nullptr);
    // This editor is made without the harness's help, so the test itself waits until it has
    // finished setting up, for at most ten seconds.
    ASSERT_TRUE (pumpUntil ([e] { return e->isInitialised; }, 10000));
    pumpMessages (50);
    EXPECT_TRUE (e->bypassButton.getToggleState());
    again.reset();
    pumpMessages (20);
}

TEST (ShellBypassDetectSync, SyncsAreSilent)
{
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    // A snapshot still pending from start-up would raise the undo count later and look like a
    // write by one of the syncs.
    ASSERT_TRUE (undoSettles (e));
    ParameterRecorder bypassRecorder (*p.apvts.getParameter ("bypass"));
    ParameterRecorder detectRecorder (*p.apvts.getParameter ("detect"));
    const auto undoBefore = e.undoHistory.size();

    // The parameter is off while the button is told to show on. The two are left different on
    // purpose, which proves that the call does not pass through the button's click handler to the
    // parameter.
    e.updateBypassButtonState (true);
    EXPECT_TRUE (e.bypassButton.getToggleState());
    EXPECT_LT (raw (p, "bypass"), 0.5f) << "the button shows, it never writes";

    struct Case
    {
        float detect;
        double position;
    };
    // A value between two steps is cut down and not rounded: 2.9 shows as step 2. Whole values
    // such as 5.0 and 1.0 keep their step.
    for (const auto c : { Case { 2.9f, 2.0 }, Case { 5.0f, 5.0 }, Case { 1.0f, 1.0 } })
    {
        // A slot recall writes the raw value and the engine's code, then asks the editor to follow.
        p.apvts.getRawParameterValue ("detect")->store (c.detect);
        // A marker that matches none of the steps tried here. If the sync set the engine's code as
        // a side effect, 99 would be gone at the check below.
        p.currentDetectionMode = 99;
        ASSERT_TRUE (p.onSyncDetectionSwitch != nullptr);
        LogCapture log;
        p.onSyncDetectionSwitch (e);
        EXPECT_TRUE (log.contains ("DetectionSwitch UI synced: detect parameter=" + juce::String (c.detect)
                                   + ", step=" + juce::String ((int) c.position)))
            << log.lines().joinIntoString ("\n");
        EXPECT_EQ (e.detectionSwitch.getValue(), c.position) << c.detect;
        EXPECT_EQ (p.currentDetectionMode.load(), 99) << c.detect;
        // The fraction must survive as well: after the switch shows 2, the parameter still reads
        // 2.9.
        EXPECT_FLOAT_EQ (raw (p, "detect"), c.detect);
    }
    // Any snapshot the syncs had started must land before the count is compared, otherwise it
    // would be missed.
    ASSERT_TRUE (undoSettles (e));
    EXPECT_EQ (bypassRecorder.summary(), "");
    EXPECT_EQ (detectRecorder.summary(), "");
    EXPECT_EQ (e.undoHistory.size(), undoBefore);
}

//==============================================================================
TEST (ShellTopBar, ReverseAndBypassReachTheHostAsWholeGesturesAndTheSavedState)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    auto& p = open.processor();
    ASSERT_TRUE (undoSettles (e));

    struct Case
    {
        juce::TextButton* button;
        const char* id;
    };
    for (const auto c : { Case { &e.reverseButton, "reverse" }, Case { &e.bypassButton, "bypass" } })
    {
        // On first, then off, so each button ends as it began and the next one starts from a known
        // state.
        for (const bool on : { true, false })
        {
            // A new recorder for each click, so the summary must be exactly one gesture; a second
            // write caused by the button following its own parameter would show up as more.
            ParameterRecorder recorder (*p.apvts.getParameter (c.id));
            const auto undoBefore = e.undoHistory.size();
            input.click (e, centreIn (e, *c.button));
            ASSERT_TRUE (pumpUntil ([&] { return c.button->getToggleState() == on; })) << c.id;
            pumpMessages (50);
            EXPECT_EQ (recorder.summary(), "begin value end") << c.id << on;
            EXPECT_EQ (raw (p, c.id) > 0.5f, on) << c.id;
            if (juce::String (c.id) == "reverse")
            {
                // REVERSE has a flag in the processor besides its parameter, and the two must
                // agree after the click.
                EXPECT_EQ (p.reverseMode.load(), on);
            }

            // The session a host saves now holds the new value.
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            // The saved bytes are loaded into a separate processor, so the value read there can
            // only have come from the saved state and not from the live one.
            ProcessorHarness other;
            other.processor().setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (other.get (c.id) > 0.5f, on) << c.id;

            // The click takes one undo step at most (none when the newest holds the same);
            // BYPASS's brings back the state before it.
            ASSERT_FALSE (e.undoHistory.empty()) << c.id;
            ASSERT_LE (e.undoHistory.size(), undoBefore + 1) << c.id;
            if (juce::String (c.id) == "bypass")
            {
                // The newest step was taken before the click changed anything. After a click that
                // turns BYPASS on, it holds off in both places: its own flag and the "value"
                // property of the tree's child whose id is "bypass".
                const auto& step = e.undoHistory.back();
                EXPECT_EQ (step.bypassOn, ! on);
                EXPECT_EQ ((float) step.state.getChildWithProperty ("id", "bypass").getProperty ("value") > 0.5f, ! on);
            }
            // Lets the delayed snapshot of this change land, so it is not counted in the next
            // pass's baseline.
            ASSERT_TRUE (undoSettles (e));
        }
    }

    // One undo after a BYPASS click brings the previous bypass back.
    input.click (e, centreIn (e, e.bypassButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.bypassButton.getToggleState(); }));
    // Undo must move the parameter and the button together; restoring only one of them would leave
    // the display and the sound apart.
    e.undoLastAction();
    pumpMessages (50);
    EXPECT_LT (raw (p, "bypass"), 0.5f);
    EXPECT_FALSE (e.bypassButton.getToggleState());
}

TEST (ShellTopBar, ReverseDuringAPreviewMovesThePreviewTreeAndTheLiveState)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    // Preview mode is set up by hand with an empty tree, without loading a preset. The first pass
    // therefore has to create the "reverse" property, since a missing one would read as false.
    e.isPreviewMode = true;
    e.previewState = juce::ValueTree ("Preset");
    for (const bool on : { true, false })
    {
        // A fresh capture for each pass, so that the lines of the on click cannot satisfy the
        // checks for the off click.
        LogCapture log;
        input.click (e, centreIn (e, e.reverseButton));
        ASSERT_TRUE (pumpUntil ([&] { return e.reverseButton.getToggleState() == on; }));
        for (const auto& line : { juce::String ("updateReverseMode: DSP parameter changed from ") + (on ? "0.0 to 1.0" : "1.0 to 0.0"),
                                  juce::String ("Reverse mode updated: ") + (on ? "ON" : "OFF") + " - DSP parameter updated",
                                  juce::String ("Preview mode: Reverse parameter updated to ") + (on ? "true" : "false") })
            EXPECT_TRUE (log.contains (line)) << line;
        EXPECT_EQ ((bool) e.previewState.getProperty ("reverse"), on);
        EXPECT_EQ (raw (open.processor(), "reverse") > 0.5f, on);
        EXPECT_EQ (open.processor().reverseMode.load(), on);
    }
    // Ended by hand, as it was begun, so that the editor is not torn down in the middle of a
    // preview.
    e.isPreviewMode = false;
}

TEST (ShellTopBar, FocusTwiceShowsAndHidesTheGateGraph)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    EditorHarness open;
    auto& e = open.editor();
    ASSERT_TRUE (undoSettles (e));
    const auto undoBefore = e.undoHistory.size();
    for (const bool on : { true, false })
    {
        input.click (e, centreIn (e, e.focusButton));
        ASSERT_TRUE (pumpUntil ([&] { return e.focusButton.getToggleState() == on; }));
        pumpMessages (30);
        EXPECT_EQ (e.waveform->focusMode.load(), on);
        EXPECT_EQ (e.gateGraph->isVisible(), on);
        EXPECT_EQ (e.gateGraph->showGraph, on);
        if (on)
        {
            // In the 1000 by 600 editor this is x 710 and y 180. The graph is centred vertically
            // and, being 240 wide, leaves 1000 - 710 - 240 = 50 pixels at its right.
            EXPECT_EQ (e.gateGraph->getBounds(), juce::Rectangle<int> (1000 - 290, (600 - 240) / 2, 240, 240));
        }
        // Checked in both passes: FREEZE must not come back when focus ends.
        EXPECT_FALSE (e.freezeButton.isVisible());
        EXPECT_FALSE (e.freezeButton.isEnabled());
    }
    EXPECT_EQ (e.freezeButton.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    // One step for each of the two clicks. The baseline was read after the history had settled, so
    // nothing from start-up is included.
    EXPECT_EQ (e.undoHistory.size(), undoBefore + 2);
}

TEST (ShellTopBar, KnobSetCaptionFollowsTheLanguageAndMirrorsThePanelSilently)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& settings = GlobalSettings::getInstance();
    // This setting belongs to the panel's own toggle. It is remembered so the test can show that
    // moving the toggle from outside leaves it alone.
    const bool advancedOnlyBefore = settings.advancedOnly;
    for (const int language : { 0, 1 })
    {
        // Chosen before the editor is built, so that the editor starts in this language, as the
        // assert on its index confirms.
        settings.setGlobalLanguageIndex (language);
        EditorHarness open;
        auto& e = open.editor();
        auto& p = open.processor();
        ASSERT_EQ (e.languageIndex, language);
        const auto texts = LanguageManager::getUITexts (language);
        for (const bool advanced : { true, false })
        {
            input.click (e, centreIn (e, e.advancedButton));
            ASSERT_TRUE (pumpUntil ([&] { return e.advancedButton.getToggleState() == advanced; }));
            EXPECT_EQ (e.advancedButton.getButtonText(), advanced ? texts.advanced : texts.basic) << language;
            EXPECT_EQ (p.faderIsAdvanced, advanced);
            EXPECT_EQ (p.faderButtonState, advanced);
            // The top-bar button and the panel's toggle show the same choice. The toggle has to be
            // moved without a notification, because its handler would change the shared setting
            // checked next.
            EXPECT_EQ (e.sidePanel.advancedOnlyToggle.getToggleState(), advanced);
            EXPECT_EQ (settings.advancedOnly, advancedOnlyBefore) << "the panel's handler did not run";
        }
    }
    // The setting outlives this test, so the language goes back to index 0 for whichever test runs
    // next.
    settings.setGlobalLanguageIndex (0);
}

//==============================================================================
// Deferred and posted calls of an editor that is already gone find nothing to act on.
TEST (ShellTopBar, EditorsDestroyedWithCallsStillQueued)
{
    // The editor is destroyed at three points of its start-up. With 0 nothing is pumped at all, so
    // whatever the constructor queued is still waiting.
    for (const int afterMs : { 0, 5, 9 })
    {
        ProcessorHarness harness;
        harness.prepare (48000.0, 512);
        std::unique_ptr<juce::AudioProcessorEditor> editor (harness.processor().createEditorIfNeeded());
        if (afterMs > 0)
            pumpMessages (afterMs);
        editor.reset();
        // Long enough for the calls left in the queue to run with their editor gone. One that
        // still used it would crash here or be caught by a memory checker.
        pumpMessages (100);
        EXPECT_EQ (harness.processor().getActiveEditor(), nullptr) << afterMs;
    }

    EditorHarness open;
    auto& e = open.editor();
    e.handleFocusClick(); // posts the gate graph's refresh
    ASSERT_TRUE (e.waveform->focusMode.load());
    open.close();
    pumpMessages (100);
    // Getting this far is the result: the posted refresh ran, or was dropped, after its editor was
    // destroyed.
    SUCCEED();
}
} // namespace

namespace
{
// Blocks as JUCE's LV2 wrapper runs them: processBlockBypassed while the host has the
// plug-in switched off (its enabled port at 0), processBlock while it runs it.
void runLv2Blocks (PluginProcessor& p, bool switchedOff, int count = 3)
{
    // One buffer serves all the blocks. It is cleared before each one because processing works in
    // place and would otherwise feed its own output back in.
    juce::AudioBuffer<float> block (p.getTotalNumInputChannels(), 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        block.clear();
        if (switchedOff)
            p.processBlockBypassed (block, midi);
        else
            p.processBlock (block, midi);
    }
}

// The dividing line for the button's alpha and not the exact dimmed value: undimmed it is 1.0, and
// anything below this counts as dimmed.
constexpr float dimmed = 0.5f;
} // namespace

// While an LV2 host has the plug-in switched off, BYPASS is dimmed and its hint leads with the
// host's switch, whatever BYPASS says; a click still sets the user's own BYPASS, which is there
// when the host switches the plug-in on again.
TEST (ShellBypassHostSwitch, AnLv2HostSwitchedOffDimsBypassAndKeepsTheUsersSetting)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    // JUCE reads this type when a processor is constructed, so it must be set before the harness
    // builds one. It is set back straight after, or later processors would also take themselves
    // for LV2 plug-ins.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    EditorHarness open;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto& e = open.editor();
    auto& p = open.processor();
    // Asks for the text anew at each call, because the hint changes with the host's switch.
    const auto hint = [&] { return HintSystem::getInstance().getHintText (&e.bypassButton); };

    runLv2Blocks (p, false);
    input.click (e, centreIn (e, e.bypassButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.bypassButton.getToggleState(); }));
    pumpMessages (100);
    EXPECT_EQ (e.bypassButton.getAlpha(), 1.0f);
    // Taken while the host runs the plug-in. It is the text that must still end the longer hint
    // when the host has switched off, and be the whole hint again afterwards.
    const auto ownHint = hint();

    struct Step
    {
        const char* name;
        bool switchedOff, click, bypassAfter;
    };
    // BYPASS begins on. The steps keep it on, turn it off, turn it on again with the host still
    // off, and then switch the host on: the last step must find the on that was clicked while the
    // plug-in was switched off.
    const Step steps[] = {
        { "switched off with BYPASS on", true, false, true },
        { "BYPASS clicked off while switched off", true, true, false },
        { "BYPASS clicked on again while switched off", true, true, true },
        { "switched on again", false, false, true },
    };
    for (const auto& step : steps)
    {
        // Run before the click so that the processor already knows the host's state when the
        // button is pressed, and again after it so that the state is reported with the new BYPASS
        // value.
        runLv2Blocks (p, step.switchedOff);
        if (step.click)
        {
            input.click (e, centreIn (e, e.bypassButton));
            ASSERT_TRUE (pumpUntil ([&] { return e.bypassButton.getToggleState() == step.bypassAfter; })) << step.name;
        }
        runLv2Blocks (p, step.switchedOff);
        // Waits in both directions: for alpha below the limit when switched off, and at or above
        // it when switched on.
        ASSERT_TRUE (pumpUntil ([&] { return (e.bypassButton.getAlpha() < dimmed) == step.switchedOff; })) << step.name;
        pumpMessages (100);

        EXPECT_EQ (raw (p, "bypass") > 0.5f, step.bypassAfter) << step.name;
        EXPECT_EQ (e.bypassButton.getToggleState(), step.bypassAfter) << step.name;
        if (step.switchedOff)
        {
            EXPECT_TRUE (hint().startsWith ("The host has switched the plug-in off") && hint().endsWith (ownHint)) << step.name;
        }
        else
        {
            EXPECT_EQ (hint(), ownHint) << step.name;
        }

        // True for the first step alone, so the hint pictures are taken once, with BYPASS on and
        // the host's switch off.
        if (step.switchedOff && ! step.click)
        {
            // The hint box as a person who hovers BYPASS with HINT on reads it, in English and
            // in a language of wide glyphs.
            auto& hints = HintSystem::getInstance();
            auto& settings = GlobalSettings::getInstance();
            const bool wasEnabled = hints.isEnabled();
            const int language = settings.globalLanguageIndex;
            hints.setEnabled (true);
            for (const auto& [index, code] : { std::pair { 0, "en" }, std::pair { 1, "kr" } })
            {
                // Written straight to the field and not through setGlobalLanguageIndex. The text
                // for the same index is passed to the tooltip in the next line, so both agree.
                settings.globalLanguageIndex = index;
                hints.showTooltip (&e.bypassButton, e.bypassHintText (index));
                pumpMessages (100);
                EXPECT_TRUE (quillmarsh::test::writePng (quillmarsh::test::renderComponent (e),
                                                         juce::String ("real-use-2/bypass-hint-host-switched-off-") + code + ".png"));
                // The box is taken down before the next language is shown, so the two pictures do
                // not share one.
                hints.hideCurrentTooltip();
            }
            // Both values belong to shared objects and are put back as they were found, since the
            // remaining steps compare the hint with the text taken at the start.
            settings.globalLanguageIndex = language;
            hints.setEnabled (wasEnabled);
        }

        const auto name = juce::String (step.name).replaceCharacter (' ', '-');
        // Cuts out the button with 60 pixels to each side and 12 above and below, so that its
        // dimming can be judged against its neighbours.
        const auto picture = quillmarsh::test::renderComponent (e).getClippedImage (e.bypassButton.getBounds().expanded (60, 12));
        EXPECT_TRUE (quillmarsh::test::writePng (picture, "real-use-2/bypass-" + name + ".png"));
    }
}

} // namespace shell_switches_tests

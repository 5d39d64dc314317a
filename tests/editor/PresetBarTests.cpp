// The preset bar in the real editor (captions, colours, children, handlers reached by real
// clicks, the name editor's keys) and the editor's side of the second preset store: its
// deferred creation, loads through it, the knob refresh after them, the preset menu and the
// side panel's preset handlers.

#include "helpers/EditorHarness.h"
#include "helpers/LogCapture.h"
#include "helpers/PixelProbe.h"
#include "helpers/TemporaryHome.h"
#include "helpers/XTestInput.h"

#include "displays/WaveformComponent.h"
#include "presets/NewPresetController.h"
#include "presets/NewPresetManager.h"
#include "presets/PresetManager.h"
#include "presets/PresetUtilityComponent.h"
#include "processor/PluginProcessor.h"
#include "settings/GlobalSettings.h"
#include "settings/LanguageManager.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <limits>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_bar_tests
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

constexpr juce::uint32 barBackground = 0xff2a2a2a, barOutline = 0xff404040, orange = 0xffff8800;

juce::Point<int> centreIn (PluginEditor& e, juce::Component& c)
{
    return e.getLocalPoint (&c, c.getLocalBounds().getCentre());
}

juce::uint32 colourOf (juce::Component& c, int id)
{
    return c.findColour (id).getARGB();
}

int timesAChild (PluginEditor& e, juce::Component& c)
{
    int n = 0;
    for (auto* child : e.getChildren())
        n += child == &c ? 1 : 0;
    return n;
}

struct EnglishAfterwards
{
    ~EnglishAfterwards() { GlobalSettings::getInstance().setGlobalLanguageIndex (0); }
};

class PresetBarTest : public ::testing::Test
{
protected:
    void SetUp() override { quillmarsh::test::TemporaryHome::wipe(); }
    void TearDown() override { quillmarsh::test::TemporaryHome::wipe(); }

    // Opens the editor and waits for the bar and the second store.
    PluginEditor& open()
    {
        harness = std::make_unique<EditorHarness>();
        auto& e = harness->editor();
        EXPECT_TRUE (pumpUntil ([&e] { return e.newPresetController != nullptr && e.presetDropdown.getNumItems() > 0; }));
        pumpMessages (30);
        return e;
    }

    [[nodiscard]] float raw (const char* id) const
    {
        return harness->processor().apvts.getRawParameterValue (id)->load();
    }

    std::unique_ptr<EditorHarness> harness;
};

using PresetBar = PresetBarTest;
using SecondStoreInEditor = PresetBarTest;

//==============================================================================
// Each widget's caption in a language, its colours and its place among the editor's children.
void expectTheBar (PluginEditor& e, int language)
{
    const auto& t = LanguageManager::getUITexts (language);
    const struct
    {
        juce::TextButton& button;
        juce::String caption;
    } captions[] {
        { e.oversamplingButton, t.oversample0x }, { e.ambienceButton, t.ambienceOff }, { e.miniButton, "MINI" },
        { e.slotAButton, t.slotA },   { e.slotBButton, t.slotB },       { e.copySlotButton, "->" },
        { e.previousPresetButton, "<" }, { e.nextPresetButton, ">" },   { e.undoButton, t.undo },
        { e.deletePresetButton, t.deletePreset }, { e.hintButton, t.hint }, { e.infoButton, "!" },
    };
    for (const auto& row : captions)
    {
        EXPECT_EQ (row.button.getButtonText(), row.caption);
        EXPECT_EQ (timesAChild (e, row.button), 1) << row.caption;
        EXPECT_TRUE (row.button.isVisible()) << row.caption;
    }

    // Buttons: off colour, off text, on colour, on text.
    const struct
    {
        juce::TextButton& button;
        juce::uint32 colours[4];
    } colourRows[] {
        { e.previousPresetButton, { barBackground, 0xffffffff, orange, 0xff000000 } },
        { e.nextPresetButton, { barBackground, 0xffffffff, orange, 0xff000000 } },
        { e.undoButton, { barBackground, orange, barOutline, 0xffffffff } },
        { e.deletePresetButton, { barBackground, orange, barOutline, 0xffffffff } },
        { e.infoButton, { barBackground, 0xffffffff, 0xffe24a4a, 0xff000000 } },
    };
    for (const auto& row : colourRows)
    {
        const int ids[] { juce::TextButton::buttonColourId, juce::TextButton::textColourOffId,
                          juce::TextButton::buttonOnColourId, juce::TextButton::textColourOnId };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (colourOf (row.button, ids[i]), row.colours[i])
                << row.button.getButtonText().toStdString() << " colour " << i;
    }
    // The slots' colours are the A/B state's, which the set-up draws last; the active slot's
    // button is toggled on, so its on-colours carry them too.
    for (auto* slot : { &e.slotAButton, &e.slotBButton })
    {
        EXPECT_EQ (colourOf (*slot, juce::TextButton::buttonOnColourId), colourOf (*slot, juce::TextButton::buttonColourId));
        EXPECT_EQ (colourOf (*slot, juce::TextButton::textColourOnId), colourOf (*slot, juce::TextButton::textColourOffId));
    }
    EXPECT_EQ (colourOf (e.slotAButton, juce::TextButton::buttonOnColourId), 0xff4a90e2u);
    EXPECT_EQ (colourOf (e.miniButton, juce::TextButton::buttonOnColourId), 0xff4a90e2u);
    EXPECT_EQ (colourOf (e.presetDropdown, juce::ComboBox::backgroundColourId), barBackground);
    EXPECT_EQ (colourOf (e.presetDropdown, juce::ComboBox::outlineColourId), barOutline);
    EXPECT_EQ (colourOf (e.presetDropdown, juce::ComboBox::textColourId), 0xffffffffu);
    EXPECT_EQ (colourOf (e.presetDropdown, juce::ComboBox::arrowColourId), 0u);
    EXPECT_EQ (colourOf (e.presetTree, juce::TreeView::backgroundColourId), barBackground);
    EXPECT_EQ (colourOf (e.presetTree, juce::TreeView::linesColourId), barOutline);
    EXPECT_EQ (colourOf (e.presetTree, juce::TreeView::selectedItemBackgroundColourId), barOutline);

    // The dropdown and the hidden tree, name editor and save button.
    EXPECT_EQ (timesAChild (e, e.presetDropdown), 1);
    EXPECT_TRUE (e.presetDropdown.isVisible());
    EXPECT_EQ (timesAChild (e, e.presetTree), 1);
    EXPECT_FALSE (e.presetTree.isVisible());
    ASSERT_NE (e.presetTree.getRootItem(), nullptr);
    EXPECT_EQ (e.presetTree.getRootItem(), e.presetTreeRoot.get());
    EXPECT_EQ (e.presetTreeRoot->itemName, "Select Factory or User");
    EXPECT_EQ (e.presetTreeRoot->itemType, "Empty");
    EXPECT_TRUE (e.presetTree.isRootItemVisible());
    EXPECT_EQ (timesAChild (e, e.presetNameEditor), 1);
    EXPECT_FALSE (e.presetNameEditor.isVisible());
    EXPECT_EQ (timesAChild (e, e.savePresetButton), 0);
    EXPECT_FALSE (e.savePresetButton.isVisible());
}

TEST_F (PresetBar, TwoSetupsWithoutTheSecondStoreBuildEveryWidgetOnceAndResetTheSlots)
{
    auto& e = open();
    expectTheBar (e, 0);

    // Without the second store every call builds the whole bar again.
    e.newPresetController.reset();
    e.currentSlotIsA = false;
    e.slotAInitialised = e.slotBInitialised = true;
    e.undoButton.setButtonText ("stale");
    e.slotAButton.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    const int children = e.getNumChildComponents();

    e.setupPresetComponents();
    const auto* firstRoot = e.presetTree.getRootItem();
    e.setupPresetComponents();
    EXPECT_NE (e.presetTree.getRootItem(), nullptr);
    EXPECT_NE (e.presetTree.getRootItem(), firstRoot) << "each full set-up makes a new root row";

    EXPECT_EQ (e.getNumChildComponents(), children);
    expectTheBar (e, 0);
    // HINT takes the bar's colours here; the theme, applied once the editor is up, greys it.
    EXPECT_EQ (colourOf (e.hintButton, juce::TextButton::buttonColourId), barBackground);
    EXPECT_EQ (colourOf (e.hintButton, juce::TextButton::buttonOnColourId), orange);
    EXPECT_EQ (colourOf (e.hintButton, juce::TextButton::textColourOnId), 0xff000000u);
    EXPECT_TRUE (e.currentSlotIsA);
    EXPECT_FALSE (e.slotAInitialised);
    EXPECT_FALSE (e.slotBInitialised);
    EXPECT_TRUE (e.presetDropdown.getText().startsWith ("Current: "));
    // Closing the editor now frees the last root row once (the sanitizer job sees a second free or a leak).
}

TEST_F (PresetBar, WithTheSecondStorePresentASetupOnlyRefreshesIt)
{
    auto& e = open();
    e.currentSlotIsA = false;
    e.slotAInitialised = true;
    e.undoButton.setButtonText ("kept");
    e.presetNameEditor.setText ("typed", juce::dontSendNotification);
    const auto* root = e.presetTree.getRootItem();
    const int children = e.getNumChildComponents();

    LogCapture log;
    e.setupPresetComponents();

    EXPECT_TRUE (log.contains ("NewPresetController refreshed"));
    EXPECT_FALSE (e.currentSlotIsA);
    EXPECT_TRUE (e.slotAInitialised);
    EXPECT_EQ (e.undoButton.getButtonText(), "kept");
    EXPECT_EQ (e.presetNameEditor.getText(), "typed");
    EXPECT_EQ (e.presetTree.getRootItem(), root);
    EXPECT_EQ (e.getNumChildComponents(), children);
}

TEST_F (PresetBar, KoreanCaptionsAtSetUpAndPictures)
{
    EnglishAfterwards english;
    {
        auto& e = open();
        expectTheBar (e, 0);
        EXPECT_TRUE (quillmarsh::test::writePng (
            quillmarsh::test::renderComponent (e, 2.0f).getClippedImage ({ 0, 0, 2 * e.getWidth(), 70 }), "preset-bar/bar-english.png"));
        harness.reset();
    }

    GlobalSettings::getInstance().setGlobalLanguageIndex (1);
    auto& e = open();
    ASSERT_EQ (e.languageIndex, 1);
    expectTheBar (e, 1);
    EXPECT_NE (e.undoButton.getButtonText(), "UNDO");
    EXPECT_TRUE (quillmarsh::test::writePng (
        quillmarsh::test::renderComponent (e, 2.0f).getClippedImage ({ 0, 0, 2 * e.getWidth(), 70 }), "preset-bar/bar-korean.png"));
}

TEST_F (PresetBar, RealClicksReachEveryHandler)
{
    auto& e = open();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    LogCapture log;

    // ">" and "<" step through the presets.
    input.click (e, centreIn (e, e.nextPresetButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.currentLoadedPresetName.isNotEmpty(); }));
    const auto next = e.currentLoadedPresetName.get();
    input.click (e, centreIn (e, e.previousPresetButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.currentLoadedPresetName != next; }));

    // A and B switch the active slot; "->" copies it into the other.
    input.click (e, centreIn (e, e.slotBButton));
    ASSERT_TRUE (pumpUntil ([&] { return ! e.currentSlotIsA; }));
    input.click (e, centreIn (e, e.slotAButton));
    ASSERT_TRUE (pumpUntil ([&] { return e.currentSlotIsA; }));
    input.click (e, centreIn (e, e.copySlotButton));
    EXPECT_TRUE (pumpUntil ([&] { return log.contains ("Copied A slot state to B slot"); }));

    // UNDO restores the settings of the newest snapshot. The change is made as the editor's own,
    // so no debounced snapshot of it can land before the click on a slow machine.
    e.saveUndoState();
    {
        const PluginEditor::ScopedEditorWrite own (e);
        harness->harness.set ("threshold", -55.0f);
    }
    const auto steps = e.undoHistory.size();
    const float expected = e.undoHistory.back().state.getChildWithProperty ("id", "threshold").getProperty ("value");
    ASSERT_NE (expected, -55.0f);
    input.click (e, centreIn (e, e.undoButton));
    EXPECT_TRUE (pumpUntil ([&] { return e.undoHistory.size() < steps; }));
    EXPECT_NEAR (raw ("threshold"), expected, 0.01f);

    // Delete asks the delete handler (a factory preset is refused with a message).
    // The layout gives Delete no place (the dropdown's row deletes); the test gives it one.
    e.deletePresetButton.setBounds (600, 40, 60, 20);
    e.deletePresetButton.toFront (false);
    input.click (e, centreIn (e, e.deletePresetButton));
    EXPECT_TRUE (pumpUntil ([&] {
        for (const auto& line : log.lines())
            if (line.startsWith ("deletePreset: Extracted preset name"))
                return true;
        return false;
    }));
}

TEST_F (PresetBar, ReturnFocusLossAndEscapeHideTheNameEditor)
{
    auto& e = open();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    input.focus (e);

    // The layout gives the name editor no place; a test gives it one, over an empty spot.
    e.presetNameEditor.setBounds (560, 30, 150, 22);
    juce::Point<int> empty;
    for (int y = 5; y < e.getHeight() && empty.isOrigin(); y += 5)
        for (int x = 5; x < e.getWidth() && empty.isOrigin(); x += 5)
            if (e.getComponentAt (x, y) == &e)
                empty = { x, y };
    ASSERT_FALSE (empty.isOrigin());

    const auto libraryBefore = PresetManager::getInstance().getPresetNames();
    const auto showByClick = [&] {
        input.click (e, empty);
        EXPECT_TRUE (pumpUntil ([&] { return e.presetNameEditor.isVisible() && e.presetNameEditor.hasKeyboardFocus (true); }));
        EXPECT_EQ (e.presetNameEditor.getText(), "Default preset");
    };

    const struct
    {
        const char* how;
        std::function<void()> end;
    } ways[] {
        { "Return", [&] { input.key (XK_Return); } },
        { "Escape", [&] { input.key (XK_Escape); } },
        { "focus loss", [&] { input.click (e, centreIn (e, e.presetDropdown)); input.key (XK_Escape); } },
    };
    for (const auto& way : ways)
    {
        showByClick();
        way.end();
        EXPECT_TRUE (pumpUntil ([&] { return ! e.presetNameEditor.isVisible(); })) << way.how;
        EXPECT_EQ (e.presetNameEditor.getText(), "Default preset") << way.how;
    }
    EXPECT_EQ (PresetManager::getInstance().getPresetNames(), libraryBefore);
}

//==============================================================================
TEST_F (SecondStoreInEditor, AnEditorClosedBeforeItsDeferredStepsCreatesNoStore)
{
    // The framework's timer thread takes the time it slept off a timer started meanwhile, so a
    // 10 ms call can run after a few ms: closed at once, the steps never run; closed later,
    // whatever had not run by the close never does.
    for (const int closeAfterMs : { 0, 5, 9 })
    {
        ProcessorHarness processor;
        processor.prepare (48000.0, 512);
        LogCapture log;
        const auto mentionsTheStore = [] (const juce::String& line) {
            return line.contains ("NewPresetController") || line.contains ("new preset system");
        };
        int linesAtClose = 0;
        bool createdBeforeClose = false;
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.processor().createEditorIfNeeded());
            const auto opened = juce::Time::getMillisecondCounterHiRes();
            while (juce::Time::getMillisecondCounterHiRes() - opened < closeAfterMs)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            auto* e = dynamic_cast<PluginEditor*> (editor.get());
            ASSERT_NE (e, nullptr);
            createdBeforeClose = e->newPresetController != nullptr;
            if (closeAfterMs == 0)
            {
                EXPECT_FALSE (createdBeforeClose);
            }
            linesAtClose = log.lines().size();
        }
        pumpMessages (60);
        const auto lines = log.lines();
        for (int i = createdBeforeClose ? linesAtClose : 0; i < lines.size(); ++i)
            EXPECT_FALSE (mentionsTheStore (lines[i])) << closeAfterMs << " ms: " << lines[i];
    }
}

TEST_F (SecondStoreInEditor, LoadsThroughTheStoreAreOneUndoStepAndTheKnobsFollowLater)
{
    auto& e = open();
    auto& processor = harness->processor();
    auto& controller = *e.newPresetController;

    // Two presets of the second store, saved from the parameters.
    const auto storeWith = [&] (const juce::String& name, float threshold, float range, float detect) {
        harness->harness.set ("threshold", threshold);
        harness->harness.set ("range", range);
        harness->harness.set ("detect", detect);
        controller.savePreset (name);
    };
    storeWith ("Store One", -41.0f, -33.0f, 3.0f);
    storeWith ("Store Two", -17.0f, -60.0f, 5.0f);
    harness->harness.set ("threshold", -25.0f);
    harness->harness.set ("range", -20.0f);
    harness->harness.set ("detect", 1.0f);
    pumpMessages (30);
    e.currentLoadedPresetName = "Default";
    e.undoHistory.clear();

    // Through the editor's user load: one snapshot, holding the settings from before.
    e.loadUserPreset ("Store One");
    ASSERT_EQ (e.undoHistory.size(), 1u);
    const auto snapshotThreshold = e.undoHistory.back().state.getChildWithProperty ("id", "threshold").getProperty ("value");
    EXPECT_FLOAT_EQ ((float) snapshotThreshold, -25.0f);
    // What runs goes by the name of what the store loaded.
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Store One");
    EXPECT_EQ (e.currentLoadedPresetName, "Store One");
    EXPECT_FLOAT_EQ (raw ("threshold"), -41.0f);

    // The knobs follow later, after the load has returned, with the switch and the fader trace.
    e.thresholdKnob.setValue (-50.0, juce::dontSendNotification);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (e.thresholdKnob.getValue() + 41.0) < 0.01; }));
    EXPECT_NEAR (e.rangeKnob.getValue(), -33.0, 0.01);
    EXPECT_NEAR (e.detectionSwitch.getValue(), 3.0, 0.01);
    ASSERT_NE (e.waveform, nullptr);
    {
        const juce::ScopedLock lock (e.waveform->bufferLock);
        const auto trace = e.waveform->faderTraceBuffer.toVector();
        ASSERT_FALSE (trace.empty());
        EXPECT_NEAR (trace.back(), std::pow (10.0f, -41.0f / 20.0f), 1.0e-4f);
    }

    // Once the load has settled, one UNDO click brings back the settings from before it.
    ASSERT_TRUE (undoSettles (e));
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    input.click (e, centreIn (e, e.undoButton));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (raw ("threshold") + 25.0f) < 0.01f; }));
    EXPECT_NEAR (raw ("range"), -20.0f, 0.01f);
    EXPECT_NEAR (raw ("detect"), 1.0f, 0.01f);

    // Straight through the store: no step back to the settings before it, now or once changes
    // have settled. The debounce may keep the loaded settings, which an UNDO passes over.
    e.undoHistory.clear();
    ASSERT_TRUE (controller.loadPreset ("Store Two"));
    ASSERT_TRUE (undoSettles (e));
    for (const auto& snapshot : e.undoHistory)
        EXPECT_FLOAT_EQ ((float) snapshot.state.getChildWithProperty ("id", "threshold").getProperty ("value"), -17.0f);
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Store Two");
    EXPECT_TRUE (pumpUntil ([&] {
        return std::abs (e.thresholdKnob.getValue() + 17.0) < 0.01 && std::abs (e.detectionSwitch.getValue() - 5.0) < 0.01;
    }));

    // Two loads within 10 ms: both refreshes read the parameters as they stand, so the second wins.
    ASSERT_TRUE (controller.loadPreset ("Store One"));
    ASSERT_TRUE (controller.loadPreset ("Store Two"));
    e.thresholdKnob.setValue (-50.0, juce::dontSendNotification);
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (e.thresholdKnob.getValue() + 17.0) < 0.01; }));
    pumpMessages (80);
    EXPECT_NEAR (e.thresholdKnob.getValue(), -17.0, 0.01);
    EXPECT_NEAR (e.rangeKnob.getValue(), -60.0, 0.01);
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Store Two");
    EXPECT_FLOAT_EQ ((float) processor.apvts.getParameter ("threshold")->convertFrom0to1 (
                         processor.apvts.getParameter ("threshold")->getValue()),
                     -17.0f);
}

TEST_F (SecondStoreInEditor, AKnobWhoseValueIsNotANumberStaysWhereItIs)
{
    auto& e = open();
    auto* threshold = harness->processor().apvts.getRawParameterValue ("threshold");
    auto* range = harness->processor().apvts.getRawParameterValue ("range");
    const float thresholdBefore = threshold->load(), rangeBefore = range->load();
    e.thresholdKnob.setValue (-33.0, juce::dontSendNotification);
    e.rangeKnob.setValue (-10.0, juce::dontSendNotification);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        threshold->store (bad);
        e.refreshKnobsFromParameters();
        EXPECT_DOUBLE_EQ (e.thresholdKnob.getValue(), -33.0);
        EXPECT_NEAR (e.rangeKnob.getValue(), rangeBefore, 0.01);
        e.rangeKnob.setValue (-10.0, juce::dontSendNotification);
    }
    threshold->store (thresholdBefore);
}

TEST_F (SecondStoreInEditor, ThePresetMenuOpensOneUtilityPanelAndReusesIt)
{
    auto& e = open();
    LogCapture log;

    auto controller = std::move (e.newPresetController);
    e.presetMenuButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (e.presetUtility, nullptr);
    EXPECT_FALSE (log.contains ("Showing new preset UI"));
    e.newPresetController = std::move (controller);

    e.presetMenuButton.triggerClick();
    pumpMessages (20);
    ASSERT_NE (e.presetUtility, nullptr);
    auto* panel = e.presetUtility.get();
    EXPECT_TRUE (panel->isShowing());
    EXPECT_FALSE (panel->getBounds().isEmpty());
    EXPECT_TRUE (e.getLocalBounds().contains (panel->getBounds()));

    panel->setVisible (false);
    e.presetMenuButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (e.presetUtility.get(), panel);
    EXPECT_TRUE (panel->isShowing());
    int shown = 0;
    for (const auto& line : log.lines())
        shown += line == "Showing new preset UI" ? 1 : 0;
    EXPECT_EQ (shown, 2);
}

TEST_F (SecondStoreInEditor, SidePanelHandlersStoreTheCurrentValuesAndLeaveFactoryPresetsAlone)
{
    auto& e = open();
    auto& library = PresetManager::getInstance();
    harness->harness.set ("threshold", -37.0f);
    harness->harness.set ("hold", 220.0f);
    harness->harness.set ("reverse", 1.0f);

    ASSERT_TRUE (e.sidePanel.onSavePreset);
    e.sidePanel.onSavePreset ("Panel Saved");
    EXPECT_TRUE (e.sidePanel.onGetPresetNames().contains ("Panel Saved"));

    // The list file holds the values: a library read from it finds them.
    struct FreshLibrary : PresetManager
    {
        FreshLibrary() : PresetManager (quillmarsh::presets::compiledFactoryPresetXml()) {}
    } reread;
    juce::ValueTree stored;
    ASSERT_TRUE (reread.loadPreset ("Panel Saved", stored));
    EXPECT_DOUBLE_EQ ((double) stored.getProperty ("threshold"), -37.0);
    EXPECT_DOUBLE_EQ ((double) stored.getProperty ("hold"), 220.0);
    EXPECT_TRUE ((bool) stored.getProperty ("reverse"));

    // Factory names are refused by save and delete.
    juce::ValueTree factoryBefore;
    ASSERT_TRUE (library.loadFactoryPreset ("Default", factoryBefore));
    e.sidePanel.onSavePreset ("Default");
    e.sidePanel.onDeletePreset ("Default");
    juce::ValueTree factoryAfter;
    ASSERT_TRUE (library.loadFactoryPreset ("Default", factoryAfter));
    EXPECT_TRUE (factoryAfter.isEquivalentTo (factoryBefore));

    e.sidePanel.onDeletePreset ("Panel Saved");
    EXPECT_FALSE (e.sidePanel.onGetPresetNames().contains ("Panel Saved"));
}

TEST_F (SecondStoreInEditor, PendingDeferredStepsOfAClosedEditorDoNothing)
{
    auto& e = open();
    LogCapture log;
    e.handleNewPresetLoaded ("Gone Soon");
    e.handleNewPresetLoaded ("Gone Too");
    harness.reset();
    pumpMessages (80);
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.startsWith ("Fader graph updated from parameters")) << line;
}
} // namespace

} // namespace preset_bar_tests

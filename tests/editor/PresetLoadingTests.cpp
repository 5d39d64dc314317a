// Loading factory, user and default presets and undoing: every value reaches the host inside
// a whole gesture and a saved session restores it; the file search, the fallbacks and the
// release knob; the undo history's snapshots, debounce and limit.

#include "editor/PresetWorkflowFixture.h"

#include "helpers/AlertResponder.h"
#include "helpers/DialogResponder.h"
#include "helpers/XTestInput.h"

#include "presets/NewPresetController.h"

#include <regex>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace preset_loading_tests
{

using namespace quillmarsh::test;

namespace
{
const char* const presetIds[] = { "threshold", "range",   "attack",    "hold",       "release", "curve",
                                  "knee",      "hysteresis", "accent", "actGain",    "inputGain", "outputGain",
                                  "detect",    "reverse", "saturation", "bypass" };

bool onlyWholeGestures (const juce::StringArray& events)
{
    return std::regex_match (events.joinIntoString (" ").toStdString(), std::regex ("^((begin( value)+ end) ?)*$"));
}

using PresetLoading = PresetWorkflowTest;

TEST_F (PresetLoading, EveryLoadUndoAndSlotSwitchWritesWholeGesturesThatASessionKeeps)
{
    struct Operation
    {
        const char* what;
        std::function<void (PluginEditor&, PresetWorkflowTest&)> run;
    };
    const Operation operations[] = {
        { "factory load", [] (PluginEditor& e, PresetWorkflowTest&) { e.loadFactoryPreset ("Kick Drum"); } },
        { "user file load", [] (PluginEditor& e, PresetWorkflowTest&) { e.handlePresetSelection ("Lead Vox"); } },
        { "list preset load", [] (PluginEditor& e, PresetWorkflowTest&) { e.loadUserPreset ("Legacy Pad"); } },
        { "default load", [] (PluginEditor& e, PresetWorkflowTest&) { e.loadDefaultPreset(); } },
        { "undo", [] (PluginEditor& e, PresetWorkflowTest&) { e.undoLastAction(); } },
        { "slot switch", [] (PluginEditor& e, PresetWorkflowTest&) { e.handleSlotAClick(); } },
    };

    writeFullFixture();
    auto& e = openEditor();
    for (const auto& op : operations)
    {
        SCOPED_TRACE (op.what);
        // A state the operation has to move away from; undo and slot A hold the preset one.
        e.loadFactoryPreset ("Vocal Gate");
        e.handleSlotBClick();
        e.handleSlotAClick();
        e.saveUndoState();
        e.handleSlotBClick();
        for (const auto& [id, value] : { std::pair { "threshold", -3.0f }, { "bypass", 1.0f }, { "detect", 5.0f },
                                         { "reverse", 1.0f }, { "saturation", 5.0f }, { "release", 1400.0f } })
            set (id, value);
        e.currentSlotIsA = false;

        std::vector<std::unique_ptr<ParameterRecorder>> recorders;
        for (auto* id : presetIds)
            recorders.push_back (std::make_unique<ParameterRecorder> (*processor().apvts.getParameter (id)));
        const auto before = processor().apvts.copyState();
        op.run (e, *this);
        pumpMessages (50);

        bool moved = false;
        for (size_t i = 0; i < recorders.size(); ++i)
        {
            EXPECT_TRUE (onlyWholeGestures (recorders[i]->events)) << presetIds[i] << ": " << recorders[i]->summary();
            moved = moved || ! recorders[i]->events.isEmpty();
        }
        EXPECT_TRUE (moved);
        EXPECT_FALSE (processor().apvts.copyState().isEquivalentTo (before));

        juce::MemoryBlock session;
        processor().getStateInformation (session);
        ProcessorHarness reopened;
        reopened.processor().setStateInformation (session.getData(), (int) session.getSize());
        for (auto* id : presetIds)
            EXPECT_EQ (reopened.get (id), raw (id)) << id;
    }
}

TEST_F (PresetLoading, UserFilesAreFoundCategoriesFirstAndFallBackToTheList)
{
    writeFullFixture();
    writePreset ({}, "Kick Tight", { { "threshold", "-2" } }); // the same name in the top folder
    userFolder().getChildFile ("Broken.qmp").replaceWithText ("not a preset file");
    addListPreset ("Broken", { { "threshold", "-37" } });
    auto& e = openEditor();

    struct Case
    {
        const char* name;
        float threshold;
        float bypass, detect;
    };
    const Case cases[] = {
        { "Kick Tight", -31.0f, 0.0f, 1.0f }, // category file wins; missing bypass off, missing detect lowest
        { "Snare Crack", -22.0f, 1.0f, 1.0f },
        { "Room Tone", -44.0f, 0.0f, 1.0f }, // a file the preset list does not know
        { "Broken", -37.0f, 0.0f, 1.0f },    // beside an unreadable file: the list's preset
    };
    for (const auto& c : cases)
    {
        set ("threshold", -59.0f);
        set ("bypass", 1.0f - c.bypass);
        set ("detect", 4.0f);
        e.handlePresetSelection (c.name);
        EXPECT_NEAR (raw ("threshold"), c.threshold, 0.01f) << c.name;
        EXPECT_EQ (raw ("bypass"), c.bypass) << c.name;
        EXPECT_EQ (raw ("detect"), c.detect) << c.name;
        EXPECT_EQ (processor().currentDetectionMode.load(), 1) << c.name;
        EXPECT_EQ (e.currentLoadedPresetName, c.name);
        EXPECT_EQ (e.presetDropdown.getText(), juce::String ("Current: ") + c.name);
    }

    // Reverse from a file drives the engine's flag and the button.
    e.handlePresetSelection ("Lead Vox");
    EXPECT_TRUE (processor().reverseMode.load());
    EXPECT_TRUE (e.reverseButton.getToggleState());
    EXPECT_EQ (processor().currentDetectionMode.load(), 3);
}

TEST_F (PresetLoading, RefusedAndUnknownNamesChangeNothing)
{
    auto& e = openEditor();
    DialogResponder dialogs;
    set ("threshold", -9.0f);
    // The change's own snapshot first: on a busy machine it came while the box below was awaited.
    ASSERT_TRUE (undoSettles (e));
    const auto history = e.undoHistory.size();
    for (const auto* name : { "Save as...", "Current: Piano", "Delete preset..." })
        e.loadUserPreset (name);
    e.loadUserPreset ("  Nowhere  ");
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.titles.size() == 1; }));
    EXPECT_EQ (dialogs.titles[0], "Load Failed");
    EXPECT_TRUE (dialogs.messages[0].startsWith ("Preset not found: Nowhere\n\nAvailable presets: Default, "));
    EXPECT_EQ (raw ("threshold"), -9.0f);
    EXPECT_EQ (e.undoHistory.size(), history);
}

TEST_F (PresetLoading, FactoryLoadKeepsTheReleaseKnobWhole)
{
    auto& e = openEditor();
    set ("release", 1400.0f);
    set ("reverse", 1.0f);
    e.loadFactoryPreset ("Vocal Gate");
    EXPECT_EQ (raw ("reverse"), 0.0f);
    EXPECT_FALSE (processor().reverseMode.load());
    EXPECT_EQ (e.rel1Knob.getMaximum(), 1500.0);
    EXPECT_NEAR (e.rel1Knob.getValue(), raw ("release"), 0.01);
    EXPECT_EQ (e.rel1Knob.getTextValueSuffix(), " ms");

    // Its own callback still arms the undo step for a turn of the knob.
    ASSERT_TRUE (undoSettles (e));
    e.undoPending = false;
    e.rel1Knob.setValue (900.0, juce::sendNotificationSync);
    EXPECT_TRUE (e.undoPending.load());
    EXPECT_EQ (raw ("release"), 900.0f);
}

TEST_F (PresetLoading, UnknownFactoryNameFallsBackToDefault)
{
    auto& e = openEditor();
    e.currentLoadedPresetName = "Piano";
    e.loadFactoryPreset ("No Such Factory Preset");
    EXPECT_EQ (e.currentLoadedPresetName, "Default");
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Default");
    EXPECT_TRUE (e.slotAInitialised);
}

TEST_F (PresetLoading, EachLoadsNewestSnapshotHoldsTheSettingsBeforeIt)
{
    writeFullFixture();
    auto& e = openEditor();
    e.newPresetController.reset(); // the default load then reads the preset library
    juce::ValueTree defaults;
    ASSERT_TRUE (library().loadFactoryPreset ("Default", defaults));

    const std::pair<const char*, std::function<void()>> loads[] = {
        { "factory", [&e] { e.loadFactoryPreset ("Piano"); } },
        { "user file", [&e] { e.handlePresetSelection ("My Piano"); } },
        { "list", [&e] { e.loadUserPreset ("Legacy Pad"); } },
        { "default", [&e] { e.loadDefaultPreset(); } },
    };
    float threshold = -51.0f;
    for (const auto& [what, load] : loads)
    {
        set ("threshold", threshold);
        ASSERT_TRUE (undoSettles (e));
        const auto history = e.undoHistory.size();
        load();
        ASSERT_TRUE (undoSettles (e));
        // The state before the load is the newest step, kept once (the debounce may have kept it).
        EXPECT_LE (e.undoHistory.size(), history + 1) << what;
        EXPECT_EQ ((float) e.undoHistory.back().state.getChildWithProperty ("id", "threshold").getProperty ("value"), threshold)
            << what;
        EXPECT_NE (raw ("threshold"), threshold) << what;
        threshold += 1.0f;
    }
    EXPECT_EQ (raw ("threshold"), (float) defaults.getProperty ("threshold"));
    EXPECT_EQ (e.presetDropdown.getText(), "Current: Default");
}

//==============================================================================
using UndoHistory = PresetWorkflowTest;

// After one, two and three real knob drags, each UNDO click brings back one drag, the last
// first, once the debounce has kept the settled values.
TEST_F (UndoHistory, EachUndoClickBringsBackOneRealKnobDrag)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());
    auto& e = openEditor();
    ASSERT_TRUE (undoSettles (e));

    struct Drag
    {
        KnobWithMeter& knob;
        const char* id;
        int pixelsDown;
    };
    const Drag drags[] = { { e.thresholdKnob, "threshold", -60 }, { e.rangeKnob, "range", 60 }, { e.holdKnob, "hold", -60 } };
    const auto settledInHistory = [&] (const char* id) {
        return ! e.undoHistory.empty()
               && (float) e.undoHistory.back().state.getChildWithProperty ("id", id).getProperty ("value") == raw (id);
    };

    for (size_t count = 1; count <= std::size (drags); ++count)
    {
        SCOPED_TRACE (juce::String ((int) count) + " drags");
        std::vector<float> before;
        for (size_t i = 0; i < count; ++i)
        {
            const auto& d = drags[i];
            before.push_back (raw (d.id));
            const auto centre = d.knob.getLocalBounds().getCentre();
            input.press (d.knob, centre);
            input.dragTo (d.knob, centre.translated (0, d.pixelsDown));
            input.release();
            ASSERT_TRUE (pumpUntil ([&] { return raw (d.id) != before.back(); })) << d.id;
        }
        ASSERT_TRUE (pumpUntil ([&] { return settledInHistory (drags[count - 1].id); }));

        for (size_t i = count; i-- > 0;)
        {
            input.click (e.undoButton, e.undoButton.getLocalBounds().getCentre());
            ASSERT_TRUE (pumpUntil ([&] { return raw (drags[i].id) == before[i]; })) << "UNDO of " << drags[i].id;
            EXPECT_NEAR (drags[i].knob.getValue(), before[i], 0.001) << drags[i].id;
            for (size_t earlier = 0; earlier < i; ++earlier)
                EXPECT_NE (raw (drags[earlier].id), before[earlier]) << "one UNDO took back " << drags[earlier].id << " too";
        }
    }
}

TEST_F (UndoHistory, FactoryLoadIsOneStepAndEarlierStepsSurvive)
{
    auto& e = openEditor();
    ASSERT_TRUE (undoSettles (e));
    e.undoHistory.clear();
    for (int i = 0; i < 9; ++i)
    {
        {
            const PluginEditor::ScopedEditorWrite writing (e);
            set ("threshold", -10.0f - (float) i);
        }
        e.saveUndoState();
    }
    ASSERT_EQ (e.undoHistory.size(), 9u);
    {
        // A change not yet kept, so that the state the load leaves is a step of its own.
        const PluginEditor::ScopedEditorWrite writing (e);
        set ("threshold", -19.0f);
    }
    const auto beforeLoad = processor().apvts.copyState();

    e.loadFactoryPreset ("Hard Gate");
    ASSERT_TRUE (undoSettles (e));
    ASSERT_EQ (e.undoHistory.size(), 10u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ ((float) e.undoHistory[(size_t) i].state.getChildWithProperty ("id", "threshold").getProperty ("value"),
                   -10.0f - (float) i);

    e.undoLastAction();
    for (auto* id : presetIds)
        EXPECT_EQ (raw (id), (float) beforeLoad.getChildWithProperty ("id", id).getProperty ("value")) << id;
}

TEST_F (UndoHistory, ABurstFromAnotherThreadIsOneSnapshot)
{
    auto& e = openEditor();
    ASSERT_TRUE (undoSettles (e));
    const auto before = e.undoHistory.size();
    const float rangeShown = processor().apvts.getRawParameterValue ("range")->load();
    auto& parameter = *processor().apvts.getParameter ("range");
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 20; ++i)
        {
            parameter.setValueNotifyingHost ((float) i / 40.0f + 0.2f);
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        done = true;
    });
    pumpUntil ([&] { return done.load(); }, 5000);
    host.join();
    ASSERT_TRUE (undoSettles (e));
    // The settled state, and the state shown before the burst one step behind it (kept as the
    // burst started, unless the history already ended with it).
    ASSERT_GE (e.undoHistory.size(), 2u);
    EXPECT_LE (e.undoHistory.size(), before + 2);
    const auto rangeAt = [&e] (size_t fromBack) {
        return (float) e.undoHistory[e.undoHistory.size() - 1 - fromBack].state.getChildWithProperty ("id", "range").getProperty ("value");
    };
    EXPECT_FLOAT_EQ (rangeAt (0), processor().apvts.getRawParameterValue ("range")->load());
    EXPECT_FLOAT_EQ (rangeAt (1), rangeShown);
}

// The history keeps ten changes back from the state that runs: twelve settled states leave
// the newest (which runs) and ten before it.
TEST_F (UndoHistory, TwelveRecordingsKeepTenChangesAndAnEmptyHistorySaysSo)
{
    auto& e = openEditor();
    ASSERT_TRUE (undoSettles (e));
    e.undoHistory.clear();
    for (int i = 0; i < 12; ++i)
    {
        {
            const PluginEditor::ScopedEditorWrite writing (e);
            set ("hold", 10.0f + (float) i);
        }
        e.saveUndoState();
        e.saveUndoState(); // the same state again is no change of its own
    }
    ASSERT_EQ (e.undoHistory.size(), 11u);
    EXPECT_EQ ((float) e.undoHistory.front().state.getChildWithProperty ("id", "hold").getProperty ("value"), 11.0f);

    AlertResponder alerts (1);
    for (int i = 0; i < 10; ++i)
    {
        e.undoLastAction();
        EXPECT_EQ (raw ("hold"), 20.0f - (float) i);
    }
    EXPECT_TRUE (e.undoHistory.empty());
    EXPECT_EQ (raw ("hold"), 11.0f);
    e.undoLastAction();
    ASSERT_TRUE (pumpUntil ([&] { return alerts.titles.size() == 1; }));
    EXPECT_EQ (alerts.titles[0], "Undo");
    EXPECT_EQ (alerts.messages[0], "No previous state to undo.");
    EXPECT_EQ (alerts.icons[0], juce::MessageBoxIconType::InfoIcon);
}

TEST_F (UndoHistory, DetectionComesBackFromTheStoredCode)
{
    auto& e = openEditor();
    e.undoHistory.clear();
    PluginEditor::UndoState snapshot;
    snapshot.state = processor().apvts.copyState();
    snapshot.state.getChildWithProperty ("id", "detect").setProperty ("value", 0.0, nullptr);
    snapshot.currentDetectionMode = 40;
    snapshot.aGainMode = 1;
    e.undoHistory.push_back (snapshot);
    e.undoLastAction();
    EXPECT_EQ (raw ("detect"), 2.0f);
    EXPECT_EQ (e.detectionSwitch.getValue(), 2.0);
    EXPECT_EQ (e.aGainModeButton.getButtonText(), "S");
    EXPECT_EQ (processor().aGainMode.load(), 1);
}
} // namespace

} // namespace preset_loading_tests

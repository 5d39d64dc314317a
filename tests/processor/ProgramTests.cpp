// The host's program list on the linked processor.

#include "presets/PresetManager.h"
#include "helpers/LogCapture.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace program_tests
{

using namespace quillmarsh::test;

TEST (HostPrograms, TheFactoryPresetsInLibraryOrder)
{
    PluginProcessor p;
    const auto names = PresetManager::getInstance().getFactoryPresetNames();
    ASSERT_EQ (names.size(), 26);
    ASSERT_EQ (p.getNumPrograms(), 26);
    EXPECT_EQ (p.getProgramName (0), "Default");
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (p.getProgramName (i), names[i].removeCharacters ("<>:\"/\\|?*").trim());
    EXPECT_EQ (p.getProgramName (26), "Default");
    EXPECT_EQ (p.getProgramName (-1), "Default");
}

// A large factory list logs one summary line per registration, not a line per program.
TEST (HostPrograms, RegisteringTheProgramsLogsASummaryLine)
{
    LogCapture log;
    PluginProcessor p;
    log.clear();
    p.registerFactoryPresetsAsNativePresets();

    int perPreset = 0;
    for (const auto& line : log.lines())
        perPreset += line.startsWith ("Registered DAW native preset: ") ? 1 : 0;
    EXPECT_EQ (perPreset, 0);
    EXPECT_TRUE (log.contains ("Registered 26 DAW native presets")) << log.lines().joinIntoString ("\n");
}

TEST (HostPrograms, InvalidIndexChangesNothing)
{
    PluginProcessor p;
    p.setCurrentProgram (3);
    p.setCurrentProgram (26);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), 3);
}

// A host choosing a program on the message thread waits there for the call and may hold its own
// locks (Ardour does): the plug-in tells it nothing before the call returns, and then tells it
// each value the program changed, each in its own gesture.
TEST (HostPrograms, LoadWritesParametersThroughTheHostPathOnceTheCallHasReturned)
{
    ProcessorHarness h { 2 };
    auto& p = h.processor();
    const auto names = PresetManager::getInstance().getFactoryPresetNames();
    const int index = names.indexOf ("Vocal Reverse");
    ASSERT_GE (index, 0);

    // A host-listener records what the host is told.
    struct Recorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++updates; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
        int changes = 0, updates = 0, gestures = 0, gestureEnds = 0;
    } recorder;
    p.addListener (&recorder);

    p.setCurrentProgram (index);
    EXPECT_EQ (p.getCurrentProgram(), index);
    EXPECT_EQ (recorder.changes + recorder.updates + recorder.gestures + recorder.gestureEnds, 0);

    // A state saved right after the call holds the program's values.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    ProcessorHarness fresh { 2 };
    fresh.processor().setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (fresh.get ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (fresh.get ("hysteresis"), 0.0f); // 4.0 in the preset, held to the range
    EXPECT_FLOAT_EQ (fresh.get ("reverse"), 1.0f);

    // One gesture per value the program changes (threshold, range, attack, hold, release, curve
    // and reverse); those it leaves at a new instance's values are not touched.
    ASSERT_TRUE (pumpUntil ([&] { return recorder.gestureEnds == 7 && recorder.updates > 0; }))
        << recorder.gestures << " gestures, " << recorder.updates << " updates";
    p.removeListener (&recorder);
    EXPECT_EQ (recorder.gestures, 7);
    EXPECT_GE (recorder.changes, 7);
    EXPECT_FLOAT_EQ (h.get ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (h.get ("range"), -30.0f);
    EXPECT_FLOAT_EQ (h.get ("reverse"), 1.0f);
    EXPECT_TRUE (p.reverseMode.load());

    // The gate starts from rest at the program's range level.
    EXPECT_NEAR (p.currentGain.load(), std::pow (10.0f, -30.0f / 20.0f), 1.0e-6f);

    // A session the host restores, or a value it writes, before it has heard of a program is
    // what then runs.
    ProcessorHarness restored { 2 }, written { 2 };
    juce::MemoryBlock before;
    restored.processor().getStateInformation (before);
    restored.processor().setCurrentProgram (index);
    restored.processor().setStateInformation (before.getData(), (int) before.getSize());
    written.processor().setCurrentProgram (index);
    written.set ("threshold", -5.0f);
    bool laterCallRan = false;
    juce::MessageManager::callAsync ([&laterCallRan] { laterCallRan = true; });
    ASSERT_TRUE (pumpUntil ([&] { return laterCallRan; }));
    auto* threshold = restored.processor().apvts.getParameter ("threshold");
    EXPECT_FLOAT_EQ (restored.get ("threshold"), -12.0f);
    EXPECT_FLOAT_EQ (threshold->convertFrom0to1 (threshold->getValue()), -12.0f);
    EXPECT_FALSE (restored.processor().reverseMode.load());
    EXPECT_FLOAT_EQ (written.get ("threshold"), -5.0f);
    EXPECT_FLOAT_EQ (written.get ("range"), -30.0f);
}

TEST (HostPrograms, ProgramChangesTheSound)
{
    const auto in = makeBursts (2, 48000, 48000.0, 200.0, 0.3f, 50.0, 150.0);
    ProcessorHarness plain { 2 }, programmed { 2 };
    programmed.processor().setCurrentProgram (PresetManager::getInstance().getFactoryPresetNames().indexOf ("Hard Gate"));
    ASSERT_TRUE (pumpUntil ([&] { return programmed.get ("threshold") != plain.get ("threshold"); }));
    plain.prepare (48000.0, 512);
    programmed.prepare (48000.0, 512);
    EXPECT_NE (plain.render (in)[0], programmed.render (in)[0]);
}

TEST (HostPrograms, ListStaysFixedWhileTheLibraryChanges)
{
    PluginProcessor p;
    const auto before = p.getProgramName (5);
    auto& library = PresetManager::getInstance();
    library.deletePreset (library.getFactoryPresetNames()[2]);
    EXPECT_EQ (p.getNumPrograms(), 26);
    EXPECT_EQ (p.getProgramName (5), before);
    library.reloadFactoryPresets();
}

TEST (HostPrograms, LoadFromAnotherThreadResetsTheGateForTheNextBlock)
{
    ProcessorHarness h { 1 };
    h.prepare (48000.0, 256);
    h.render (makeConstant (1, 4800, 0.5f)); // open the gate
    ASSERT_TRUE (h.processor().isHolding.load() || h.processor().isAttacking.load() || h.processor().isReleasing.load());

    std::thread host ([&] { h.processor().setCurrentProgram (1); });
    host.join();
    EXPECT_FALSE (h.processor().isHolding.load());
    EXPECT_FALSE (h.processor().isAttacking.load());
}

} // namespace program_tests

// The processor's reactions to parameter changes outside the engine.

#include "editor/PluginEditor.h"
#include "displays/WaveformComponent.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace parameter_handling_tests
{

using namespace quillmarsh::test;

namespace
{
// Renders one block so the processor learns the transport state.
void runOneBlock (ProcessorHarness& h, bool playing)
{
    h.playHead.playing = playing;
    // The 256 samples match the block size that both callers pass to prepare, which keeps this to
    // a single block.
    h.render (makeConstant (2, 256, 0.2f));
}
} // namespace

// Writes the bypass parameter from a second thread while this thread, acting as the message
// thread, dispatches nothing. The button must still show its old state then, and change only once
// messages are pumped.
TEST (ParameterHandling, BypassReachesTheEditorButtonOnTheMessageThread)
{
    ProcessorHarness h { 2 };
    h.prepare (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (h.processor().createEditorIfNeeded());
    auto* pluginEditor = dynamic_cast<PluginEditor*> (editor.get());
    ASSERT_NE (pluginEditor, nullptr);

    // From the audio thread (host automation): nothing touches the editor there.
    std::thread audio ([&] { h.processor().apvts.getParameter ("bypass")->setValueNotifyingHost (1.0f); });
    // After the join the parameter is written, but no message has been dispatched yet, so the next
    // check sees the button before any queued update can run.
    audio.join();
    EXPECT_FALSE (pluginEditor->getBypassButton().getToggleState());
    EXPECT_TRUE (pumpUntil ([&] { return pluginEditor->getBypassButton().getToggleState(); }));

    h.set ("bypass", 0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return ! pluginEditor->getBypassButton().getToggleState(); }));
    // JUCE expects this call before an editor is destroyed, as it clears the processor's active
    // editor. The editor is declared after h, so it goes first, while the processor still lives.
    h.processor().editorBeingDeleted (editor.get());
}

TEST (ParameterHandling, SidechainSourceFollowsTheHostWhetherPlayingOrNot)
{
    for (bool playing : { false, true })
    {
        ProcessorHarness h { 2, 2 };
        h.prepare (48000.0, 256);
        runOneBlock (h, playing);
        // Nothing is rendered after this change, so the flags checked below must follow from the
        // parameter change itself and not from the next block.
        h.set ("sidechainSource", 2.0f);
        EXPECT_TRUE (h.processor().busKeySolo.load()) << playing;
        EXPECT_FALSE (h.processor().selfKeySolo.load()) << playing;
        EXPECT_EQ (h.processor().currentSidechainSource.load(), 2);
    }
}

TEST (ParameterHandling, SelectionPublishedOnceWithoutReapplying)
{
    ProcessorHarness h { 2, 2 };
    auto& p = h.processor();
    // Counts only the gestures that begin. The two empty overrides are there because they are pure
    // virtual in JUCE's listener.
    struct Gestures : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++count; }
        int count = 0;
    } gestures;
    p.addListener (&gestures);

    p.applySidechainSelection (1);
    p.updateSidechainParameterFromSelection (1);
    p.applySidechainSelection (0);
    // While the processor publishes, its own listener must not apply the value again.
    p.busKeySolo = true;
    // The parameter really moves here, from 1 to 0. The flag planted above contradicts selection
    // 0, so it stays true only if the value is not applied a second time.
    p.updateSidechainParameterFromSelection (0);
    // The listener is a local that is destroyed before the processor, so it has to be unregistered
    // first.
    p.removeListener (&gestures);

    EXPECT_EQ (gestures.count, 2);
    EXPECT_TRUE (p.busKeySolo.load());
    EXPECT_FALSE (p.updatingSidechainParameter);
    EXPECT_FLOAT_EQ (h.get ("sidechainSource"), 0.0f);
}

// A release under way keeps its fraction when its length changes: 50 ms into 100 ms becomes 100 ms
// into 200 ms.
TEST (ParameterHandling, ReleaseChangeKeepsTheReleasePosition)
{
    ProcessorHarness h { 1 };
    h.set ("release", 100.0f);
    h.set ("hold", 0.0f);
    h.set ("detect", 1.0f);
    // Blocks of 48 samples are 1 ms at 48 kHz, so each quiet render below moves the release on by
    // about 1 ms.
    h.prepare (48000.0, 48);
    auto& p = h.processor();

    // Open, then fall silent until the release is 50 ms along.
    h.render (makeConstant (1, 480, 0.5f));
    // 0.005 is about -46 dB, far below the default threshold of -12 dB, while the 0.5 that opens
    // the gate is about -6 dB.
    const auto quiet = makeConstant (1, 48, 0.005f);
    while (! p.isReleasing.load())
        h.render (quiet);
    // Stopping at 49.9 leaves room for rounding in the elapsed time; the position actually reached
    // is read afterwards and not assumed to be 50.
    while (p.rampElapsedMs < 49.9f)
        h.render (quiet);
    const float before = p.rampElapsedMs;

    h.set ("release", 200.0f);
    h.render (makeConstant (1, 1, 0.005f));
    // The doubled position plus the one sample just rendered, 1000 / 48000 or about 0.021 ms.
    EXPECT_NEAR (p.rampElapsedMs, before * 2.0f + 1000.0f / 48000.0f, 1.0e-3f);
}

TEST (ParameterHandling, TimeWindowAndUpdateParameters)
{
    ProcessorHarness h { 1 };
    auto& p = h.processor();
    h.set ("timeWindow", 700.0f);
    EXPECT_EQ (p.waveformTimeWindow.load(), 700);

    h.set ("range", -75.0f);
    p.updateParameters();
    // The gain rests at the range level: 10^(-75 / 20) = 0.000177828. A range of 0 dB gives 1
    // below.
    EXPECT_NEAR (p.currentGain.load(), 0.000177828f, 1.0e-8f);
    h.set ("range", 0.0f);
    p.updateParameters();
    EXPECT_FLOAT_EQ (p.currentGain.load(), 1.0f);
}

TEST (ParameterHandling, FaderOpacityTableWhileStopped)
{
    ProcessorHarness h { 2 };
    h.prepare (48000.0, 256);
    auto waveform = std::make_shared<WaveformComponent> (h.processor());
    h.processor().waveformComponent = waveform;

    // Each setting takes off 0.2, so setting 3 gives 0.4. No block has been rendered yet, so the
    // transport counts as stopped.
    const std::pair<float, float> table[] = { { 0, 1.0f }, { 1, 0.8f }, { 2, 0.6f }, { 3, 0.4f }, { 4, 0.2f } };
    for (const auto& [setting, opacity] : table)
    {
        h.set ("faderOpacity", setting);
        EXPECT_FLOAT_EQ (waveform->traceOpacity.load(), opacity) << setting;
    }

    // While the host plays, the change leaves the display alone.
    runOneBlock (h, true);
    h.set ("faderOpacity", 0.0f);
    // Still the value of the table's last row; applying setting 0 would have given 1.0.
    EXPECT_FLOAT_EQ (waveform->traceOpacity.load(), 0.2f);
    // Drops the processor's reference, so the component goes with the local pointer, before the
    // processor it was built on.
    h.processor().waveformComponent.reset();
}

} // namespace parameter_handling_tests

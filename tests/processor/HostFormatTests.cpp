// What the processor offers each plug-in format's wrapper: the host bypass parameter (none in
// LV2, whose wrapper would overwrite it on every block), the LV2 host's own switch carried
// into "bypass", and every value reported to an LV2 host after prepareToPlay and each restore.

#include "helpers/EditorHarness.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillmarsh::test;
using Wrapper = juce::AudioProcessor::WrapperType;

namespace
{
constexpr int numParameters = 35;
constexpr int blockSize = 256;

// A processor made as the given format's wrapper makes one.
std::unique_ptr<ProcessorHarness> madeAs (Wrapper type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto harness = std::make_unique<ProcessorHarness>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    harness->prepare (48000.0, blockSize);
    return harness;
}

// Blocks as a wrapper runs them: processBlock while the host runs the plug-in,
// processBlockBypassed while the host has it switched off.
void runBlocks (ProcessorHarness& h, bool hostSwitchedOff, int count = 3)
{
    juce::AudioBuffer<float> block (h.processor().getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
    {
        block.clear();
        if (hostSwitchedOff)
            h.processor().processBlockBypassed (block, midi);
        else
            h.processor().processBlock (block, midi);
    }
}

// The parameter indices reported to the processor's listeners, as a format wrapper hears them.
struct ReportedIndices : juce::AudioProcessorListener
{
    explicit ReportedIndices (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ReportedIndices() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::set<int> indices;
};
} // namespace

TEST (HostFormats, OnlyLv2NamesNoHostBypassParameter)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3,
                             juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_LV2 })
    {
        auto h = madeAs (type);
        auto& p = h->processor();
        const auto* expected = type == juce::AudioProcessor::wrapperType_LV2 ? nullptr : p.apvts.getParameter ("bypass");
        EXPECT_EQ (p.getBypassParameter(), expected) << juce::AudioProcessor::getWrapperTypeDescription (type);
    }
}

// The LV2 host's switch reaches the processor as blocks of processBlockBypassed; "bypass"
// follows each switch (so the editor shows it) and is otherwise the editor's alone.
TEST (HostFormats, Lv2HostSwitchCarriesIntoBypassOnlyWhenItSwitches)
{
    auto h = madeAs (juce::AudioProcessor::wrapperType_LV2);
    auto& bypass = *h->processor().apvts.getParameter ("bypass");
    ParameterRecorder recorder (bypass);

    runBlocks (*h, false);
    pumpMessages (100);
    EXPECT_EQ (bypass.getValue(), 0.0f);
    EXPECT_EQ (recorder.summary(), "");

    runBlocks (*h, true);
    EXPECT_TRUE (pumpUntil ([&] { return bypass.getValue() == 1.0f; })) << "switched off by the host";
    EXPECT_EQ (recorder.summary(), "begin value end");

    runBlocks (*h, false);
    EXPECT_TRUE (pumpUntil ([&] { return bypass.getValue() == 0.0f; })) << "switched on again by the host";
    EXPECT_EQ (recorder.summary(), "begin value end begin value end");

    // The editor's BYPASS while the host runs the plug-in stays as set, block after block.
    h->set ("bypass", 1.0f);
    runBlocks (*h, false, 20);
    pumpMessages (100);
    EXPECT_EQ (bypass.getValue(), 1.0f);
    EXPECT_EQ (h->processor().apvts.getRawParameterValue ("bypass")->load(), 1.0f);
}

// Where the host's switch is "bypass" itself (VST3), bypassed blocks carry nothing into it.
TEST (HostFormats, BypassedBlocksOutsideLv2LeaveBypassAlone)
{
    auto h = madeAs (juce::AudioProcessor::wrapperType_VST3);
    auto& bypass = *h->processor().apvts.getParameter ("bypass");
    runBlocks (*h, true);
    pumpMessages (100);
    EXPECT_EQ (bypass.getValue(), 0.0f);
}

TEST (HostFormats, Lv2HearsEveryValueAfterPrepareAndAfterEachRestore)
{
    struct Case
    {
        Wrapper type;
        size_t afterPrepare, afterRestore;
    };
    for (const auto c : { Case { juce::AudioProcessor::wrapperType_LV2, numParameters, numParameters },
                          Case { juce::AudioProcessor::wrapperType_VST3, 0, 1 } })
    {
        auto h = madeAs (c.type);
        auto& p = h->processor();
        juce::MemoryBlock saved;
        p.getStateInformation (saved);

        ReportedIndices reports (p);
        p.prepareToPlay (48000.0, blockSize);
        EXPECT_EQ (reports.indices.size(), c.afterPrepare) << juce::AudioProcessor::getWrapperTypeDescription (c.type);

        // A restore that changes one value: every value is reported all the same (outside LV2 only the changed one).
        h->set ("threshold", -30.0f);
        reports.indices.clear();
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (reports.indices.size(), c.afterRestore) << juce::AudioProcessor::getWrapperTypeDescription (c.type);
        EXPECT_EQ (h->get ("threshold"), -12.0f);
    }
}

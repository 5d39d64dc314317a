// What the processor offers each plug-in format's wrapper: the host bypass parameter (none in
// LV2, whose wrapper would overwrite it on every block), the LV2 host's own switch kept apart
// from "bypass", and every value reported to an LV2 host after prepareToPlay and each restore.

#include "helpers/EditorHarness.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace host_format_tests
{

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

// The LV2 host's switch reaches the processor as blocks of processBlockBypassed. It bypasses
// the sound and shows as the processor's switched-off state, but never writes "bypass": the
// user's BYPASS, set before or while the host has the plug-in off, is there when it comes on.
TEST (HostFormats, Lv2HostSwitchKeepsTheUsersBypass)
{
    struct Case
    {
        const char* name;
        float before;      // the user's BYPASS before the host switches the plug-in off
        float whileOff;    // the user's BYPASS set while the host has it off, or -1 for none
        const char* heard; // what a listener of "bypass" hears from the host's switching alone
    };
    const Case cases[] = {
        { "BYPASS off", 0.0f, -1.0f, "" },
        { "BYPASS on", 1.0f, -1.0f, "" },
        { "BYPASS clicked off while the host has it off", 1.0f, 0.0f, "begin value end" },
        { "BYPASS clicked on while the host has it off", 0.0f, 1.0f, "begin value end" },
    };

    for (const auto& c : cases)
    {
        auto h = madeAs (juce::AudioProcessor::wrapperType_LV2);
        auto& p = h->processor();
        auto& bypass = *p.apvts.getParameter ("bypass");
        h->set ("bypass", c.before);
        runBlocks (*h, false);
        pumpMessages (100);
        EXPECT_FALSE (p.isSwitchedOffByHost()) << c.name;

        ParameterRecorder recorder (bypass);
        runBlocks (*h, true);
        pumpMessages (100);
        EXPECT_TRUE (p.isSwitchedOffByHost()) << c.name;
        EXPECT_EQ (bypass.getValue(), c.before) << c.name << ": switched off by the host";
        if (c.whileOff >= 0.0f)
            h->set ("bypass", c.whileOff);
        runBlocks (*h, true);

        runBlocks (*h, false);
        pumpMessages (100);
        const float users = c.whileOff >= 0.0f ? c.whileOff : c.before;
        EXPECT_FALSE (p.isSwitchedOffByHost()) << c.name;
        EXPECT_EQ (bypass.getValue(), users) << c.name << ": switched on again by the host";
        EXPECT_EQ (recorder.summary(), c.heard) << c.name;

        // The editor's BYPASS while the host runs the plug-in stays as set, block after block.
        runBlocks (*h, false, 20);
        pumpMessages (100);
        EXPECT_EQ (bypass.getValue(), users) << c.name;
        EXPECT_EQ (p.apvts.getRawParameterValue ("bypass")->load(), users) << c.name;
    }
}

// Earlier versions wrote the LV2 host's switch into "bypass". A state of theirs that holds it
// on, restored while the host has the plug-in off, goes off when the host switches it on; a
// state saved now keeps the user's BYPASS, and so does one restored while the plug-in runs.
TEST (HostFormats, Lv2BypassFromAnEarlierVersionGoesOffWhenTheHostSwitchesOn)
{
    struct Case
    {
        const char* name;
        bool savedNow;          // the state says its "bypass" is the user's own
        bool restoredWhileOff;  // the host has the plug-in off from the restore on
        float afterSwitchOn;
    };
    const Case cases[] = {
        { "earlier state, restored while off", false, true, 0.0f },
        { "state saved now, restored while off", true, true, 1.0f },
        { "earlier state, restored while running", false, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto h = madeAs (juce::AudioProcessor::wrapperType_LV2);
        auto& p = h->processor();
        h->set ("bypass", 1.0f);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        if (! c.savedNow)
            xml->removeAttribute ("bypassIsUsers");
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);

        auto fresh = madeAs (juce::AudioProcessor::wrapperType_LV2);
        auto& q = fresh->processor();
        runBlocks (*fresh, c.restoredWhileOff);
        q.setStateInformation (state.getData(), (int) state.getSize());
        runBlocks (*fresh, c.restoredWhileOff);
        pumpMessages (100);
        EXPECT_EQ (fresh->get ("bypass"), 1.0f) << c.name;

        runBlocks (*fresh, false);
        pumpMessages (200);
        EXPECT_EQ (fresh->get ("bypass"), c.afterSwitchOn) << c.name;
    }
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

} // namespace host_format_tests

/*
 * Pairs the parameters in the product's own layout with those a hosted plug-in instance shows, and
 * converts values between real units and the hosted 0 to 1 range. The table gets its entries by
 * building the layout inside a processor that never plays audio. The map then looks up each entry
 * under the ID its format gives it, and refuses the instance if one is missing or an unexplained
 * one is left over. Table and instance must outlive the map, which keeps a reference to one and
 * raw pointers into the other.
 */
#include "ParameterMap.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <map>

namespace quillmarsh::testhost
{
namespace
{
// The ID under which JUCE's VST3 wrapper publishes its program list as a parameter ('prst').
constexpr juce::uint32 vst3ProgramParameterId = 0x70727374;

// JUCE's VST3 wrapper keeps parameter IDs positive for hosts that mishandle negative ones.
constexpr juce::uint32 vst3ParameterIdMask = 0x7fffffffu;

// JUCE's LV2 host marks parameters that are lv2:Parameter properties, not control ports.
constexpr const char* lv2HostIdPrefix = "des:";

constexpr int maximumNameLength = 1024;
} // namespace

// A processor that exists only to own the parameters the layout creates.
class ParameterLayoutTable::LayoutHolder final : public juce::AudioProcessor
{
public:
    // Constructing the state adds the layout's parameters to this processor, which is why
    // getParameters() is already filled when the table reads it.
    LayoutHolder() : state (*this, nullptr, "Parameters", PluginProcessor::createParameterLayout()) {}

    const juce::String getName() const override { return "layout"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState state;
};

ParameterLayoutTable::ParameterLayoutTable() : holder (std::make_unique<LayoutHolder>())
{
    // These pointers are borrowed from holder, so they stay good only while it lives.
    for (auto* p : holder->getParameters())
        parameters.push_back (dynamic_cast<const juce::RangedAudioParameter*> (p));
}

// Defined here because unique_ptr can delete a LayoutHolder only where that class is complete.
ParameterLayoutTable::~ParameterLayoutTable() = default;

// Gives -1 for an unknown ID; test for it before using operator[], which does no range check.
int ParameterLayoutTable::indexOf (const juce::String& id) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getParameterID() == id)
            return (int) i;
    return -1;
}

juce::String hostParameterIdFor (PluginFormatKind format, const juce::String& parameterId)
{
    // The masked hash is written in decimal: a hash of -2 is 0xfffffffe, becomes 0x7ffffffe and
    // gives "2147483646".
    if (format == PluginFormatKind::vst3)
        return juce::String ((juce::uint32) parameterId.hashCode() & vst3ParameterIdMask);
    return juce::String (lv2HostIdPrefix) + QUILLMARSH_LV2_URI + ":" + parameterId;
}

juce::AudioProcessorParameter* programSwitchOf (PluginFormatKind format, juce::AudioPluginInstance& instance)
{
    if (format != PluginFormatKind::vst3)
        return nullptr;
    // IDs are compared as decimal text, so the program list is the parameter called "1886548852".
    for (auto* p : instance.getParameters())
        if (const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            hosted != nullptr && hosted->getParameterID() == juce::String (vst3ProgramParameterId))
            return p;
    return nullptr;
}

ParameterMap::ParameterMap (const ParameterLayoutTable& table, PluginFormatKind format, juce::AudioPluginInstance& instance)
    : layout (table)
{
    // If two hosted parameters share an ID the later one wins, and the earlier then counts as
    // unexpected in the last loop unless it is exempt there.
    std::map<juce::String, juce::AudioProcessorParameter*> byHostId;
    for (int i = 0; i < instance.getParameters().size(); ++i)
        if (auto* p = instance.getHostedParameter (i))
            byHostId[p->getParameterID()] = p;

    // Walking the layout, not the instance, makes position i in hostedParameters match layout
    // index i, which valueOf and setValue rely on.
    for (int i = 0; i < layout.size(); ++i)
    {
        const auto id = layout[i].getParameterID();
        const auto found = byHostId.find (hostParameterIdFor (format, id));
        if (found == byHostId.end())
        {
            error = "the plug-in does not show the parameter \"" + id + "\"";
            // Drops the matches made so far, so a failed map is empty, not partly filled.
            hostedParameters.clear();
            return;
        }
        hostedParameters.push_back (found->second);
    }

    // A host may add its own bypass switch (LV2's enabled port), and a JUCE VST3 with
    // several programs shows the program list as a parameter; anything else is unexpected.
    const auto* programSwitch = programSwitchOf (format, instance);
    // Compares pointers, not IDs. With 10 layout parameters, an instance showing 12 passes if the
    // other two are the bypass and the program list; a 13th fails.
    for (auto* p : instance.getParameters())
        if (p != instance.getBypassParameter() && p != programSwitch
            && std::find (hostedParameters.begin(), hostedParameters.end(), p) == hostedParameters.end())
        {
            error = "the plug-in shows a parameter the layout does not have: \"" + p->getName (maximumNameLength) + "\"";
            hostedParameters.clear();
            return;
        }

}

float ParameterMap::valueOf (int layoutIndex) const
{
    return layout[layoutIndex].convertFrom0to1 (hosted (layoutIndex).getValue());
}

void ParameterMap::setValue (int layoutIndex, float value) const
{
    // The layout's range does the scaling: on a linear 0 to 200 range, 50 is sent as 0.25.
    hosted (layoutIndex).setValue (layout[layoutIndex].convertTo0to1 (value));
}
} // namespace quillmarsh::testhost

// A host's saved state: restored, saved, restored into a second instance and saved again;
// both instances must then hold the same values and write the same state.

#include "FuzzSupport.h"

#include "processor/PluginProcessor.h"

#include <memory>

using namespace quillmarsh;

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;

juce::MemoryBlock saveState (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The saved text without the detection code, which the engine publishes anew every block.
juce::String comparableText (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    fuzz::check (xml != nullptr, "a saved state cannot be read back");
    xml->removeAttribute ("currentDetectionMode");
    return xml->toString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();
    // Instances live on, as in a host that restores sessions into running ones; they are never
    // destroyed, because the framework's own statics are gone by the time the process ends.
    static auto* const first = new PluginProcessor();
    static auto* const second = new PluginProcessor();

    // Mostly the text inside a valid header, sometimes the whole block as it came.
    juce::MemoryBlock block;
    if (size > 0 && data[0] == '!')
    {
        block.append (data + 1, size - 1);
    }
    else
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) stateMagic);
        out.writeInt ((int) size);
        out.write (data, size);
        out.writeByte (0);
    }

    first->setStateInformation (block.getData(), (int) block.getSize());
    const auto saved = saveState (*first);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto savedAgain = saveState (*second);

    for (auto* parameter : first->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->paramID;
        const float a = first->apvts.getRawParameterValue (id)->load();
        const float b = second->apvts.getRawParameterValue (id)->load();
        fuzz::check (std::isfinite (a), "value is not finite: " + id);
        const auto& range = ranged->getNormalisableRange();
        fuzz::check (a >= range.start && a <= range.end, "value outside its range: " + id);
        fuzz::check (a == b, "second instance differs: " + id + " " + juce::String (a) + " " + juce::String (b));
    }
    for (auto* instance : { first, second })
    {
        fuzz::check (instance->ambienceMode.load() >= AmbienceOff && instance->ambienceMode.load() <= AmbienceMedium, "ambience mode outside the choices");
        fuzz::check (instance->aGainMode.load() >= AGainLinear && instance->aGainMode.load() <= AGainOverdrive, "A-Gain mode outside the choices");
        const float wet = instance->getAmbienceParameters().wetLevel;
        fuzz::check (wet >= 0.0f && wet <= 1.0f, "ambience wet level outside 0 to 1");
    }
    fuzz::check (comparableText (saved) == comparableText (savedAgain), "saved states differ");
    return 0;
}

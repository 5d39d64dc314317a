// The 35 host parameters, in host order. IDs, order, ranges and defaults are part of every
// saved session, preset and automation lane: they never change.

#include "processor/PluginProcessorEngine.h"

namespace
{
// JUCE's version hint; Audio Units sort parameters by it first, so changing it for existing ones
// could move them.
constexpr int parameterVersion = 1;

juce::ParameterID pid (const char* id) { return { id, parameterVersion }; }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    using Int = juce::AudioParameterInt;
    using Bool = juce::AudioParameterBool;
    using Choice = juce::AudioParameterChoice;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    // The list owns each raw pointer once it is added; the base-class element type lets all four
    // parameter kinds share it.
    const auto add = [&list] (auto* p) { list.emplace_back (p); };

    // The sidechain cutoffs stored with presets are continuous; every other float snaps to 0.01.
    const juce::NormalisableRange<float> cutoffRange (20.0f, 20000.0f, 0.0f, 1.0f, false);

    add (new Float (pid ("knee"), "Knee", -20.0f, 0.0f, 0.0f));
    add (new Float (pid ("threshold"), "Thresh", -60.0f, 0.0f, -12.0f));
    add (new Float (pid ("range"), "Range", -75.0f, 0.0f, 0.0f));
    add (new Float (pid ("attack"), "Attack", 0.1f, 50.0f, 1.0f));
    add (new Float (pid ("accent"), "Accent", 0.0f, 12.0f, 0.0f));
    add (new Float (pid ("hysteresis"), "Hyst", -20.0f, 0.0f, 0.0f));
    add (new Float (pid ("hold"), "Hold", 0.0f, 500.0f, 50.0f));
    add (new Float (pid ("release"), "Release", 1.0f, 1500.0f, 50.0f));
    add (new Float (pid ("curve"), "S-Curve", -12.0f, 12.0f, 0.0f));
    add (new Float (pid ("actGain"), "A-GAIN", -20.0f, 20.0f, 0.0f));
    add (new Float (pid ("saturation"), "SATURATION", 0.0f, 10.0f, 0.0f));
    // A mode held as a float, so a host can leave it between modes, such as at 2.5; setDetect gets
    // the mode code through detectModeFor.
    add (new Float (pid ("detect"), "Detect", 1.0f, 5.0f, 1.0f));
    add (new Bool (pid ("reverse"), "Reverse", false));
    add (new Float (pid ("inputGain"), "Input", -24.0f, 24.0f, 0.0f));
    add (new Float (pid ("outputGain"), "Output", -24.0f, 24.0f, 0.0f));
    // The raw value is the index of the choice and must match KeySource: 0 Self, 1 EXT, 2 Bus.
    // Reordering the names would reroute saved sessions.
    add (new Choice (pid ("sidechainSource"), "Sidechain Source", juce::StringArray { "Self", "EXT", "Bus" }, 0));
    add (new Bool (pid ("bypass"), "Bypass", false));
    // setTimeWindow clamps to this range, so a stored 1500 becomes 1200.
    add (new Int (pid ("timeWindow"), "TimeWindow", 100, 1200, 1000));
    // Skew 1 keeps the range linear in hertz: a normalised 0.5 is 20 + 0.5 * 19980 = 10010 Hz.
    add (new Float (pid ("sidechainHPFFreq"), "Sidechain HPF", cutoffRange, 20.0f));
    add (new Float (pid ("sidechainLPFFreq"), "Sidechain LPF", cutoffRange, 20000.0f));
    add (new Int (pid ("theme"), "Theme", 0, 6, 0));
    add (new Int (pid ("vertexDensity"), "Vertex Density", 0, 3, 1));
    // An index, not an amount: opacityForSetting turns 0 into 1.0 and 4 into 0.2, so the default 2
    // gives 0.6.
    add (new Int (pid ("faderOpacity"), "Fader Opacity", 0, 4, 2));
    add (new Int (pid ("bufferSize"), "Buffer Size", 256, 2048, 256));
    add (new Bool (pid ("sidechainSolo"), "Sidechain Solo", false));
    add (new Bool (pid ("mainOutput"), "Main Output", true));
    add (new Bool (pid ("advancedOnly"), "Advanced Only", false));
    add (new Bool (pid ("miniMode"), "Mini Mode", false));
    add (new Float (pid ("sidechainCutoff"), "Sidechain Cutoff", 20.0f, 20000.0f, 1000.0f));
    add (new Float (pid ("sidechainLevel"), "Sidechain Level", -60.0f, 12.0f, 0.0f));
    add (new Float (pid ("sidechainGain"), "Sidechain Gain", -24.0f, 24.0f, 0.0f));
    // Hosts show the same name as for sidechainHPFFreq, yet this is a separate parameter; presets
    // write the other one.
    add (new Float (pid ("sidechainHpf"), "Sidechain HPF", 20.0f, 20000.0f, 20.0f));
    add (new Float (pid ("sidechainLpf"), "Sidechain LPF", 20.0f, 20000.0f, 20000.0f));
    add (new Float (pid ("duration"), "Duration", 1.0f, 200.0f, 50.0f));
    add (new Float (pid ("balance"), "Balance", -100.0f, 100.0f, 0.0f));

    // The layout moves the pointers out of the list, which is left holding nulls.
    return { list.begin(), list.end() };
}

// The tree must already hold its parameters and must outlive these pointers. An unknown ID gives
// null, and read() then silently returns the caller's fallback. The cells hold real units:
// threshold starts at -12, not at its normalised 0.8.
PluginProcessor::ParameterHandles::ParameterHandles (juce::AudioProcessorValueTreeState& tree)
    : threshold (tree.getRawParameterValue ("threshold")),
      range (tree.getRawParameterValue ("range")),
      attack (tree.getRawParameterValue ("attack")),
      hold (tree.getRawParameterValue ("hold")),
      release (tree.getRawParameterValue ("release")),
      curve (tree.getRawParameterValue ("curve")),
      knee (tree.getRawParameterValue ("knee")),
      hysteresis (tree.getRawParameterValue ("hysteresis")),
      accent (tree.getRawParameterValue ("accent")),
      actGain (tree.getRawParameterValue ("actGain")),
      saturation (tree.getRawParameterValue ("saturation")),
      detect (tree.getRawParameterValue ("detect")),
      inputGain (tree.getRawParameterValue ("inputGain")),
      outputGain (tree.getRawParameterValue ("outputGain")),
      bypass (tree.getRawParameterValue ("bypass")),
      mainOutput (tree.getRawParameterValue ("mainOutput")),
      balance (tree.getRawParameterValue ("balance"))
{
}

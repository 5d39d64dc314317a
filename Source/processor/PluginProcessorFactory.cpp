#include "processor/PluginProcessor.h"

// Entry point of every plug-in format.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}

// The host's program list.

#include "PluginProcessorEngine.h"

// Some hosts cope badly with a count of zero, so one program is reported although none can be
// chosen.
int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return currentProgram.load(); }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return "Default"; }
void PluginProcessor::registerFactoryPresetsAsNativePresets() {}

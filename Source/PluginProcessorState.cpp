// Saved state: the parameter tree plus six processor settings, in JUCE's binary XML form.

#include "PluginProcessorEngine.h"

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The copy keeps the six properties set below out of the live parameter tree.
    auto state = apvts.copyState();
    state.setProperty ("autoBufferEnabled", autoBufferEnabled, nullptr);
    state.setProperty ("autoDensityEnabled", autoDensityEnabled, nullptr);
    state.setProperty ("currentBufferSize", currentBufferSize, nullptr);
    state.setProperty ("currentDensity", currentDensity, nullptr);
    state.setProperty ("currentDetectionMode", currentDetectionMode.load(), nullptr);
    state.setProperty ("currentTheme", (int) themeManager.currentTheme, nullptr);

    // Emptied first, so a failed XML conversion leaves an empty block instead of old bytes.
    destData.reset();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    // Data that is not JUCE's binary XML gives null here. That, or a root tag of another type,
    // returns before replaceState, so the current state stays.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

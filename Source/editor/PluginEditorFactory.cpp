// The processor's one link to its editor: creating it and handing it bypass and mini-mode changes. It lives
// with the editor so that nothing in processor/ depends on the user interface.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    try
    {
        return new PluginEditor (*this);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("PluginProcessor::createEditor() - Exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        juce::Logger::writeToLog ("PluginProcessor::createEditor() - Unknown exception");
    }
    return nullptr;
}

void PluginProcessor::handBypassToEditor (bool on)
{
    if (auto* editor = dynamic_cast<PluginEditor*> (getActiveEditor()))
        editor->updateBypassButtonState (on);
}

void PluginProcessor::handMiniModeToEditor (bool mini)
{
    if (auto* editor = dynamic_cast<PluginEditor*> (getActiveEditor()))
        editor->setMiniModeFromParameter (mini);
}

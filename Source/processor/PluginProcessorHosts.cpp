// What the plug-in formats' wrappers need from the processor beyond its audio: which
// parameter is the host's bypass switch, the LV2 host's own switch, and the values an LV2
// host learns of.
//
// JUCE's LV2 wrapper writes the host's lv2:enabled port into the host bypass parameter on
// every block. Were "bypass" that parameter, the editor's BYPASS would be undone within one
// block and a patch:Set of "bypass" would go out on every block. So in LV2 the processor
// names no host bypass parameter: "bypass" is then a parameter like the others, and while
// the host has the plug-in switched off the wrapper runs processBlockBypassed instead of
// processBlock. Each time the host switches, "bypass" follows, so the editor shows it.
//
// An LV2 host hears of parameter values only through the patch:Set messages the wrapper
// sends for values reported as changed; values that never change would read as unknown.

#include "processor/PluginProcessor.h"

namespace
{
constexpr const char* bypassId = "bypass";
} // namespace

bool PluginProcessor::hostBypassIsTheEnabledPort() const noexcept
{
    return wrapperType == wrapperType_LV2;
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    if (hostBypassIsTheEnabledPort())
        return nullptr;
    return apvts.getParameter (bypassId);
}

void PluginProcessor::noteHostSwitch (bool switchedOff) noexcept
{
    if (switchedOff == hostSwitchedOff)
        return;
    hostSwitchedOff = switchedOff;
    pendingHostBypass.store (switchedOff ? 1 : 0);
}

void PluginProcessor::followHostSwitch (bool switchedOff)
{
    auto* bypass = apvts.getParameter (bypassId);
    const float value = switchedOff ? 1.0f : 0.0f;
    if (bypass == nullptr || bypass->getValue() == value)
        return;

    bypass->beginChangeGesture();
    bypass->setValueNotifyingHost (value);
    bypass->endChangeGesture();
}

void PluginProcessor::reportEveryValueToHost()
{
    if (! hostBypassIsTheEnabledPort())
        return;

    // An unchanged value passes the parameter tree's own listeners by; the format wrapper
    // takes it as news.
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

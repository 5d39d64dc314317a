// What the plug-in formats' wrappers need from the processor beyond its audio: which
// parameter is the host's bypass switch, the LV2 host's own switch, and the values an LV2
// host learns of.
//
// JUCE's LV2 wrapper writes the host's lv2:enabled port into the host bypass parameter on
// every block. Were "bypass" that parameter, the editor's BYPASS would be undone within one
// block and a patch:Set of "bypass" would go out on every block. So in LV2 the processor
// names no host bypass parameter: "bypass" is then a parameter like the others, and while
// the host has the plug-in switched off the wrapper runs processBlockBypassed instead of
// processBlock. The host's switch never writes "bypass": the user's BYPASS is there as they
// left it when the host switches the plug-in on again, and the editor shows the host's switch
// beside it.
//
// Earlier versions wrote the host's switch into "bypass", so a session they saved while the
// host had the plug-in off holds "bypass" on without the user asking for it. States saved
// now say that their "bypass" is the user's own; in an older one, a "bypass" that is on goes
// off when the host next switches the plug-in on, as it did in those versions.
//
// An LV2 host hears of parameter values only through the patch:Set messages the wrapper
// sends for values reported as changed; values that never change would read as unknown.

#include "processor/PluginProcessor.h"

namespace
{
constexpr const char* hostBypassId = "bypass";
} // namespace

bool PluginProcessor::hostBypassIsTheEnabledPort() const noexcept
{
    return wrapperType == wrapperType_LV2;
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    if (hostBypassIsTheEnabledPort())
        return nullptr;
    return apvts.getParameter (hostBypassId);
}

void PluginProcessor::noteHostSwitch (bool switchedOff) noexcept
{
    if (switchedOff == hostSwitchedOff)
    {
        // The plug-in runs with the host's switch on: a restored "bypass" is the user's.
        if (! switchedOff)
            restoredBypassMayBeHosts.store (false, std::memory_order_relaxed);
        return;
    }
    hostSwitchedOff = switchedOff;
    switchedOffByHost.store (switchedOff, std::memory_order_relaxed);
    if (! switchedOff && restoredBypassMayBeHosts.exchange (false))
        pendingOldBypassClear.store (true);
}

void PluginProcessor::clearBypassSavedFromHostSwitch()
{
    auto* bypass = apvts.getParameter (hostBypassId);
    if (bypass == nullptr || bypass->getValue() == 0.0f)
        return;

    bypass->beginChangeGesture();
    bypass->setValueNotifyingHost (0.0f);
    bypass->endChangeGesture();
}

void PluginProcessor::noteRestoredBypass (bool savedWithOwnBypass)
{
    const auto* bypass = apvts.getRawParameterValue (hostBypassId);
    restoredBypassMayBeHosts.store (hostBypassIsTheEnabledPort() && ! savedWithOwnBypass && bypass != nullptr
                                    && bypass->load() > 0.5f);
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

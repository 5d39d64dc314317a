// Reactions to parameter changes outside the engine's own per-block reading.
//
// The listener runs on whichever thread changed the parameter, often the host's audio
// thread. It therefore only stores atomics or flags; anything that must touch the editor or
// resize display buffers is left to the message-thread pump.

#include "processor/PluginProcessorEngine.h"

#include "displays/WaveformComponent.h"
#include "presets/PresetValues.h"

using quillmarsh::AudioThreadLog;

namespace
{
constexpr float onThreshold = 0.5f;

[[nodiscard]] float opacityForSetting (int setting) noexcept
{
    switch (setting)
    {
        case 0:  return 1.0f;
        case 1:  return 0.8f;
        case 2:  return 0.6f;
        case 3:  return 0.4f;
        case 4:  return 0.2f;
        default: return 0.8f;
    }
}
} // namespace

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The audio thread records the transport state every block; asking the play head from
    // another thread is not safe in every host.
    const bool playing = hostPlaying.load (std::memory_order_relaxed);
    // A value that is not a finite number must not reach a conversion to int.
    const int whole = quillmarsh::presets::integerFrom (newValue, 0);
    const bool on = newValue > onThreshold;

    if (parameterID == "bypass")
    {
        // Set after a restore: the user's own, whatever an older state held.
        restoredBypassMayBeHosts.store (false);
        try
        {
            audioThreadLog.write (AudioThreadLog::Line()
                                  << (playing ? "parameterChanged: BYPASS changed to " : "parameterChanged (stopped): BYPASS changed to ")
                                  << (on ? "ON" : "OFF"));
            pendingBypassUpdate.store (on ? 1 : 0);
        }
        catch (...)
        {
        }
    }
    else if (parameterID == "miniMode")
    {
        // Host automation may arrive on the audio thread; the pump hands the last value over.
        pendingMiniModeUpdate.store (on ? 1 : 0);
    }
    else if (parameterID == "reverse")
    {
        // The engine's reverse flag always follows the parameter.
        reverseMode.store (on);
    }
    else if (parameterID == "faderOpacity")
    {
        if (! playing)
            if (const auto display = waveformComponent.use())
            {
                display->traceOpacity.store (juce::jlimit (0.0f, 1.0f, opacityForSetting (whole)));
                display->forceRepaint();
            }
    }
    else if (parameterID == "sidechainSource")
    {
        try
        {
            if (! updatingSidechainParameter)
                applySidechainSelection (whole);
        }
        catch (...)
        {
        }
    }
    else if (parameterID == "release")
    {
        if (playing && std::isfinite (newValue))
            pendingReleaseRescale.store (newValue);
    }
    else if (parameterID == "timeWindow")
    {
        if (whole != waveformTimeWindow.load())
        {
            waveformTimeWindow.store (whole);
            if (juce::MessageManager::existsAndIsCurrentThread())
                refreshWaveformWindow();
            else
                pendingWindowRefresh.store (true);
        }
    }
}

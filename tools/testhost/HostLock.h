#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quillmarsh::testhost
{
// A lock of the host's own, as Ardour keeps one: held around the calls the host makes into the
// plug-in (a program change, a parameter set) and taken again by every call the plug-in makes
// back into the host (restartComponent, beginEdit, performEdit, endEdit and their kin). A call
// back made before the host's call has returned would wait for ever in such a host; here it
// ends the run at once with "host call re-entered" (exit status 1) instead of hanging.
class HostLock final : private juce::AudioProcessorListener
{
public:
    // Listens to every call the plug-in instance makes back into the host. A port the host
    // writes itself (LV2's enabled port) is the host's own: JUCE's hosting reports it to its
    // listeners while it applies a preset, which is no call of the plug-in's.
    HostLock (juce::AudioProcessor& hostedInstance, const juce::AudioProcessorParameter* hostsOwnPort);
    ~HostLock() override;

    // Runs one call into the plug-in with the lock held, as the host makes it.
    void holdAround (const char* call, const std::function<void()>& intoPlugin);

    // How long a call back on another thread waits for the host to release its lock.
    static constexpr int otherThreadWaitMs = 20000;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { takeAsCallback ("performEdit", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { takeAsCallback ("restartComponent", -1); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { takeAsCallback ("beginEdit", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { takeAsCallback ("endEdit", index); }

    // Takes the lock and lets it go, as the host's callback does; ends the run when it cannot.
    // The parameter index names the parameter the call is about (-1: none).
    void takeAsCallback (const char* callback, int parameterIndex);

    juce::AudioProcessor& instance;
    const juce::AudioProcessorParameter* const hostsOwnPort;
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::thread::id holder;
    const char* heldCall = "";
};

// A call the host makes into the plug-in: inside the host's lock when there is one.
void callIntoPlugin (HostLock* lock, const char* call, const std::function<void()>& intoPlugin);

// Chooses a program as the host's preset menu does. With the host's lock, as Ardour does: a
// VST3's program parameter set straight into its controller (JUCE's own program call would
// report the change back to the host as if the plug-in had made it); an LV2's preset applied.
void chooseProgram (juce::AudioPluginInstance& instance, PluginFormatKind format, int program, HostLock* lock);
} // namespace quillmarsh::testhost

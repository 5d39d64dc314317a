/*
 * Turns a plug-in's call back into the host during a host call into the plug-in into an immediate
 * end of the run. The callers' work goes through holdAround, which marks the lock as held, while
 * listener callbacks arrive in takeAsCallback and check that mark. A callback on the holding
 * thread ends the run at once, and one on another thread waits for the release first.
 */
#include "HostLock.h"

#include "ParameterMap.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace quillmarsh::testhost
{
namespace
{
constexpr int exitReentered = 1;
constexpr int maximumNameLength = 100;

[[noreturn]] void endRun (const juce::String& why)
{
    // Nothing else may run: the plug-in is inside a call that, in the host imitated, never returns.
    std::cout.flush();
    std::cerr << "error: " << why << std::endl;
    std::_Exit (exitReentered);
}
} // namespace

HostLock::HostLock (juce::AudioProcessor& hostedInstance, const juce::AudioProcessorParameter* hostsOwn)
    : instance (hostedInstance), hostsOwnPort (hostsOwn)
{
    instance.addListener (this);
}

HostLock::~HostLock()
{
    instance.removeListener (this);
}

void HostLock::holdAround (const char* call, const std::function<void()>& intoPlugin)
{
    {
        // The mutex guards only the fields and is free again while the plug-in runs, so a callback
        // can lock it and see who holds. Nesting holdAround on one thread would wait for ever.
        std::unique_lock<std::mutex> lock (mutex);
        released.wait (lock, [this] { return ! held; });
        held = true;
        holder = std::this_thread::get_id();
        heldCall = call;
    }

    intoPlugin();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        held = false;
        heldCall = "";
    }
    // Several callbacks may be waiting, and none passes the wake-up on.
    released.notify_all();
}

void HostLock::takeAsCallback (const char* callback, int parameterIndex)
{
    auto* parameter = instance.getParameters()[parameterIndex];
    // Index -1 yields null here; without the null test it would match an absent hostsOwnPort and
    // go unchecked.
    if (parameter != nullptr && parameter == hostsOwnPort)
        return;

    std::unique_lock<std::mutex> lock (mutex);
    if (! held)
        return;

    juce::String call (callback);
    if (parameter != nullptr)
        call << " (" << parameter->getName (maximumNameLength) << ")";

    // The thread that holds the lock is inside the host's own call: it would wait for itself.
    if (holder == std::this_thread::get_id())
        endRun ("host call re-entered: " + call + " during the host's " + heldCall);

    if (! released.wait_for (lock, std::chrono::milliseconds (otherThreadWaitMs), [this] { return ! held; }))
        endRun ("host call re-entered: " + call + " waited " + juce::String (otherThreadWaitMs)
                + " ms for the host's " + heldCall);
}

void callIntoPlugin (HostLock* lock, const char* call, const std::function<void()>& intoPlugin)
{
    if (lock != nullptr)
        lock->holdAround (call, intoPlugin);
    else
        intoPlugin();
}

void chooseProgram (juce::AudioPluginInstance& instance, PluginFormatKind format, int program, HostLock* lock)
{
    if (lock == nullptr)
    {
        instance.setCurrentProgram (program);
        return;
    }

    lock->holdAround ("program change", [&] {
        // The switch takes 0 to 1: program 2 of 5 gives 2 / 4 = 0.5, and a single program divides
        // by 1, not 0.
        if (auto* programSwitch = programSwitchOf (format, instance))
            programSwitch->setValue ((float) program / (float) juce::jmax (1, instance.getNumPrograms() - 1));
        else
            instance.setCurrentProgram (program);
    });
}
} // namespace quillmarsh::testhost

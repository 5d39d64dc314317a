/*
 * A thread-local, non-owning pointer carries the newest processor from its creation to one pickup
 * on the same thread; a further pickup returns null.
 */
#include "processor/PluginProcessorFactory.h"

#include "processor/PluginProcessor.h"

#include <utility>

namespace
{
thread_local juce::AudioProcessor* processorMadeOnThisThread = nullptr;
} // namespace

// Entry point of every plug-in format.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    processorMadeOnThisThread = new PluginProcessor();
    return processorMadeOnThisThread;
}

juce::AudioProcessor* takeProcessorMadeOnThisThread() noexcept
{
    return std::exchange (processorMadeOnThisThread, nullptr);
}

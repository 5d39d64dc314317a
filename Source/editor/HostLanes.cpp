#include "editor/HostLanes.h"

#include <cmath>

namespace quillmarsh
{
namespace
{
// A lane puts back the value it read: equal but for float rounding.
constexpr float hostLanePutBackTolerance = 1.0e-5f;
} // namespace

HostLanes::HostLanes (juce::AudioProcessor& processor)
    : parameters (processor.getParameters()),
      tracks (std::make_unique<Track[]> ((size_t) parameters.size()))
{
    for (int i = 0; i < parameters.size(); ++i)
    {
        tracks[(size_t) i].value = parameters[i]->getValue();
        parameters[i]->addListener (this);
    }
}

HostLanes::~HostLanes()
{
    // Each removal waits for a call under way on that parameter: none comes after.
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

HostLanes::Track* HostLanes::trackFor (int parameterIndex) const
{
    return juce::isPositiveAndBelow (parameterIndex, parameters.size()) ? &tracks[(size_t) parameterIndex] : nullptr;
}

bool HostLanes::holds (const juce::AudioProcessorParameter& parameter) const
{
    const auto* track = trackFor (parameter.getParameterIndex());
    return track != nullptr && (track->writtenOver.load() || track->putBack.load() || track->movedBlockAfterBlock.load());
}

void HostLanes::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    auto* track = trackFor (parameterIndex);
    if (track == nullptr)
        return;
    track->ownWriteMs = juce::Time::getMillisecondCounter();
    if (! gestureIsStarting)
    {
        if (track->ownGestures.load() > 0)
            --track->ownGestures;
        return;
    }
    // The plug-in writes the parameter itself: what the host does from here on is seen anew.
    ++track->ownGestures;
    track->beforeOwnWrite = track->value.load();
    track->hostChanges = 0;
    track->writtenOver = false;
    track->putBack = false;
    track->movedBlockAfterBlock = false;
}

void HostLanes::parameterValueChanged (int parameterIndex, float newValue)
{
    auto* track = trackFor (parameterIndex);
    // Hosts and the framework tell of unchanged values too (an LV2 host's enabled port, every block).
    if (track == nullptr || track->value.exchange (newValue) == newValue || track->ownGestures.load() > 0)
        return;

    const auto now = juce::Time::getMillisecondCounter();
    const bool first = track->hostChanges++ == 0;
    if (! first && now - track->hostChangeMs.load() <= laneBlocksWithinMs)
        track->movedBlockAfterBlock = true;
    track->hostChangeMs = now;

    // Before any write of the plug-in's own there is nothing to write over or put back.
    const float before = track->beforeOwnWrite.load();
    if (std::isnan (before))
        return;
    // Playback comes with the audio (a block's parameter changes, an LV2 run's messages); a
    // host's single write on the message thread right after the plug-in's own is an edit.
    if (first && now - track->ownWriteMs.load() <= writtenOverWithinMs && ! juce::MessageManager::existsAndIsCurrentThread())
        track->writtenOver = true;
    track->putBack = std::abs (newValue - before) <= hostLanePutBackTolerance;
}
} // namespace quillmarsh

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillmarsh::engine
{
// Whether a position says anything about a transport. The stand-alone player and the VST3
// wrapper without a host play head both hand out positions that hold only a sample count:
// such a position tells of no transport that could be stopped.
[[nodiscard]] inline bool describesTransport (const juce::AudioPlayHead::PositionInfo& position)
{
    return position.getIsPlaying() || position.getIsRecording() || position.getIsLooping()
           || position.getBpm().hasValue() || position.getPpqPosition().hasValue()
           || position.getTimeSignature().hasValue() || position.getBarCount().hasValue();
}

// Whether the displays run as with a playing transport. Only a host that reports a stopped
// transport stops them; without a play head, without a position or with a position that
// describes no transport (the stand-alone app), audio that arrives is shown.
// Real-time safe: it asks the play head once and allocates nothing.
[[nodiscard]] inline bool transportCountsAsPlaying (juce::AudioPlayHead* playHead)
{
    if (playHead == nullptr)
        return true;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return true;
    return position->getIsPlaying() || ! describesTransport (*position);
}
} // namespace quillmarsh::engine

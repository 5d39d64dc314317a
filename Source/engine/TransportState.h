#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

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
//
// Some hosts report their transport only when it changes (an LV2 host's time:Position), and
// JUCE's LV2 wrapper hands out no position in the blocks between: once a host has reported a
// transport, those blocks keep its last report until it reports another. There, any position
// at all is such a report, even one that holds no more than a sample count and a stopped speed.
// Audio thread only; real-time safe: it asks the play head once and allocates nothing.
class TransportMemory
{
public:
    [[nodiscard]] bool countsAsPlaying (juce::AudioPlayHead* playHead, bool everyPositionIsAReport) noexcept
    {
        const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
        if (position.hasValue() && (everyPositionIsAReport || describesTransport (*position)))
            lastReport = position->getIsPlaying();
        return lastReport.value_or (true);
    }

private:
    std::optional<bool> lastReport;
};
} // namespace quillmarsh::engine

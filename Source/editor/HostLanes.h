#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <limits>
#include <memory>

namespace quillmarsh
{
// Which parameters the host's automation holds, so that its playback is never taken for a
// change of the user's. Every value the plug-in writes itself goes inside a change gesture; a
// value that comes outside one is the host's. The host holds a parameter once it writes over the
// plug-in's own write at once (a lane in Play, moving or not, or Touch after the release), puts
// back the value from before that write (a flat lane), or changes it block after block (a moving
// lane): a value typed in the host's window, or a few writes apart, hold nothing. The plug-in's
// own next write of the parameter starts afresh.
// Values come on whichever thread writes them, the audio thread for automation: atomics only.
class HostLanes final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostLanes (juce::AudioProcessor& processor);
    ~HostLanes() override;

    [[nodiscard]] bool holds (const juce::AudioProcessorParameter& parameter) const;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    struct Track
    {
        std::atomic<float> value { 0.0f };
        // Gestures of the plug-in's own open on the parameter.
        std::atomic<int> ownGestures { 0 };
        // The value before the plug-in's own last write (none before the first), and when it ended.
        std::atomic<float> beforeOwnWrite { std::numeric_limits<float>::quiet_NaN() };
        std::atomic<juce::uint32> ownWriteMs { 0 };
        // The host's changes since then, and when the last came.
        std::atomic<int> hostChanges { 0 };
        std::atomic<juce::uint32> hostChangeMs { 0 };
        std::atomic<bool> writtenOver { false }, putBack { false }, movedBlockAfterBlock { false };
    };

    // A lane writes before every block: blocks of the largest sizes hosts use come well within this.
    static constexpr juce::uint32 writtenOverWithinMs = 250;
    // Two changes this close are two blocks of a moving lane (blocks of up to 2048 samples at
    // 44.1 kHz); the host's own writes of single values come further apart.
    static constexpr juce::uint32 laneBlocksWithinMs = 50;

    [[nodiscard]] Track* trackFor (int parameterIndex) const;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<Track[]> tracks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostLanes)
};
} // namespace quillmarsh

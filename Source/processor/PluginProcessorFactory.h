#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The processor the last createPluginFilter() on this thread made, handed out once: a format's
// entry point learns that way which processor the framework made for an instance it just created.
[[nodiscard]] juce::AudioProcessor* takeProcessorMadeOnThisThread() noexcept;

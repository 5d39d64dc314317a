#pragma once

#include "util/ProductInfo.h"

#include <juce_core/juce_core.h>

#include <array>

// The Utility page's value rules: what the combos show for stored values, and what a choice
// means for the waveform and the processor.
namespace quillmarsh::sidepanel
{
inline constexpr int highestOpacitySetting = 4;
inline constexpr int defaultOpacitySetting = 2;
inline constexpr std::array<int, 4> bufferSizes { 256, 512, 1024, 2048 };
inline constexpr int defaultWaveformDensity = 1;

// Stored "vertexDensity" to combo index: 0 High, 1 Medium, anything else Low.
[[nodiscard]] inline int densityIndexFor (double stored) noexcept
{
    const int v = (int) stored;
    return v == 0 || v == 1 ? v : 2;
}

// Stored "bufferSize" to combo index: an exact size selects its row, anything else "256".
[[nodiscard]] inline int bufferIndexFor (double stored) noexcept
{
    const int v = (int) stored;
    for (size_t i = 0; i < bufferSizes.size(); ++i)
        if (bufferSizes[i] == v)
            return (int) i;
    return 0;
}

// Combo index to samples; no selection means the smallest size.
[[nodiscard]] inline int bufferSizeFor (int index) noexcept
{
    return juce::isPositiveAndBelow (index, (int) bufferSizes.size()) ? bufferSizes[(size_t) index] : bufferSizes[0];
}

// Combo index to the waveform's drawing density.
[[nodiscard]] inline int waveformDensityFor (int index) noexcept
{
    return index >= 0 && index <= 2 ? index : defaultWaveformDensity;
}

// Opacity setting to the fader trace's opacity.
[[nodiscard]] inline float traceOpacityFor (int setting) noexcept
{
    switch (setting)
    {
        case 0: return 1.0f;
        case 1: return 0.8f;
        case 2: return 0.6f;
        case 3: return 0.4f;
        case 4: return 0.2f;
        default: return 0.8f;
    }
}

// The about block: product and version, credit, developer, copyright, origin.
[[nodiscard]] inline juce::String aboutText()
{
    return "Quillmarsh v" + juce::String (quillmarsh::productVersion) + "\n"
           + juce::String::fromUTF8 ("Gate with visual feedback\n"
                                     "Developed by Tarnwick Lab\n"
                                     "\xc2\xa9 Tarnwick Lab. All rights reserved.\n"
                                     "Made in Korea");
}
} // namespace quillmarsh::sidepanel

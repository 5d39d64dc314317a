#pragma once

#include <juce_graphics/juce_graphics.h>

// Colour themes are stored and passed around as plain ints 0..9; any other value paints
// like the default theme.
enum ThemeType : int
{
    Theme0 = 0, Theme1, Theme2, Theme3, Theme4, Theme5, Theme6, Theme7, Theme8, Theme9
};

inline constexpr int defaultThemeIndex = 1;
inline constexpr int numberOfThemes = 10;

// Drawing density of the waveform display, as chosen in the side panel.
enum VertexDensityMode : int
{
    VertexDensityHigh = 0,
    VertexDensityMedium = 1,
    VertexDensityLow = 2
};

// The one colour of each theme.
[[nodiscard]] inline juce::Colour getThemeAccentColour (int theme) noexcept
{
    static constexpr juce::uint32 colours[numberOfThemes] = {
        0xFFFF8C00, 0xFFE67514, 0xFFFF6B6B, 0xFFFF6B9D, 0xFFFF6B35,
        0xFFFFEB3B, 0xFF2196F3, 0xFFFF9800, 0xFFEEEEEE, 0xFFA7FFEB
    };

    if (theme < 0 || theme >= numberOfThemes)
        theme = defaultThemeIndex;

    return juce::Colour (colours[theme]);
}

// The input waveform's colour of each theme.
[[nodiscard]] inline juce::Colour getThemeInputColour (int theme) noexcept
{
    static constexpr juce::uint32 colours[numberOfThemes] = {
        0xFF254D70, 0xFF06923E, 0xFF84AE92, 0xFF129990, 0xFF6BE3C1,
        0xFFA259F7, 0xFFFF6F61, 0xFF4FC3F7, 0xFF222222, 0xFF00594D
    };

    if (theme < 0 || theme >= numberOfThemes)
        theme = defaultThemeIndex;

    return juce::Colour (colours[theme]);
}

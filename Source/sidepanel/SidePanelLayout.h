#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the side panel's widgets go, as plain arithmetic on the panel's size. Every
// rectangle has its negative sizes turned into 0, as setBounds would.
namespace quillmarsh::sidepanel
{
using Box = juce::Rectangle<int>;

inline constexpr int margin = 8;
inline constexpr int contentInset = 16;
inline constexpr int smallestUtilitySpan = 24;

// A rectangle with negative sizes made 0.
[[nodiscard]] inline Box box (int x, int y, int w, int h) noexcept
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}

// The spectrum view on the Analyzer page.
[[nodiscard]] Box analyzerView (int width, int height) noexcept;

struct SidechainBoxes
{
    Box sourceLabel, selfSource, extBusSource, filterLabel, bypass, hpf, lpf, both, soloLabel, hpfSolo, lpfSolo,
        divider, freqSection, hpfSlider, hpfLabel, lpfSlider, lpfLabel, gainSection, gainSlider, gainLabel, help;
};

[[nodiscard]] SidechainBoxes sidechainPage (int width, int height) noexcept;

struct UtilityBoxes
{
    // ADVANCED ONLY, MANUAL, YOUTUBE, FORUM.
    std::array<Box, 4> buttonRow;
    Box themeLabel, themeSlider, bufferLabel, bufferCombo, densityLabel, densityCombo, faderOpacityLabel,
        faderOpacitySlider, copyright, about;
};

// naturalWidths: each row button's caption width plus its padding.
[[nodiscard]] UtilityBoxes utilityPage (int width, int height, const std::array<int, 4>& naturalWidths) noexcept;

// The fixed English captions the button row is measured with, and one caption's natural width.
inline constexpr std::array<const char*, 4> buttonRowCaptions { "ADVANCED ONLY", "MANUAL", "YOUTUBE", "FORUM" };
[[nodiscard]] int naturalButtonWidth (const juce::String& caption);
[[nodiscard]] std::array<int, 4> naturalButtonRowWidths();

struct PresetsBoxes
{
    Box presetsLabel, nameEditor, load, save, remove, spacer, newsTitle, newsContent, visitForum, refreshNews, newsBlock, tree;
};

[[nodiscard]] PresetsBoxes presetsPage (int width, int height) noexcept;
} // namespace quillmarsh::sidepanel

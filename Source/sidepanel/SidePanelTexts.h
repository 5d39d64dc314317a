#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The side panel's captions in the six interface languages, one row per widget.
namespace quillmarsh::sidepanel
{
inline constexpr int numberOfLanguages = 6;
inline constexpr int numberOfCaptionRows = 31;

struct CaptionRow
{
    const char* member; // the widget the row captions
    bool isLabel;
    std::array<const char*, numberOfLanguages> texts; // UTF-8, English .. French
};

// Rows in the order they are applied.
[[nodiscard]] const std::array<CaptionRow, numberOfCaptionRows>& captionRows() noexcept;

// A row's text for a language index; an index outside 0 to 5 gives English.
[[nodiscard]] juce::String captionFor (int row, int languageIndex);
} // namespace quillmarsh::sidepanel

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The arithmetic of the message and confirm dialog: its size, rows, buttons and icon.
namespace quillmarsh::dialog
{
inline constexpr int width = 480;
inline constexpr int headerHeight = 60;
inline constexpr int rowHeight = 20;
inline constexpr int minimumRows = 3;
inline constexpr int maximumTextHeight = 220;
inline constexpr int chromeHeight = 180;

inline constexpr juce::uint32 errorColour = 0xFFE74C3C;
inline constexpr juce::uint32 updateColour = 0xFFFFA500;
inline constexpr juce::uint32 successColour = 0xFF2ECC71;

// Lines as the dialog splits its texts: at LF, CR or CR LF; an empty text has none and a
// text that ends with a line break has a final empty line.
[[nodiscard]] juce::StringArray splitLines (const juce::String& text);

// The text rows that size the dialog: the message's lines and, when there is one, the link's.
[[nodiscard]] int countTextLines (const juce::String& message, const juce::String& link);

// The most message rows the dialog's text area holds (its height stops growing there).
inline constexpr int maximumRows = maximumTextHeight / rowHeight;

// One line broken into rows no wider than maxWidth as `measure` measures them: at spaces where
// it can, inside a word too long for a row of its own (scripts written without spaces).
[[nodiscard]] juce::StringArray wrapLine (const juce::String& line, float maxWidth,
                                          const std::function<float (const juce::String&)>& measure);

// Where the dialog stands: centred on its owner's area on the screen, moved in from the
// screen's edges by the margin the framework's own alert boxes keep.
inline constexpr int screenMargin = 12;
[[nodiscard]] juce::Rectangle<int> placedOnScreen (juce::Rectangle<int> dialog, juce::Rectangle<int> ownerArea,
                                                   juce::Rectangle<int> screenArea) noexcept;

// 240 pixels for up to 3 rows, 20 more for each further row, at most 400.
[[nodiscard]] int heightForLines (int lines) noexcept;

struct Icon
{
    juce::String text;
    juce::Colour disc;
};

// The header icon from the title (case-sensitive; the first rule that matches wins).
[[nodiscard]] Icon iconForTitle (const juce::String& title, juce::Colour accent);

// Red for a confirm caption that contains "Delete" (case-sensitive), else the accent.
[[nodiscard]] juce::Colour confirmFill (const juce::String& caption, juce::Colour accent);

enum class ButtonSet { confirm, messageWithLink, message };

// The button row, taken from the right end of the row without gaps: `right` is the cancel
// or Close button, `left` the confirm or Visit Link button (empty when there is none).
struct ButtonRow
{
    juce::Rectangle<int> right;
    juce::Rectangle<int> left;
};

[[nodiscard]] ButtonRow buttonRow (ButtonSet set, int dialogWidth, int dialogHeight) noexcept;

// Where message line `index` and the link text are drawn.
[[nodiscard]] juce::Rectangle<int> messageRow (int index, int dialogWidth) noexcept;
[[nodiscard]] juce::Rectangle<int> linkArea (int messageLines, int dialogWidth) noexcept;
} // namespace quillmarsh::dialog

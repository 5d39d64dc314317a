#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The arithmetic of the button, combo-box and side-panel slider looks, apart from drawing.
namespace quillmarsh::looks
{
// The framework's default text-button font for a caption, in a face that can draw it.
[[nodiscard]] juce::Font defaultTextButtonFont (const juce::String& caption, int buttonHeight);

// The A-Gain mode button shows exactly "L", "S" or "O" and is drawn flat and red.
[[nodiscard]] bool isAGainModeCaption (const juce::String& text);

// The raised button's body colour before shading: more saturated with keyboard focus, half
// transparent when disabled, contrasted while hovered or held down.
[[nodiscard]] juce::Colour raisedBaseColour (juce::Colour background, bool hasFocus, bool enabled,
                                             bool highlighted, bool down) noexcept;

// How far the raised body's top is lightened and its bottom darkened: flatter while held down.
[[nodiscard]] float raisedShadeAmount (bool down) noexcept;

// A button's bounds inset by half a pixel, never of negative size.
[[nodiscard]] juce::Rectangle<float> halfPixelInset (int width, int height) noexcept;

// Where a combo box shows its text: 8 pixels in, leaving room for the arrow.
[[nodiscard]] juce::Rectangle<int> comboLabelBounds (int width, int height) noexcept;

// The combo box's downward arrow, 12 by 7 pixels near its right end.
[[nodiscard]] juce::Path comboArrow (int width, int height);

// What a combo box's field draws for its text in a given width: the whole text, lead-in and
// all (the preset box's "Current: "), at the usual height while it fits, else smaller down to
// the smallest height, then narrower down to the narrowest scale; so every name the box can
// hold reads in the one form. Only a name too long for that goes without its lead-in, tried the
// same way, and only a name too long even alone is shortened, with an ellipsis, at the
// smallest height.
struct FieldText
{
    juce::String text;
    float height = 0;
    float horizontalScale = 1.0f;
};

// The width of a text drawn at a height.
using TextWidth = std::function<float (const juce::String& text, float height)>;

inline constexpr float fieldTextSmallestScale = 0.75f; // of the usual height
inline constexpr float narrowestTextScale = 0.65f;    // of the text's usual width, at the smallest height

[[nodiscard]] FieldText fitFieldText (const juce::String& text, const juce::String& leadIn, float width, float usualHeight,
                                      const TextWidth& widthOf);

// A row text whose leading pictograph (the factory or folder mark) only the pictograph face
// draws: the blanks before the mark, the mark, and the text after it. Without such a mark,
// indent and mark are empty and rest is the whole text.
struct LeadingMark
{
    juce::String indent, mark, rest;
};

[[nodiscard]] LeadingMark splitLeadingMark (const juce::String& text);

// The side panel's rotary slider: the disc sits at the area's top-left corner, the texts
// span the whole area width.
struct SideKnobLayout
{
    float size = 0, radius = 0;
    juce::Point<float> centre;
    juce::Rectangle<float> disc, shadow;
    juce::Rectangle<int> valueRow, unitRow;
    float arcRadius = 0;
};

[[nodiscard]] SideKnobLayout sideKnobLayout (int x, int y, int width, int height) noexcept;
} // namespace quillmarsh::looks

#pragma once

#include "displays/WaveformMath.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillmarsh::waveform
{
// A waveform to be drawn into the layer: its outline (bottom left, points, bottom right) and looks.
// A shape with no line width is a fill alone, under an outline of any points whose x never
// decreases: its edge in a column lies at the middle of what the outline spans there.
struct WaveShape
{
    std::vector<juce::Point<float>> outline;
    juce::Colour fill, line;
    float lineWidth = 1.0f;
};

// The waveform display's picture layer: an opaque image holding the background with its scales
// and the waveforms over it.
//
// The background is drawn once per size into an image of its own. A waveform is drawn a pixel
// column at a time, and within a column everything below the lowest line of all waveforms is the
// same blend of all fills, and everything above the highest line is background; between lines a
// row holds the fills of the shapes whose lines lie above it. So when the next frame has the same
// looks, a column only needs drawing again where a shape's line moved, from where it was to where
// it is now: the rest of the layer already holds those pixels.
// Drawn whole or by changed rows, every pixel gets the same blends, so both give the same image.
class WaveLayer
{
public:
    // Makes the layer and the background at this size in pixels; true when they were made anew,
    // and the caller then draws the background (getBackground) before the next drawWaves.
    bool setSize (int width, int height);
    [[nodiscard]] juce::Image& getBackground() noexcept { return background; }
    [[nodiscard]] const juce::Image& getImage() const noexcept { return layer; }

    // The background was drawn (again): the next frame is drawn whole.
    void backgroundDrawn();

    // Draws a frame of waveforms over the background; bounds are in the layer's pixels.
    void drawWaves (const std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds);

private:
    struct Prepared
    {
        std::vector<ColumnExtent> extents;
        juce::PixelARGB fill, line;
        float halfWidth = 0.0f;
        bool fillOnly = false;
    };

    // What the rows outside a column's drawn span depend on; a change of it redraws every row.
    struct Looks
    {
        juce::uint32 fill = 0, line = 0;
        float halfWidth = 0.0f;
        bool operator== (const Looks& o) const noexcept { return fill == o.fill && line == o.line && halfWidth == o.halfWidth; }
    };

    // The rows of a column where a shape's line lies (or the edge of a fill alone), in pixels.
    struct LineRows
    {
        float top, bottom;
    };
    [[nodiscard]] static LineRows lineRows (const Prepared& p, const ColumnExtent& e) noexcept;

    // Rows [from, to) of a column that the waveforms' lines and partly covered pixels reach.
    struct RowSpan
    {
        int from = 0, to = 0;
    };

    // Runs of rows a column may need drawn again in one frame; more are joined into the last.
    static constexpr int maxChangedSpans = 24;

    juce::Image layer, background;
    std::vector<Prepared> prepared;
    std::vector<Looks> lastLooks, looks;
    // Per shape and column, the rows its line (or fill edge) reached in the last frame.
    std::vector<std::vector<LineRows>> lastShapeRows;
    std::vector<bool> blackColumns;
    juce::Rectangle<float> lastBounds;
    bool wholeNext = true;
};
} // namespace quillmarsh::waveform

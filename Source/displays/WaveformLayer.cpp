#include "displays/WaveformLayer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillmarsh::waveform
{
namespace
{
// Blends into the layer's pixels (opaque RGB) a column at a time, within the rows [clipFrom, clipTo).
struct LayerPixels
{
    LayerPixels (juce::Image::BitmapData& d, int from, int to) noexcept
        : data (d), clipFrom (juce::jmax (from, 0)), clipTo (juce::jmin (to, d.height)) {}

    // Rows [from, to) of a column.
    void run (int x, int from, int to, juce::PixelARGB colour) const noexcept
    {
        from = juce::jmax (from, clipFrom);
        to = juce::jmin (to, clipTo);
        if (from >= to)
            return;

        // An opaque colour's blend keeps nothing of the pixel under it.
        if (colour.getAlpha() == 0xff)
        {
            juce::PixelRGB opaque;
            opaque.setARGB (0xff, colour.getRed(), colour.getGreen(), colour.getBlue());
            auto* q = data.getPixelPointer (x, from);
            for (int y = from; y < to; ++y, q += data.lineStride)
                *reinterpret_cast<juce::PixelRGB*> (q) = opaque;
            return;
        }

        // The framework's blend of a premultiplied colour, with the colour's parts worked out once.
        // A run mostly lies over rows of one colour (background, or fills already blended), so a
        // pixel like the one before it takes the same result without working it out again.
        const juce::uint32 keep = 0x100u - colour.getAlpha();
        const juce::uint32 red = colour.getRed(), green = colour.getGreen(), blue = colour.getBlue();
        auto* p = data.getPixelPointer (x, from);
        juce::uint8 lastIn[3] = { 0, 0, 0 }, lastOut[3] = { 0, 0, 0 };
        bool known = false;
        for (int y = from; y < to; ++y, p += data.lineStride)
        {
            if (known && p[0] == lastIn[0] && p[1] == lastIn[1] && p[2] == lastIn[2])
            {
                p[0] = lastOut[0];
                p[1] = lastOut[1];
                p[2] = lastOut[2];
                continue;
            }
            lastIn[0] = p[0];
            lastIn[1] = p[1];
            lastIn[2] = p[2];
            p[juce::PixelRGB::indexR] = (juce::uint8) juce::jmin (0xffu, red + ((p[juce::PixelRGB::indexR] * keep) >> 8));
            p[juce::PixelRGB::indexG] = (juce::uint8) juce::jmin (0xffu, green + ((p[juce::PixelRGB::indexG] * keep) >> 8));
            p[juce::PixelRGB::indexB] = (juce::uint8) juce::jmin (0xffu, blue + ((p[juce::PixelRGB::indexB] * keep) >> 8));
            lastOut[0] = p[0];
            lastOut[1] = p[1];
            lastOut[2] = p[2];
            known = true;
        }
    }

    // The rows a band from `top` to `bottom` covers, its end pixels by the share they cover.
    void band (int x, float top, float bottom, juce::PixelARGB colour) const noexcept
    {
        const int firstFull = (int) std::ceil (top), endFull = (int) std::floor (bottom);
        if (endFull < firstFull)
        {
            partial (x, endFull, bottom - top, colour);
            return;
        }
        run (x, firstFull, endFull, colour);
        partial (x, firstFull - 1, (float) firstFull - top, colour);
        partial (x, endFull, bottom - (float) endFull, colour);
    }

    void partial (int x, int y, float coverage, juce::PixelARGB colour) const noexcept
    {
        if (coverage <= 0.0f || y < clipFrom || y >= clipTo)
            return;
        colour.multiplyAlpha (juce::jmin (coverage, 1.0f));
        reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y))->blend (colour);
    }

    juce::Image::BitmapData& data;
    const int clipFrom, clipTo;
};

// Rows [from, to) of a column put back to the background's pixels; in a column the background
// leaves black, to black without reading it.
void restoreRows (juce::Image::BitmapData& to, const juce::Image::BitmapData& from, int x, int firstRow, int endRow,
                  bool blackColumn) noexcept
{
    firstRow = juce::jmax (firstRow, 0);
    endRow = juce::jmin (endRow, to.height);
    auto* p = to.getPixelPointer (x, firstRow);
    if (blackColumn)
    {
        for (int y = firstRow; y < endRow; ++y, p += to.lineStride)
            p[0] = p[1] = p[2] = 0;
        return;
    }
    const auto* q = from.getPixelPointer (x, firstRow);
    for (int y = firstRow; y < endRow; ++y, p += to.lineStride, q += from.lineStride)
    {
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
    }
}

} // namespace

// Where a shape's line lies in a column: the outline's span widened by half the line width. A
// fill alone has only its edge there, at the middle of the span: for a straight outline across
// the column that leaves the fill its share of the column's area.
WaveLayer::LineRows WaveLayer::lineRows (const Prepared& p, const ColumnExtent& e) noexcept
{
    if (p.fillOnly)
    {
        const float edge = juce::jmax (0.5f * (e.top + e.bottom), 0.0f);
        return { edge, edge };
    }
    return { juce::jmax (e.top - p.halfWidth, 0.0f), e.bottom + p.halfWidth };
}

void WaveLayer::backgroundDrawn()
{
    // Which columns the background leaves black: below the waveforms' fills those pixels are
    // one colour, set without blending.
    const juce::Image::BitmapData pixels (background, juce::Image::BitmapData::readOnly);
    blackColumns.assign ((size_t) pixels.width, true);
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* p = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x, p += pixels.pixelStride)
            if (p[0] != 0 || p[1] != 0 || p[2] != 0)
                blackColumns[(size_t) x] = false;
    }
    wholeNext = true;
}

bool WaveLayer::setSize (int width, int height)
{
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    if (layer.isValid() && layer.getWidth() == width && layer.getHeight() == height)
        return false;

    layer = juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    background = juce::Image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    lastShapeRows.clear();
    blackColumns.assign ((size_t) width, false);
    wholeNext = true;
    return true;
}

// A waveform: the area below an outline that runs from the bottom left through the points to
// the bottom right, filled, and the outline drawn as a line. At display densities a waveform has
// two or more points per pixel, so it is drawn a pixel column at a time: the line covers what
// the outline spans in the column, widened by half the line width with partly covered end
// pixels, and the fill runs from below the line to the bottom. Drawn as paths, such outlines cost
// the renderer several milliseconds a paint; column by column they cost a few runs of pixels.
void WaveLayer::drawWaves (const std::vector<WaveShape>& shapes, juce::Rectangle<float> bounds)
{
    if (! layer.isValid())
        return;

    juce::Image::BitmapData pixels (layer, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData backgroundPixels (background, juce::Image::BitmapData::readOnly);
    const int columns = pixels.width;
    const float bottom = juce::jmin (bounds.getBottom(), (float) pixels.height);
    const int bottomRow = (int) std::ceil (bottom);

    if (prepared.size() < shapes.size())
        prepared.resize (shapes.size());
    looks.clear();
    float widestHalf = 0.0f;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        auto& p = prepared[i];
        polylineColumnExtents (shapes[i].outline, columns, p.extents);
        p.fill = shapes[i].fill.getPixelARGB();
        p.line = shapes[i].line.getPixelARGB();
        p.halfWidth = juce::jmax (shapes[i].lineWidth, 0.0f) / 2.0f;
        p.fillOnly = ! (shapes[i].lineWidth > 0.0f);
        widestHalf = juce::jmax (widestHalf, p.halfWidth);
        looks.push_back ({ shapes[i].fill.getARGB(), shapes[i].line.getARGB(), p.halfWidth });
    }
    const auto* const firstShape = prepared.data();
    const auto* const endShape = prepared.data() + shapes.size();

    const bool whole = wholeNext || looks != lastLooks || bounds != lastBounds;
    if (whole)
        for (int y = 0; y < pixels.height; ++y)
            std::memcpy (pixels.getLinePointer (y), backgroundPixels.getLinePointer (y), (size_t) (pixels.pixelStride * columns));

    // The outlines' closing edge along the bottom lies in these rows of every column; they are
    // always drawn again with the column.
    const int bottomStripFrom = shapes.empty() ? bottomRow : (int) std::floor (bottom - widestHalf) - 1;
    const int left = juce::jmax ((int) bounds.getX(), 0), right = juce::jmin ((int) std::ceil (bounds.getRight()), columns);

    const LineRows noLine { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // The rows a line's drawing touches, with its partly covered end pixels.
    const auto rowsReached = [] (LineRows line) {
        return line.top <= line.bottom ? RowSpan { (int) std::floor (line.top) - 1, (int) std::floor (line.bottom) + 1 } : RowSpan { INT_MAX, INT_MIN };
    };
    if (lastShapeRows.size() != shapes.size())
        lastShapeRows.resize (shapes.size());
    for (auto& rowsOfShape : lastShapeRows)
        if (rowsOfShape.size() != (size_t) columns)
            rowsOfShape.assign ((size_t) columns, noLine);

    for (int column = 0; column < columns; ++column)
    {
        // Below its line a shape's fill covers every row to the bottom, so a row holds the fills
        // of the shapes whose lines lie above it. A row changes only where a shape's line, or the
        // edge of its fill, moved over it: from its rows in the last frame to its rows in this one.
        // The runs of rows to draw again are drawn each on its own: lines far apart (a waveform
        // near the top, the trace's edge near the bottom) leave the rows between them alone.
        std::array<RowSpan, maxChangedSpans> changed;
        int numChanged = 0;
        const auto include = [&changed, &numChanged] (RowSpan rows) {
            if (rows.from > rows.to)
                return;
            if (numChanged < maxChangedSpans)
            {
                changed[(size_t) numChanged++] = rows;
                return;
            }
            auto& last = changed[(size_t) (numChanged - 1)];
            last = { juce::jmin (last.from, rows.from), juce::jmax (last.to, rows.to) };
        };
        for (auto* p = firstShape; p != endShape; ++p)
        {
            const auto& e = p->extents[(size_t) column];
            // Compared as drawn: a line that moves within its rows changes their partly covered pixels.
            const auto line = e.isEmpty() ? noLine : lineRows (*p, e);
            auto& last = lastShapeRows[(size_t) (p - firstShape)][(size_t) column];
            if (line.top != last.top || line.bottom != last.bottom)
            {
                const auto was = rowsReached (last), now = rowsReached (line);
                if (was.from <= was.to && now.from <= now.to)
                    include ({ juce::jmin (was.from, now.from), juce::jmax (was.to, now.to) });
                else
                    include (was.from <= was.to ? was : now);
                last = line;
            }
        }

        // Rows [from, to) hold the background when this is called. Each shape as the renderer
        // would draw its path: the fill, then the line over it with its closing edge along the
        // bottom (half of it inside the picture), then the next shape over both.
        const auto drawColumn = [&] (int from, int to) {
            const LayerPixels clipped (pixels, from, to);
            for (auto* p = firstShape; p != endShape; ++p)
            {
                const auto& e = p->extents[(size_t) column];
                if (! e.isEmpty())
                {
                    const auto rows = lineRows (*p, e);
                    if (p->fillOnly)
                    {
                        // From the edge down, its pixel by the share the fill covers.
                        const int firstFull = (int) std::ceil (rows.bottom);
                        clipped.run (column, firstFull, bottomRow, p->fill);
                        clipped.partial (column, firstFull - 1, (float) firstFull - rows.bottom, p->fill);
                        continue;
                    }
                    // Below the line down to the bottom edge; the line's lowest pixel is drawn over it.
                    clipped.run (column, (int) std::floor (rows.bottom), bottomRow, p->fill);
                    clipped.band (column, rows.top, rows.bottom, p->line);
                }
                if (! p->fillOnly && column >= left && column < right)
                    clipped.band (column, bottom - p->halfWidth, bottom, p->line);
            }
        };

        const bool blackColumn = blackColumns[(size_t) column];
        if (whole)
        {
            drawColumn (0, pixels.height);
            continue;
        }

        const auto redraw = [&] (int from, int to) {
            restoreRows (pixels, backgroundPixels, column, from, to, blackColumn);
            drawColumn (from, to);
        };
        include ({ bottomStripFrom, pixels.height });
        std::sort (changed.begin(), changed.begin() + numChanged, [] (RowSpan a, RowSpan b) { return a.from < b.from; });
        RowSpan run = changed[0];
        for (int k = 1; k < numChanged; ++k)
        {
            const auto next = changed[(size_t) k];
            if (next.from <= run.to)
            {
                run.to = juce::jmax (run.to, next.to);
                continue;
            }
            redraw (run.from, run.to);
            run = next;
        }
        redraw (run.from, run.to);
    }

    std::swap (lastLooks, looks);
    lastBounds = bounds;
    wholeNext = false;
}
} // namespace quillmarsh::waveform

#include "displays/ImageStretch.h"

#include <utility>
#include <vector>

namespace quillmarsh::displays
{
namespace
{
// Where a destination pixel's centre falls in the source, in 256ths of a source pixel, as the
// two source pixels it lies between and the weight of the second.
struct Sample
{
    int first, second;
    juce::uint32 weight;
};

void sampleTable (int sourceSize, int destinationSize, std::vector<Sample>& table)
{
    table.resize ((size_t) destinationSize);
    const double step = (double) sourceSize / (double) destinationSize;
    for (int i = 0; i < destinationSize; ++i)
    {
        const int position = (int) std::floor (((double) i + 0.5) * step * 256.0) - 128;
        int first = position >> 8;
        juce::uint32 weight = (juce::uint32) (position & 255);
        if (first < 0)
        {
            first = 0;
            weight = 0;
        }
        if (first >= sourceSize - 1)
        {
            first = sourceSize - 1;
            weight = 0;
        }
        table[(size_t) i] = { first, juce::jmin (first + 1, sourceSize - 1), weight };
    }
}
} // namespace

void stretchImage (const juce::Image& source, juce::Image& destination)
{
    if (! source.isValid() || ! destination.isValid())
        return;

    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (destination, juce::Image::BitmapData::writeOnly);
    if (from.pixelFormat != juce::Image::ARGB || to.pixelFormat != juce::Image::ARGB)
    {
        // Not a case this program has; the framework's own drawing does it.
        juce::Graphics g (destination);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (source, destination.getBounds().toFloat());
        return;
    }

    thread_local std::vector<Sample> columns, rows;
    thread_local std::vector<juce::uint64> stretchedRows[2];
    sampleTable (from.width, to.width, columns);
    sampleTable (from.height, to.height, rows);
    for (auto& r : stretchedRows)
        r.resize ((size_t) to.width);

    // A byte of each channel spread to 16 bits of its own.
    const auto spread = [] (juce::uint32 p) noexcept {
        return (juce::uint64) (p & 0xffu) | ((juce::uint64) (p & 0xff00u) << 8) | ((juce::uint64) (p & 0xff0000u) << 16)
               | ((juce::uint64) (p & 0xff000000u) << 24);
    };
    constexpr juce::uint64 lanes = 0x0000ffff0000ffffull, half = 0x0000800000008000ull;

    // A source row stretched to the destination's width, each channel weighted but not yet
    // divided (at most 255 * 256, within its 16 bits).
    const Sample* const columnTable = columns.data();
    const int width = to.width;
    const auto stretchRow = [&] (int sourceRow, juce::uint64* into) {
        const auto* line = reinterpret_cast<const juce::uint32*> (from.getLinePointer (sourceRow));
        for (int x = 0; x < width; ++x)
        {
            const Sample column = columnTable[x];
            into[x] = spread (line[column.first]) * (256 - column.weight) + spread (line[column.second]) * column.weight;
        }
    };

    // The columns first, then the two rows a line lies between: the same sums as weighting all
    // four pixels at once, so the result is the same to the last bit. Lines go down the source
    // in order, so the next line lies between the same rows or moves on, its upper row often the
    // last line's lower one: stretched rows are kept for that.
    juce::uint64* upper = stretchedRows[0].data();
    juce::uint64* lower = stretchedRows[1].data();
    int upperRow = -1, lowerRow = -1;
    for (int y = 0; y < to.height; ++y)
    {
        const auto row = rows[(size_t) y];
        if (row.first != upperRow)
        {
            if (row.first == lowerRow)
            {
                std::swap (upper, lower);
                lowerRow = -1;
            }
            else
            {
                stretchRow (row.first, upper);
            }
            upperRow = row.first;
        }
        if (row.second != lowerRow && row.second != upperRow)
        {
            stretchRow (row.second, lower);
            lowerRow = row.second;
        }
        const juce::uint64* const below = row.second == upperRow ? upper : lower;

        const juce::uint64 down = row.weight, up = 256 - down;
        auto* const out = reinterpret_cast<juce::uint32*> (to.getLinePointer (y));
        for (int x = 0; x < width; ++x)
        {
            const juce::uint64 a = upper[x], b = below[x];
            // Channels 0 and 2, then 1 and 3, each in 32 bits while weighted again.
            const juce::uint64 even = (((a & lanes) * up + (b & lanes) * down + half) >> 16) & lanes;
            const juce::uint64 odd = ((((a >> 16) & lanes) * up + ((b >> 16) & lanes) * down + half) >> 16) & lanes;
            out[x] = (juce::uint32) (even & 0xffu) | (juce::uint32) ((odd & 0xffu) << 8) | (juce::uint32) (((even >> 32) & 0xffu) << 16)
                     | (juce::uint32) (((odd >> 32) & 0xffu) << 24);
        }
    }
}
} // namespace quillmarsh::displays

#include "displays/ImageStretch.h"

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
    thread_local std::vector<juce::uint64> blendedRow;
    sampleTable (from.width, to.width, columns);
    sampleTable (from.height, to.height, rows);
    blendedRow.resize ((size_t) from.width);

    // A byte of each channel spread to 16 bits of its own.
    const auto spread = [] (juce::uint32 p) noexcept {
        return (juce::uint64) (p & 0xffu) | ((juce::uint64) (p & 0xff00u) << 8) | ((juce::uint64) (p & 0xff0000u) << 16)
               | ((juce::uint64) (p & 0xff000000u) << 24);
    };
    constexpr juce::uint64 lanes = 0x0000ffff0000ffffull, half = 0x0000800000008000ull;

    // The two source rows blended first, a whole row at a time, then the columns: the same sums
    // as weighting all four pixels at once, so the result is the same to the last bit.
    for (int y = 0; y < to.height; ++y)
    {
        const auto row = rows[(size_t) y];
        const auto* upper = reinterpret_cast<const juce::uint32*> (from.getLinePointer (row.first));
        const auto* lower = reinterpret_cast<const juce::uint32*> (from.getLinePointer (row.second));
        const juce::uint64 down = row.weight, up = 256 - down;
        // Each channel at most 255 * 256: it stays within its 16 bits.
        juce::uint64* const blended = blendedRow.data();
        for (int x = 0; x < from.width; ++x)
            blended[x] = spread (upper[x]) * up + spread (lower[x]) * down;

        auto* const out = reinterpret_cast<juce::uint32*> (to.getLinePointer (y));
        const Sample* const columnTable = columns.data();
        const int width = to.width;
        for (int x = 0; x < width; ++x)
        {
            const Sample column = columnTable[x];
            const juce::uint64 right = column.weight, left = 256 - right;
            const juce::uint64 a = blended[column.first], b = blended[column.second];
            // Channels 0 and 2, then 1 and 3, each in 32 bits while weighted again.
            const juce::uint64 even = (((a & lanes) * left + (b & lanes) * right + half) >> 16) & lanes;
            const juce::uint64 odd = ((((a >> 16) & lanes) * left + ((b >> 16) & lanes) * right + half) >> 16) & lanes;
            out[x] = (juce::uint32) (even & 0xffu) | (juce::uint32) ((odd & 0xffu) << 8) | (juce::uint32) (((even >> 32) & 0xffu) << 16)
                     | (juce::uint32) (((odd >> 32) & 0xffu) << 24);
        }
    }
}
} // namespace quillmarsh::displays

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
    // four pixels at once, so the result is the same to the last bit. Neighbouring lines mostly
    // lie between the same or the next source rows, whose stretched rows are kept.
    int heldRow[2] = { -1, -1 };
    for (int y = 0; y < to.height; ++y)
    {
        const auto row = rows[(size_t) y];
        const auto held = [&] (int sourceRow, int avoid) -> const juce::uint64* {
            for (int k = 0; k < 2; ++k)
                if (heldRow[k] == sourceRow)
                    return stretchedRows[k].data();
            const int k = avoid == 0 ? 1 : 0;
            stretchRow (sourceRow, stretchedRows[k].data());
            heldRow[k] = sourceRow;
            return stretchedRows[k].data();
        };
        // The upper row never takes the place of a held lower row.
        const juce::uint64* upper = held (row.first, heldRow[0] == row.second ? 0 : heldRow[1] == row.second ? 1 : -1);
        const int upperSlot = upper == stretchedRows[0].data() ? 0 : 1;
        const juce::uint64* lower = held (row.second, upperSlot);

        const juce::uint64 down = row.weight, up = 256 - down;
        auto* const out = reinterpret_cast<juce::uint32*> (to.getLinePointer (y));
        for (int x = 0; x < width; ++x)
        {
            const juce::uint64 a = upper[x], b = lower[x];
            // Channels 0 and 2, then 1 and 3, each in 32 bits while weighted again.
            const juce::uint64 even = (((a & lanes) * up + (b & lanes) * down + half) >> 16) & lanes;
            const juce::uint64 odd = ((((a >> 16) & lanes) * up + ((b >> 16) & lanes) * down + half) >> 16) & lanes;
            out[x] = (juce::uint32) (even & 0xffu) | (juce::uint32) ((odd & 0xffu) << 8) | (juce::uint32) (((even >> 32) & 0xffu) << 16)
                     | (juce::uint32) (((odd >> 32) & 0xffu) << 24);
        }
    }
}
} // namespace quillmarsh::displays

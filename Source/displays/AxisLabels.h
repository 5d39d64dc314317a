#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace quillmarsh::displays
{
// One label along an axis: where its tick is and how wide its text is drawn.
struct AxisLabel
{
    float centre = 0.0f;
    float textWidth = 0.0f;
};

// Where each label's text goes along an axis so that none leaves the axis and none touches
// another: a text is centred on its tick and pushed inside the axis at the ends; labels are
// taken from the last (the axis' end, which names its range) back to the first, and one that
// would come closer than the gap to a label already taken is left out (its grid line stays).
// Returns each label's text span, or nothing for a label left out.
[[nodiscard]] inline std::vector<std::optional<juce::Range<float>>> placeAxisLabels (const std::vector<AxisLabel>& labels,
                                                                                    juce::Range<float> axis, float gap)
{
    std::vector<std::optional<juce::Range<float>>> placed (labels.size());
    float limit = axis.getEnd();
    for (size_t i = labels.size(); i-- > 0;)
    {
        const auto width = labels[i].textWidth;
        if (width > axis.getLength())
            continue;
        auto start = labels[i].centre - width / 2.0f;
        start = juce::jlimit (axis.getStart(), axis.getEnd() - width, start);
        if (start + width > limit)
            continue;
        placed[i] = juce::Range<float> (start, start + width);
        limit = start - gap;
    }
    return placed;
}
} // namespace quillmarsh::displays

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillmarsh::displays
{
// Fills the whole of `destination` with `source` stretched to its size, interpolated between
// the four nearest pixels as the framework's renderer does when it draws a stretched image
// (pixel centres mapped onto pixel centres, edges held, weights in 256ths). The renderer works
// each pixel out through a general transform; a plain stretch needs only one table of columns
// and one row pair per line, which costs a fraction of that. Both images are ARGB.
void stretchImage (const juce::Image& source, juce::Image& destination);
} // namespace quillmarsh::displays

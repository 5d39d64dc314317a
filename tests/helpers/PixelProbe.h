#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "BuildPaths.h"

namespace quillmarsh::test
{
// Paints a component (and its children) into a fresh transparent image of its size.
inline juce::Image renderComponent (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

// Paints with a drawing function into a fresh transparent image.
template <typename Draw>
juce::Image renderWith (int width, int height, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

[[nodiscard]] inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

// The brightest of the pixels within `radius` of a point.
[[nodiscard]] inline float brightestNear (const juce::Image& image, juce::Point<float> at, int radius = 1)
{
    float best = 0.0f;
    const auto cx = juce::roundToInt (at.x - 0.5f), cy = juce::roundToInt (at.y - 0.5f);
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (juce::isPositiveAndBelow (x, image.getWidth()) && juce::isPositiveAndBelow (y, image.getHeight()))
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
    return best;
}

[[nodiscard]] inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Pixels of an area in a signal's own saturated colours (the waveform's orange strokes), not
// the greys of a display's background and scales.
[[nodiscard]] inline int signalPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    constexpr float signalSaturation = 0.45f, signalBrightness = 0.4f;
    int lit = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            lit += c.getSaturation() > signalSaturation && c.getBrightness() > signalBrightness ? 1 : 0;
        }
    return lit;
}

// Writes a PNG for people to look at, into the build folder (a name may hold a sub-folder).
inline bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (build_paths::binaryDir()).getChildFile ("looks");
    if (! folder.createDirectory())
        return false;
    auto file = folder.getChildFile (name);
    if (! file.getParentDirectory().createDirectory())
        return false;
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace quillmarsh::test

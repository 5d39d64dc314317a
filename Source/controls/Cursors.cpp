/*
 * Builds a mouse cursor at run time by drawing a white hand with a black outline into a small
 * transparent ARGB image.
 */
#include "controls/Cursors.h"

namespace quillmarsh::looks
{
namespace
{
constexpr int cursorSize = 16;
constexpr float outlineThickness = 1.2f;
} // namespace

juce::MouseCursor makeDraggingHandCursor()
{
    juce::Image image (juce::Image::ARGB, cursorSize, cursorSize, true);
    {
        // The inner scope ends the drawing context before the cursor takes the image.
        juce::Graphics g (image);
        juce::Path hand;
        // Four bent fingers over a palm, seen from the back, as a closed hand.
        for (int finger = 0; finger < 4; ++finger)
            hand.addRoundedRectangle (3.0f + 2.5f * (float) finger, 4.0f, 2.5f, 5.0f, 1.2f);
        hand.addRoundedRectangle (3.0f, 6.5f, 10.0f, 7.0f, 2.5f);
        hand.addRoundedRectangle (1.5f, 8.0f, 3.0f, 3.5f, 1.2f);
        g.setColour (juce::Colours::white);
        g.fillPath (hand);
        g.setColour (juce::Colours::black);
        g.strokePath (hand, juce::PathStrokeType (outlineThickness));
    }
    // The hotspot is the image's centre, (8, 8), so the hand sits around the point being dragged.
    return juce::MouseCursor (image, cursorSize / 2, cursorSize / 2);
}
} // namespace quillmarsh::looks

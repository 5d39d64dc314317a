#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh::test
{
// Where a test puts its windows: near the top left of the primary display's user area, so
// clicks land on them whatever size the screen has (xvfb-run's 1280 x 1024, a 1366 x 768
// laptop, a large desktop). Every test uses the same place: GUI tests take turns on a display
// (DisplayLock), so their windows need not stay apart.
[[nodiscard]] juce::Rectangle<int> testScreenArea();

// Bounds of the given size inside testScreenArea(), a small margin from its top left when
// there is room; a window larger than the area starts at the area's own corner.
[[nodiscard]] juce::Rectangle<int> placedOnScreen (int width, int height);

// Moves a window-to-be (before or after addToDesktop) to placedOnScreen of its own size.
void placeOnScreen (juce::Component& window);
} // namespace quillmarsh::test

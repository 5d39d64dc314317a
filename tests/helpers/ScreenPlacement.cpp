#include "helpers/ScreenPlacement.h"

namespace quillmarsh::test
{
namespace
{
// Keeps windows clear of the screen's very edge, where some X servers put nothing clickable.
constexpr int screenMargin = 20;
// Without a display JUCE knows no screen; a common small desktop is assumed.
const juce::Rectangle<int> fallbackArea { 0, 0, 1280, 1024 };
} // namespace

juce::Rectangle<int> testScreenArea()
{
    if (const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (! primary->userArea.isEmpty())
            return primary->userArea;
    return fallbackArea;
}

juce::Rectangle<int> placedOnScreen (int width, int height)
{
    const auto area = testScreenArea();
    const int x = area.getX() + juce::jmax (0, juce::jmin (screenMargin, area.getWidth() - width));
    const int y = area.getY() + juce::jmax (0, juce::jmin (screenMargin, area.getHeight() - height));
    return { x, y, width, height };
}

void placeOnScreen (juce::Component& window)
{
    window.setBounds (placedOnScreen (window.getWidth(), window.getHeight()));
}
} // namespace quillmarsh::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh::test
{
// A mouse event on a component, in its own coordinates, for calling its handlers directly.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::Point<float> mouseDownPosition, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, mouseDownPosition, now, clicks, dragged);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    return mouseEventAt (component, position, position);
}
} // namespace quillmarsh::test

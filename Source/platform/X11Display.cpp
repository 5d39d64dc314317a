// The framework's own X11 declarations (its display connection and the X calls it loads).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/X11Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh
{
_XDisplay* frameworkDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
#else
    return nullptr;
#endif
}
} // namespace quillmarsh

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillmarsh::looks
{
// A closed hand for dragging a picture, drawn by us: JUCE 7's own dragging-hand cursor is
// decoded from an embedded GIF by a decoder that reads outside its table.
[[nodiscard]] juce::MouseCursor makeDraggingHandCursor();
} // namespace quillmarsh::looks

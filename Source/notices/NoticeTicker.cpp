/*
 * Builds the ticker line from the notices in the order given, skipping those without a title.
 */
#include "notices/NoticeTicker.h"

namespace quillmarsh::notices
{
juce::String buildTickerText (const std::vector<ServerMessage>& messages)
{
    juce::StringArray entries;
    for (const auto& m : messages)
    {
        if (m.title.isEmpty())
            continue;

        auto entry = "[Server] " + m.title;
        // Content that already contains the title is left out, so the title alone appears.
        if (m.content.isNotEmpty() && m.content != m.title && ! m.content.contains (m.title))
            entry << ": " << m.content;
        entries.add (entry);
    }
    return entries.joinIntoString (" | ");
}
} // namespace quillmarsh::notices

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quillmarsh::notices
{
// Reads an RSS date ("Fri, 20 Sep 2025 22:30:00 GMT", "20 Sep 25 22:30 +0200"): optional day
// name, day, month name, 2- or 4-digit year, hh:mm[:ss] and a zone (UT, GMT, UTC, Z, the North
// American zones or +hhmm/-hhmm). Nothing for anything else or an impossible date.
[[nodiscard]] std::optional<juce::Time> parseRfc822Date (const juce::String& text);
} // namespace quillmarsh::notices

#pragma once

#include "notices/NoticeReply.h"

#include <vector>

namespace quillmarsh::notices
{
// The ticker's one line: "[Server] title" per notice with a title, ": content" when the content
// adds something, entries joined with " | ".
[[nodiscard]] juce::String buildTickerText (const std::vector<ServerMessage>& messages);
} // namespace quillmarsh::notices

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quillmarsh::notices
{
// One notice of the maker's server, as the editor keeps it in its list.
struct ServerMessage
{
    juce::String id;
    juce::String title;
    juce::String content;
    juce::String link; // an address LinkOpener accepts, or empty
    juce::String date;
    bool isUpdate = false;
    bool isImportant = false;
    int priority = 0;

    bool operator== (const ServerMessage&) const = default;
};

// Limits on what a reply may hold: whatever the server sends, parsing stays small and shallow.
namespace limits
{
inline constexpr int maxNestingDepth = 32; // juce::JSON::parse recurses once per level
// juce::JSON::parse reads an integer into 64 bits and an exponent into 32 bits unchecked.
inline constexpr int maxIntegerDigits = 18;
inline constexpr int maxExponentDigits = 9;
inline constexpr int maxNotices = 100;
inline constexpr int maxIdLength = 128;
inline constexpr int maxTitleLength = 256;
inline constexpr int maxContentLength = 4096;
inline constexpr int maxDateLength = 64;
inline constexpr int maxLinkLength = 2048;
} // namespace limits

enum class ReplyStatus
{
    ok,
    invalidJson,     // not a JSON object, nested deeper than the limit, or a number too long to read
    unsuccessful,    // "success" missing or false
    noMessagesArray
};

struct ParsedReply
{
    ReplyStatus status = ReplyStatus::invalidJson;
    std::vector<ServerMessage> messages; // sorted by priority, highest first; only when ok
};

// Reads a reply body: the checks, the conversions of each notice's fields, the caps and the sort.
[[nodiscard]] ParsedReply parseReply (const juce::String& body);

// The log line of a rejected reply ("Server messages: ...").
[[nodiscard]] juce::String logLineFor (ReplyStatus status);

// Whether brackets and braces outside strings nest deeper than maxDepth; checked before the
// recursive parser sees the text.
[[nodiscard]] bool nestsDeeperThan (const juce::String& json, int maxDepth);
// Whether a number outside the strings has an integer part or an exponent with more digits
// than the recursive parser reads without overflowing.
[[nodiscard]] bool holdsNumberTooLongToRead (const juce::String& json);

// Highest priority first; the same input always comes out in the same order.
void sortByPriority (std::vector<ServerMessage>& messages);

// One notice from a reply element, with the reply table's conversions and the caps.
[[nodiscard]] ServerMessage messageFromJson (const juce::var& element);
} // namespace quillmarsh::notices

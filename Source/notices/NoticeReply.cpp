/*
 * Turns a server's reply text into a bounded, sorted list of notices, or a status saying why it
 * was rejected. parseReply first runs two scans over the raw text, both built on
 * anyOutsideStrings, because the JSON parser must not meet deep nesting or overlong numbers. Only
 * then does it parse, check the envelope, convert up to the permitted number of elements through
 * messageFromJson and sort them.
 */
#include "notices/NoticeReply.h"

#include "platform/LinkOpener.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmarsh::notices
{
namespace
{
juce::String textOf (const juce::var& value, int maxLength)
{
    // Numbers become text too, so an id of 7 is stored as "7"; longer text is cut, not rejected.
    return value.toString().substring (0, maxLength);
}

// A fraction is dropped; values beyond the 32-bit range stop at its ends.
int priorityOf (const juce::var& value)
{
    if (value.isDouble())
    {
        // NaN has to be caught before the cast, since converting it to int is undefined. Otherwise
        // 2.9 becomes 2 and 1e12 becomes 2147483647.
        const auto d = static_cast<double> (value);
        if (std::isnan (d))
            return 0;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
    }
    return static_cast<int> (value);
}

juce::String linkOf (const juce::var& value)
{
    const auto text = value.toString().trim();
    // An overlong link is dropped whole, because a shortened one would be a different address.
    if (text.length() > limits::maxLinkLength || ! LinkOpener::isAcceptableWebLink (text))
        return {};
    return text;
}
} // namespace

namespace
{
// Calls visit with each character that stands outside a JSON string, in order, until visit
// returns true; returns whether it did.
template <typename Visit>
bool anyOutsideStrings (const juce::String& json, Visit&& visit)
{
    bool inString = false;
    bool escaped = false;

    for (auto p = json.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (inString)
        {
            // The character after a backslash is skipped, so in "a\"[" the middle quote does not
            // end the string and the bracket stays hidden from visit.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (visit (c))
            return true;
    }
    return false;
}
} // namespace

bool nestsDeeperThan (const juce::String& json, int maxDepth)
{
    int depth = 0;
    return anyOutsideStrings (json, [&depth, maxDepth] (juce::juce_wchar c)
    {
        // With a limit of 32, the 32nd open level passes and the 33rd stops the scan.
        if (c == '[' || c == '{')
            return ++depth > maxDepth;
        // The check for a positive depth keeps stray closers from going negative and hiding later
        // nesting.
        if ((c == ']' || c == '}') && depth > 0)
            --depth;
        return false;
    });
}

bool holdsNumberTooLongToRead (const juce::String& json)
{
    enum class Part { integer, fraction, exponent };
    int run = 0;
    auto part = Part::integer;
    juce::juce_wchar previous = 0, beforePrevious = 0;
    return anyOutsideStrings (json, [&] (juce::juce_wchar c)
    {
        const bool digit = c >= '0' && c <= '9';
        if (digit && run == 0)
        {
            // The kind of number part is fixed at the first digit of a run, from the one or two
            // characters before it. In 1.5e-12 the 1 is an integer, the 5 a fraction, and 12 an
            // exponent because "e-" precedes it.
            const bool exponentSign = (previous == '-' || previous == '+') && (beforePrevious == 'e' || beforePrevious == 'E');
            part = previous == '.' ? Part::fraction
                 : (previous == 'e' || previous == 'E' || exponentSign) ? Part::exponent
                                                                        : Part::integer;
        }
        // Any non-digit ends the run. The history below is updated last, since the test above
        // needs the characters before c.
        run = digit ? run + 1 : 0;
        beforePrevious = previous;
        previous = c;
        // Digits of a fraction beyond a double's precision are skipped by the reader.
        return (part == Part::integer && run > limits::maxIntegerDigits)
            || (part == Part::exponent && run > limits::maxExponentDigits);
    });
}

ServerMessage messageFromJson (const juce::var& element)
{
    ServerMessage m;
    // An element that is not an object yields a blank notice, which parseReply still adds to the
    // list.
    if (element.getDynamicObject() == nullptr)
        return m;

    m.id = textOf (element["id"], limits::maxIdLength);
    m.title = textOf (element["title"], limits::maxTitleLength);
    m.content = textOf (element["content"], limits::maxContentLength);
    m.link = linkOf (element["link"]);
    m.date = textOf (element["date"], limits::maxDateLength);
    m.isUpdate = static_cast<bool> (element["isUpdate"]);
    m.isImportant = static_cast<bool> (element["isImportant"]);
    m.priority = priorityOf (element["priority"]);
    return m;
}

void sortByPriority (std::vector<ServerMessage>& messages)
{
    // The strict comparison is what std::sort requires. The sort is not stable, so notices of
    // equal priority may leave the server's order.
    std::sort (messages.begin(), messages.end(), [] (const ServerMessage& a, const ServerMessage& b)
               { return a.priority > b.priority; });
}

ParsedReply parseReply (const juce::String& body)
{
    ParsedReply reply;
    // Returning here keeps the default status, invalidJson; the same holds for the object check
    // after the parse.
    if (nestsDeeperThan (body, limits::maxNestingDepth) || holdsNumberTooLongToRead (body))
        return reply;

    const auto root = juce::JSON::parse (body);
    if (root.getDynamicObject() == nullptr)
        return reply;

    if (! root.hasProperty ("success") || ! static_cast<bool> (root["success"]))
    {
        reply.status = ReplyStatus::unsuccessful;
        return reply;
    }

    const auto* array = root["messages"].getArray();
    if (array == nullptr)
    {
        reply.status = ReplyStatus::noMessagesArray;
        return reply;
    }

    // The cap applies before the sort: of 150 notices the first 100 in reply order are kept,
    // whatever the priority of the rest.
    const auto count = juce::jmin (array->size(), limits::maxNotices);
    reply.messages.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
        reply.messages.push_back (messageFromJson (array->getReference (i)));

    sortByPriority (reply.messages);
    reply.status = ReplyStatus::ok;
    return reply;
}

juce::String logLineFor (ReplyStatus status)
{
    switch (status)
    {
        case ReplyStatus::invalidJson:     return "Server messages: Invalid JSON response";
        case ReplyStatus::unsuccessful:    return "Server messages: Server returned success=false or invalid response";
        case ReplyStatus::noMessagesArray: return "Server messages: No messages array in response";
        case ReplyStatus::ok:              break;
    }
    return {};
}
} // namespace quillmarsh::notices

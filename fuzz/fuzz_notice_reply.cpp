// A reply of the notice server, as its bytes arrive: read twice to the same result, and every
// notice it yields within the caps, its link one the link opener accepts, highest priority first.

#include "FuzzSupport.h"

#include "notices/NoticeReply.h"
#include "platform/LinkOpener.h"

using namespace quillmarsh;
using namespace quillmarsh::notices;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();

    // The body becomes text as the fetch makes it, from the stream the bytes were read into.
    juce::MemoryOutputStream received;
    received.write (data, size);
    const auto body = juce::String::createStringFromData (received.getData(), (int) received.getDataSize());

    const auto reply = parseReply (body);
    const auto again = parseReply (body);
    fuzz::check (reply.status == again.status && reply.messages == again.messages, "the same reply read differently");

    if (reply.status != ReplyStatus::ok)
    {
        fuzz::check (reply.messages.empty(), "a refused reply yields notices");
        fuzz::check (logLineFor (reply.status).startsWith ("Server messages"), "a refused reply has no log line");
        return 0;
    }

    fuzz::check ((int) reply.messages.size() <= limits::maxNotices, "more notices than the cap");
    for (size_t i = 0; i < reply.messages.size(); ++i)
    {
        const auto& m = reply.messages[i];
        fuzz::check (m.id.length() <= limits::maxIdLength && m.title.length() <= limits::maxTitleLength
                         && m.content.length() <= limits::maxContentLength && m.date.length() <= limits::maxDateLength,
                     "a field longer than its cap");
        fuzz::check (m.link.isEmpty() || (m.link.length() <= limits::maxLinkLength && LinkOpener::isAcceptableWebLink (m.link)),
                     "a link the opener refuses: " + m.link);
        fuzz::check (i == 0 || reply.messages[i - 1].priority >= m.priority, "notices out of priority order");
    }
    return 0;
}

/*
 * Turns RSS text into a growing list of news items and reports the new ones through a callback.
 * The reader goes line by line: it collects what lies between an item's opening and closing tags,
 * cuts the fields out, drops items that have no title or are already kept, and appends the rest in
 * feed order. The time of the previous reading decides which later items count as new, so it is
 * replaced after the loop. A repeating timer sends the compiled-in text down the same path;
 * nothing here contacts the stored feed address.
 */
#include "notices/NewsFeedManager.h"

#include "notices/Rfc822Date.h"
#include "platform/WebAddresses.h"

namespace
{
struct Element
{
    const char* open;
    const char* close;
};

constexpr Element titleElement { "<title>", "</title>" };
constexpr Element descriptionElement { "<description>", "</description>" };
constexpr Element linkElement { "<link>", "</link>" };
constexpr Element pubDateElement { "<pubDate>", "</pubDate>" };

constexpr const char* cdataOpen = "<![CDATA[";
constexpr const char* cdataClose = "]]>";

// The trimmed text between an element's first opening and first closing tag, or empty.
juce::String elementText (const juce::String& itemText, const Element& element)
{
    // Positions count characters and strlen counts bytes; the two agree because the tags are plain
    // ASCII. If the text starts with a title element around " Hi ", start is 0 and end is 11, so
    // characters 7 to 10 are cut out and trimmed to "Hi".
    const auto start = itemText.indexOf (element.open);
    const auto end = itemText.indexOf (element.close);
    if (start < 0 || end < 0)
        return {};
    return itemText.substring (start + (int) std::strlen (element.open), end).trim();
}

juce::String stripTags (juce::String text)
{
    while (text.containsChar ('<'))
    {
        const auto s = text.indexOfChar ('<');
        const auto e = text.indexOfChar (s, '>');
        // An unclosed bracket would keep the loop condition true for good, so the rest of the text
        // stays as it is.
        if (e < 0)
            break;
        text = text.substring (0, s) + text.substring (e + 1);
    }
    return text;
}

juce::String decodeEntities (const juce::String& text)
{
    return text.replace ("&amp;", "&")
        .replace ("&lt;", "<")
        .replace ("&gt;", ">")
        .replace ("&quot;", "\"")
        .replace ("&#39;", "'")
        .replace ("&nbsp;", " ");
}

// Matches parts of words too, so "news" counts as "new". The words must be lower case, since the
// text already is.
bool mentionsAny (const juce::String& lowerText, std::initializer_list<const char*> words)
{
    for (const auto* w : words)
        if (lowerText.contains (w))
            return true;
    return false;
}

// The item tags need lines of their own: parseRSSFeed drops whatever shares a line with them. The
// channel's own title and link lie outside an item and are skipped.
juce::String makeBuiltInFeedText()
{
    const juce::String page = quillmarsh::web::forumNoticePage;
    return "\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\">\n"
           "    <channel>\n"
           "        <title>Quillmarsh Notice</title>\n"
           "        <link>" + page + "</link>\n"
           "        <description>Quillmarsh plugin updates and announcements</description>\n"
           "        <item>\n"
           "            <title>Welcome! New Update Available</title>\n"
           "            <description><![CDATA[Quillmarsh v1.0.2 has been released with new features and improvements. "
           "Check out the latest updates and enhancements to the plugin.]]></description>\n"
           "            <link>" + page + "</link>\n"
           "            <pubDate>Fri, 20 Sep 2025 22:30:00 GMT</pubDate>\n"
           "        </item>\n"
           "    </channel>\n"
           "</rss>\n"
           "    ";
}
} // namespace

// Starts the timer but reads nothing yet; unless the owner calls parseRSSFeed, the first reading
// comes when the first interval ends.
NewsFeedManager::NewsFeedManager() : feedUrl (quillmarsh::web::forumNoticeFeed)
{
    startTimer (refreshIntervalMs);
}

NewsFeedManager::~NewsFeedManager()
{
    stopTimer();
}

const juce::String& NewsFeedManager::builtInFeedText()
{
    static const auto text = makeBuiltInFeedText();
    return text;
}

void NewsFeedManager::timerCallback()
{
    parseRSSFeed (builtInFeedText());
}

juce::String NewsFeedManager::extractCDATA (const juce::String& text)
{
    const auto start = text.indexOf (cdataOpen);
    const auto end = text.indexOf (cdataClose);
    if (start < 0 || end < 0)
        return text;
    return text.substring (start + (int) std::strlen (cdataOpen), end).trim();
}

NewsFeedManager::NewsItem NewsFeedManager::buildItem (const juce::String& itemText) const
{
    NewsItem item;
    item.title = extractCDATA (elementText (itemText, titleElement));
    // The CDATA wrapper has to go first: stripTags would take it for a tag and cut the text up to
    // the next closing bracket. Entities come last, so escaped angle brackets end up as visible
    // characters instead of being stripped.
    item.description = decodeEntities (stripTags (extractCDATA (elementText (itemText, descriptionElement)))).trim();
    item.link = elementText (itemText, linkElement);
    item.pubDate = elementText (itemText, pubDateElement);

    const auto t = item.title.toLowerCase();
    const auto d = item.description.toLowerCase();
    item.isUpdate = mentionsAny (t, { "update", "new" }) || mentionsAny (d, { "update", "new" });
    item.isImportant = mentionsAny (t, { "important", "urgent" }) || mentionsAny (d, { "important", "urgent" });
    return item;
}

bool NewsFeedManager::isNewSincePreviousReading (const juce::String& pubDate, bool firstReading, juce::Time previous) const
{
    if (firstReading)
        return true;

    // Dates are compared as times; an unreadable date counts as new on the first reading only.
    const auto published = quillmarsh::notices::parseRfc822Date (pubDate);
    // Strictly later: an item dated exactly at the previous reading is not new.
    return published.has_value() && *published > previous;
}

bool NewsFeedManager::isKept (const NewsItem& item) const
{
    for (const auto& kept : newsItems)
        if (kept.isSameItemAs (item))
            return true;
    return false;
}

void NewsFeedManager::parseRSSFeed (const juce::String& rssText)
{
    // Both values are saved now because this reading overwrites them at its end.
    const bool firstReading = lastCheckTime.isEmpty();
    const auto previous = lastCheckMoment;

    juce::StringArray lines;
    lines.addLines (rssText);

    juce::String currentItem;
    bool inItem = false;

    for (const auto& line : lines)
    {
        // A second opening tag before a closing one starts over and drops the lines gathered so
        // far.
        if (line.contains ("<item>"))
        {
            currentItem.clear();
            inItem = true;
            continue;
        }

        if (! line.contains ("</item>"))
        {
            if (inItem)
                currentItem << line << "\n";
            continue;
        }

        if (! inItem)
            continue;
        inItem = false;

        if (currentItem.isEmpty())
            continue;

        auto item = buildItem (currentItem);
        // Items are appended as they are found, so a duplicate within the same text is caught here
        // as well.
        if (item.title.isEmpty() || isKept (item))
            continue;

        item.isNew = isNewSincePreviousReading (item.pubDate, firstReading, previous);
        if (item.isNew)
            hasNewItems = true;
        newsItems.push_back (std::move (item));
    }

    // Updated even when no item was found, and before the callbacks, so a reading started from a
    // callback no longer counts as the first.
    lastCheckMoment = juce::Time::getCurrentTime();
    lastCheckTime = lastCheckMoment.toString (true, true);

    // Without a callback the items are still kept and marked. hasNewItems and isNew are not
    // cleared here, so later readings report the kept new items again.
    if (! hasNewItems || ! onNewsItem)
        return;

    // A copy of each item: the callback runs while the list is walked.
    const auto count = newsItems.size();
    // An index stays usable when a callback makes the vector reallocate. Items appended meanwhile
    // lie beyond count and are left out, and the size check ends the walk if some were removed.
    for (size_t i = 0; i < count && i < newsItems.size(); ++i)
        if (newsItems[i].isNew)
        {
            const auto item = newsItems[i];
            onNewsItem (item);
        }
}

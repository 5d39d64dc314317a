// A news feed text: every item kept has a title and is kept once, and reading the same text
// again keeps nothing more.

#include "FuzzSupport.h"

#include "notices/NewsFeedManager.h"

using namespace quillmarsh;

// Sets three results of one parse against each other: the list of kept items, the hasNewItems flag
// and the number of onNewsItem calls.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::initialise();

    const auto text = fuzz::textFrom (std::string (reinterpret_cast<const char*> (data), size));
    NewsFeedManager feed;
    int reported = 0;
    feed.onNewsItem = [&reported] (const NewsFeedManager::NewsItem&) { ++reported; };

    feed.parseRSSFeed (text);
    const auto kept = feed.newsItems.size();

    int fresh = 0;
    for (size_t i = 0; i < kept; ++i)
    {
        const auto& item = feed.newsItems[i];
        fuzz::check (item.title.isNotEmpty(), "an item without a title was kept");
        fresh += item.isNew ? 1 : 0;
        // Looks only at earlier items, so each pair is compared once: item 2 with items 0 and 1.
        for (size_t j = 0; j < i; ++j)
            fuzz::check (! feed.newsItems[j].isSameItemAs (item), "an item was kept twice: " + item.title);
    }
    fuzz::check (feed.hasNewItems == (fresh > 0), "new items and the new flag disagree");
    // The count is read right after parseRSSFeed() returns, so the callback has to come during the
    // parse, not later from a message loop.
    fuzz::check (reported == fresh, "new items were not reported once each");

    feed.parseRSSFeed (text);
    fuzz::check (feed.newsItems.size() == kept, "reading the same feed again kept more items");
    return 0;
}

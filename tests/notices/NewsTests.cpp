// The news feed reader, its dates, and the news panel's labels and buttons.

#include "notices/NewsFeedManager.h"
#include "notices/NewsPanel.h"
#include "notices/Rfc822Date.h"
#include "platform/WebAddresses.h"

#include "helpers/LaunchRecorder.h"

#include <gtest/gtest.h>

#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace news_tests
{

using namespace quillmarsh::notices;
using namespace quillmarsh::test;
using Item = NewsFeedManager::NewsItem;

namespace
{
const juce::String builtInDescription = "Quillmarsh v1.0.2 has been released with new features and improvements. "
                                        "Check out the latest updates and enhancements to the plugin.";

// The channel has a title and link of its own, so a reader that took tags outside an item would
// give a wrong result.
juce::String feedWith (const juce::String& items)
{
    return "<rss version=\"2.0\">\n  <channel>\n    <title>Channel title</title>\n    <link>https://example.com/</link>\n"
           + items + "  </channel>\n</rss>\n";
}

// An empty argument leaves its whole element out, not just its text. Each tag gets its own line,
// because the reader is expected to keep nothing from an item opened and closed on one line. Text
// goes in unescaped, so cases can pass CDATA, tags and entities.
juce::String item (const juce::String& title, const juce::String& description = "plain", const juce::String& pubDate = {},
                   const juce::String& link = "https://example.com/item")
{
    juce::String text = "    <item>\n";
    if (title.isNotEmpty())
        text << "      <title>" << title << "</title>\n";
    if (description.isNotEmpty())
        text << "      <description>" << description << "</description>\n";
    if (link.isNotEmpty())
        text << "      <link>" << link << "</link>\n";
    if (pubDate.isNotEmpty())
        text << "      <pubDate>" << pubDate << "</pubDate>\n";
    return text + "    </item>\n";
}

// An RSS date a number of hours from now.
juce::String rssDateFromNow (double hours)
{
    // Local clock time goes with the local offset, so the text names the right moment in any time
    // zone. An offset of 19800 seconds gives +0530: 19800 / 3600 is 5, and the 1800 seconds left
    // are 30 minutes. The sign is written once, apart from the digits.
    const auto t = juce::Time::getCurrentTime() + juce::RelativeTime::hours (hours);
    return t.formatted ("%d %b %Y %H:%M:%S ") + (t.getUTCOffsetSeconds() >= 0 ? "+" : "-")
           + juce::String (std::abs (t.getUTCOffsetSeconds()) / 3600).paddedLeft ('0', 2)
           + juce::String (std::abs (t.getUTCOffsetSeconds()) % 3600 / 60).paddedLeft ('0', 2);
}
} // namespace

TEST (NewsFeedReader, BuiltInFeedGivesOneNewUpdateItem)
{
    NewsFeedManager manager;
    EXPECT_EQ (manager.getTimerInterval(), 1800000);
    EXPECT_EQ (manager.feedUrl, juce::String (quillmarsh::web::forumNoticePage) + "feed/");

    manager.parseRSSFeed (NewsFeedManager::builtInFeedText());
    ASSERT_EQ (manager.newsItems.size(), 1u);
    const auto& i = manager.newsItems[0];
    EXPECT_EQ (i.title, "Welcome! New Update Available");
    EXPECT_EQ (i.description, builtInDescription);
    EXPECT_EQ (i.description.length(), 132);
    EXPECT_EQ (i.link, quillmarsh::web::forumNoticePage);
    EXPECT_EQ (i.pubDate, "Fri, 20 Sep 2025 22:30:00 GMT");
    EXPECT_TRUE (i.isUpdate);
    EXPECT_FALSE (i.isImportant);
    // New whatever its date says, because no reading came before this one.
    EXPECT_TRUE (i.isNew);
    EXPECT_TRUE (manager.hasNewItems);
    EXPECT_TRUE (manager.lastCheckTime.isNotEmpty());
}

TEST (NewsFeedReader, ReadingTheSameFeedAgainKeepsOneItem)
{
    NewsFeedManager manager;
    manager.parseRSSFeed (NewsFeedManager::builtInFeedText());
    std::vector<Item> reported;
    // Set after the first reading, which therefore goes unreported. The two readings below report
    // the item once each, so timerCallback has to finish a reading of its own before it returns.
    manager.onNewsItem = [&] (const Item& i) { reported.push_back (i); };

    manager.parseRSSFeed (NewsFeedManager::builtInFeedText());
    manager.timerCallback();
    EXPECT_EQ (manager.newsItems.size(), 1u);
    EXPECT_EQ (reported.size(), 2u) << "each reading reports the one kept new item once";
}

TEST (NewsFeedReader, ItemFieldsAsTheReaderTableSays)
{
    struct Case
    {
        const char* name;
        juce::String items;
        int kept;
        std::function<void (const Item&)> check;
    };
    // In the &amp;lt; row, &amp; has to be decoded first: the text becomes &lt; and then <, while
    // the other order would leave &lt; standing. An item without a title is dropped even though it
    // has a link. A stray close must neither add an item nor spoil the next one.
    const Case cases[] = {
        { "CDATA title with spaces", item ("<![CDATA[  Spaced title  ]]>"), 1,
          [] (const Item& i) { EXPECT_EQ (i.title, "Spaced title"); } },
        { "title markup and entities kept", item ("A <b>bold</b> &amp; title"), 1,
          [] (const Item& i) { EXPECT_EQ (i.title, "A <b>bold</b> &amp; title"); } },
        { "&amp;lt; becomes <", item ("T", "x &amp;lt; y"), 1, [] (const Item& i) { EXPECT_EQ (i.description, "x < y"); } },
        { "bold tags dropped", item ("T", "a <b>word</b> here"), 1, [] (const Item& i) { EXPECT_EQ (i.description, "a word here"); } },
        { "six entities", item ("T", "&quot;q&quot; &#39;s&#39; &gt;&nbsp;&lt;"), 1,
          [] (const Item& i) { EXPECT_EQ (i.description, "\"q\" 's' > <"); } },
        { "unclosed markup kept", item ("T", "a <b>b</b> c < d"), 1, [] (const Item& i) { EXPECT_EQ (i.description, "a b c < d"); } },
        { "URGENT title is important", item ("URGENT fix"), 1,
          [] (const Item& i) { EXPECT_TRUE (i.isImportant); EXPECT_FALSE (i.isUpdate); } },
        { "News in a description is an update", item ("Hello", "Some News"), 1, [] (const Item& i) { EXPECT_TRUE (i.isUpdate); } },
        { "only a description: dropped", item ("", "text only"), 0, {} },
        { "item open and close on one line", "    <item><title>One line</title></item>\n", 0, {} },
        { "stray close", "    </item>\n" + item ("After"), 1, [] (const Item& i) { EXPECT_EQ (i.title, "After"); } },
        { "missing link and date", item ("T", "d", {}, {}), 1,
          [] (const Item& i) { EXPECT_EQ (i.link, ""); EXPECT_EQ (i.pubDate, ""); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A manager keeps its items from one reading to the next, so each case needs its own for
        // the count and the first item to be right.
        NewsFeedManager manager;
        manager.parseRSSFeed (feedWith (c.items));
        ASSERT_EQ ((int) manager.newsItems.size(), c.kept);
        if (c.kept > 0 && c.check)
            c.check (manager.newsItems.front());
    }
}

TEST (NewsFeedReader, LaterReadingsMarkOnlyItemsPublishedSinceThePreviousOneNew)
{
    NewsFeedManager manager;
    manager.parseRSSFeed (feedWith (item ("First", "plain", "Fri, 20 Sep 2025 22:30:00 GMT")));
    ASSERT_TRUE (manager.newsItems[0].isNew) << "everything is new on the first reading";

    // New means published after the moment of the previous reading, not after the newest item
    // seen: Old is dated nine and a half hours after First and still isn't new. Future is two
    // hours ahead, so it stays later than that reading however slow the machine.
    manager.parseRSSFeed (feedWith (item ("Old", "plain", "Sat, 21 Sep 2025 08:00:00 GMT")
                                    + item ("Future", "plain", rssDateFromNow (2.0))
                                    + item ("Undated", "plain", {})
                                    + item ("Unreadable", "plain", "20 Sep 2025 10:30:00pm")));
    // The second feed's items join the one already kept, 1 + 4 = 5, and follow it in feed order.
    ASSERT_EQ (manager.newsItems.size(), 5u);
    EXPECT_FALSE (manager.newsItems[1].isNew) << "an older date than the previous reading, compared as times";
    EXPECT_TRUE (manager.newsItems[2].isNew);
    EXPECT_FALSE (manager.newsItems[3].isNew) << "an empty date is new on the first reading only";
    EXPECT_FALSE (manager.newsItems[4].isNew);
}

TEST (NewsFeedReader, EmptyFeedKeepsNothingButRecordsTheReading)
{
    NewsFeedManager manager;
    manager.parseRSSFeed ({});
    EXPECT_TRUE (manager.newsItems.empty());
    EXPECT_FALSE (manager.hasNewItems);
    EXPECT_TRUE (manager.lastCheckTime.isNotEmpty());
}

TEST (NewsFeedReader, ExtractsCdataOrLeavesTheText)
{
    // The inner text is trimmed and what surrounds the section is lost. Without a section nothing
    // is trimmed, so both outer spaces come back.
    EXPECT_EQ (NewsFeedManager::extractCDATA ("before <![CDATA[ inner ]]> after"), "inner");
    EXPECT_EQ (NewsFeedManager::extractCDATA (" no section "), " no section ");
}

TEST (NewsDates, ReadsRfc822DatesAndRefusesTheRest)
{
    // juce::Time counts months from 0, so September is passed as 8. The false at the end makes it
    // take the fields as UTC.
    const auto utc = [] (int y, int mo, int d, int h, int mi, int s)
    { return juce::Time (y, mo - 1, d, h, mi, s, 0, false).toMilliseconds(); };

    // The zone is taken off to reach UTC: midnight on 1 March at +0200 is 22:00 on 28 February,
    // and noon EST is 17:00. Two-digit years 99 and 25 give 1999 and 2025. Days a month doesn't
    // have are refused, not rolled over into the next month. The weekday must be a known name but
    // need not fit the date: 20 September 2025 is a Saturday, yet Fri is accepted.
    const struct
    {
        const char* text;
        std::optional<juce::int64> ms;
    } cases[] = {
        { "Fri, 20 Sep 2025 22:30:00 GMT", utc (2025, 9, 20, 22, 30, 0) },
        { "20 Sep 2025 22:30:00 GMT", utc (2025, 9, 20, 22, 30, 0) },
        { "fri, 20 sep 2025 22:30 ut", utc (2025, 9, 20, 22, 30, 0) },
        { "Sat, 1 Mar 2025 00:00:00 +0200", utc (2025, 2, 28, 22, 0, 0) },
        { "Sat, 1 Mar 2025 00:00:00 -0130", utc (2025, 3, 1, 1, 30, 0) },
        { "Tue, 29 Feb 2028 12:00:00 EST", utc (2028, 2, 29, 17, 0, 0) },
        { "1 Jan 99 00:00:00 Z", utc (1999, 1, 1, 0, 0, 0) },
        { "1 Jan 25 00:00:00 PDT", utc (2025, 1, 1, 7, 0, 0) },
        { "", std::nullopt },
        { "20 Sep 2025 10:30:00pm", std::nullopt },
        { "2025-09-20T22:30:00Z", std::nullopt },
        { "Fri, 20 Sep 2025 22:30:00", std::nullopt },
        { "Fri, 20 Sep 2025 22:30:00 XYZ", std::nullopt },
        { "Fri, 31 Sep 2025 22:30:00 GMT", std::nullopt },
        { "Fri, 29 Feb 2025 22:30:00 GMT", std::nullopt },
        { "Fri, 20 Sep 2025 24:00:00 GMT", std::nullopt },
        { "Fri, 20 Sep 2025 22:60:00 GMT", std::nullopt },
        { "Fry, 20 Sep 2025 22:30:00 GMT", std::nullopt },
        { "Fri, 20 Sept 2025 22:30:00 GMT", std::nullopt },
        { "Fri, 20 Sep 2025 22:30:00 +2500", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseRfc822Date (c.text);
        ASSERT_EQ (parsed.has_value(), c.ms.has_value()) << c.text;
        if (parsed.has_value())
        {
            EXPECT_EQ (parsed->toMilliseconds(), *c.ms) << c.text;
        }
    }
}

//==============================================================================
TEST (NewsPanel, ShowsTheBuiltInItemAfterConstruction)
{
    // Nothing is called between construction and the checks, so the constructor itself must read
    // the feed and fill the labels.
    NewsPanel panel;
    ASSERT_NE (panel.newsFeedManager, nullptr);
    EXPECT_EQ (panel.newsTitleLabel.getText(), juce::String::fromUTF8 ("\xf0\x9f\x93\xa2 Welcome! New Update Available"));
    const auto body = panel.newsContentLabel.getText();
    // The first sentence and its space take 72 of the 132 characters, so a cut after 100 leaves 28
    // of the second, which end exactly with the word updates.
    EXPECT_EQ (body, builtInDescription.substring (0, 100) + "...");
    EXPECT_TRUE (body.endsWith ("latest updates..."));
    EXPECT_EQ (panel.visitForumButton.getButtonText(), "Visit Forum");
    EXPECT_EQ (panel.refreshNewsButton.getButtonText(), "Refresh");
    EXPECT_EQ (panel.newsTitleLabel.findColour (juce::Label::textColourId), juce::Colour (0xff90ee90));
    EXPECT_EQ (panel.newsContentLabel.findColour (juce::Label::textColourId), juce::Colour (0xff98fb98));
    EXPECT_EQ (panel.visitForumButton.findColour (juce::TextButton::buttonColourId), juce::Colours::darkblue);
    EXPECT_EQ (panel.refreshNewsButton.findColour (juce::TextButton::buttonColourId), juce::Colours::darkgreen);
}

TEST (NewsPanel, CutsDescriptionsAfterAHundredCharacters)
{
    const auto hundred = juce::String::repeatedString ("d", 100);
    EXPECT_EQ (NewsPanel::shortenedDescription (hundred), hundred);
    EXPECT_EQ (NewsPanel::shortenedDescription (hundred + "e"), hundred + "...");
    EXPECT_EQ (NewsPanel::shortenedDescription (hundred + "e").length(), 103);
    // Padding one character with itself to 101 puts the text one over the limit. Each takes three
    // bytes in UTF-8, so a cut after 100 bytes would keep only 33 whole characters.
    const auto korean = juce::String::fromUTF8 ("\xea\xb0\x80").paddedRight (juce::String::fromUTF8 ("\xea\xb0\x80")[0], 101);
    EXPECT_EQ (NewsPanel::shortenedDescription (korean).length(), 103) << "counted in characters, not bytes";
}

TEST (NewsPanel, EmptyFeedShowsTheDefaultTexts)
{
    NewsPanel panel;
    // A new panel already holds the built-in item, so the list is emptied by hand. Clearing it
    // doesn't touch the labels, hence the call that follows.
    panel.newsFeedManager->newsItems.clear();
    panel.updateNewsDisplay();
    EXPECT_EQ (panel.newsTitleLabel.getText(), juce::String::fromUTF8 ("\xf0\x9f\x93\xa2 Quillmarsh News"));
    EXPECT_EQ (panel.newsContentLabel.getText(), "No news available");
}

TEST (NewsPanel, RefreshThreeTimesKeepsOneItemAndTheLabels)
{
    NewsPanel panel;
    const auto title = panel.newsTitleLabel.getText();
    const auto body = panel.newsContentLabel.getText();
    // Calling onClick runs the handler at once, with no mouse event. Each refresh meets the same
    // item again and must not add it twice.
    for (int i = 0; i < 3; ++i)
        panel.refreshNewsButton.onClick();
    EXPECT_EQ (panel.newsFeedManager->newsItems.size(), 1u);
    EXPECT_EQ (panel.newsTitleLabel.getText(), title);
    EXPECT_EQ (panel.newsContentLabel.getText(), body);
}

TEST (NewsPanel, VisitForumOpensTheNoticePageThroughTheLinkOpener)
{
    LaunchRecorder launches;
    NewsPanel panel;
    panel.visitForumButton.onClick();
    ASSERT_EQ (launches.commands.size(), 1u);
    EXPECT_EQ (launches.commands[0], juce::StringArray ({ "xdg-open", quillmarsh::web::forumNoticePage }));
}

TEST (NewsPanel, LaysOutTheNewsBlockRows)
{
    NewsPanel panel;
    panel.setSize (284, 80);
    // At a width of 284 the labels lose 5 on each side, which leaves 274. Each button gets half,
    // 142, less 2 on each side: 138 wide, the second one starting at 142 + 2 = 144. The upper rows
    // end at 18 and 48, and the row after each starts 4 lower.
    EXPECT_EQ (panel.newsTitleLabel.getBounds(), juce::Rectangle<int> (5, 2, 274, 16));
    EXPECT_EQ (panel.newsContentLabel.getBounds(), juce::Rectangle<int> (5, 22, 274, 26));
    EXPECT_EQ (panel.visitForumButton.getBounds(), juce::Rectangle<int> (2, 52, 138, 21));
    EXPECT_EQ (panel.refreshNewsButton.getBounds(), juce::Rectangle<int> (144, 52, 138, 21));

    // The margins are larger than this space, and still the button must end up with no area.
    panel.setSize (0, 0);
    EXPECT_TRUE (panel.visitForumButton.getBounds().isEmpty());
}

} // namespace news_tests

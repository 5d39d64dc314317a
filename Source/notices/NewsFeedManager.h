#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The side panel's news feed: reads the built-in RSS text into items (at the panel's
// construction, every 30 minutes and on Refresh), classifies them by keywords, marks the ones
// published since the previous reading as new and reports them to its owner. Message thread
// only; the component base is never shown.
class NewsFeedManager : public juce::Component,
                        public juce::Timer
{
public:
    struct NewsItem
    {
        juce::String title;
        juce::String description;
        juce::String pubDate;
        juce::String link;
        bool isUpdate = false;
        bool isImportant = false;
        bool isNew = false;

        // The same item read again: same title, link and date.
        [[nodiscard]] bool isSameItemAs (const NewsItem& other) const
        {
            return title == other.title && link == other.link && pubDate == other.pubDate;
        }
    };

    static constexpr int refreshIntervalMs = 30 * 60 * 1000;

    NewsFeedManager();
    ~NewsFeedManager() override;

    // Reads a feed text: appends its items that are not kept yet, then reports every new item.
    void parseRSSFeed (const juce::String& rssText);

    // The content of a CDATA section, or the text unchanged.
    [[nodiscard]] static juce::String extractCDATA (const juce::String& text);

    // The feed text compiled into the plug-in.
    [[nodiscard]] static const juce::String& builtInFeedText();

    void timerCallback() override;

    std::vector<NewsItem> newsItems;
    std::function<void (const NewsItem&)> onNewsItem;
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& link)> onNewsMessage;

    juce::String feedUrl;
    bool hasNewItems = false;
    juce::String lastCheckTime;  // the previous reading's local time, as text
    juce::Time lastCheckMoment;  // the same time, for comparing item dates
    int refreshIntervalMinutes = refreshIntervalMs / 60000;

private:
    [[nodiscard]] NewsItem buildItem (const juce::String& itemText) const;
    [[nodiscard]] bool isNewSincePreviousReading (const juce::String& pubDate, bool firstReading, juce::Time previous) const;
    [[nodiscard]] bool isKept (const NewsItem& item) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsFeedManager)
};

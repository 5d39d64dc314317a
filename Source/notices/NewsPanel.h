#pragma once

#include "notices/NewsFeedManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The side panel's news block: the latest item of its own news feed in a title and a body
// label, a "Visit Forum" button and a "Refresh" button. The side panel adds it as the last step
// of its construction and gives it bounds on the Presets page only.
class NewsPanel : public juce::Component
{
public:
    static constexpr int descriptionLimit = 100; // characters shown before "..."

    NewsPanel();
    ~NewsPanel() override;

    // Shows the feed's latest item in the two labels.
    void updateNewsDisplay();

    // The news block's rows: title, body, then the two buttons side by side.
    void resized() override;

    // A description as the body label shows it: at most 100 characters, then "...".
    [[nodiscard]] static juce::String shortenedDescription (const juce::String& description);

    // Destroyed in reverse: buttons first, then labels, then the feed.
    std::unique_ptr<NewsFeedManager> newsFeedManager;
    juce::Label newsTitleLabel;
    juce::Label newsContentLabel;
    juce::TextButton visitForumButton;
    juce::TextButton refreshNewsButton;

private:
    void setupNewsFeedManager();
    void setLabelText (juce::Label& label, const juce::String& text, float fontHeight, bool bold);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsPanel)
};

/*
 * Builds the news block and keeps its two labels on the last item of the feed's list. The
 * constructor prepares the labels, then creates the feed manager, then adds the buttons. The
 * feed's callbacks and the Refresh button all lead to updateNewsDisplay, which rereads the list
 * instead of using what it is handed, so the labels depend on the list alone. The manager has to
 * be stored before a callback runs, because updateNewsDisplay returns early without one.
 */
#include "notices/NewsPanel.h"

#include "platform/FontPicker.h"
#include "platform/LinkOpener.h"
#include "platform/WebAddresses.h"

namespace
{
constexpr float titleFontHeight = 12.0f;
constexpr float contentFontHeight = 10.0f;
const juce::Colour titleColour { 0xff90ee90 };
const juce::Colour contentColour { 0xff98fb98 };

// Rows of the news block, cut from its top.
constexpr int titleRowMax = 20;
constexpr int contentRowMax = 30;
constexpr int buttonRowMax = 25;
constexpr int labelInset = 5;   // from the block's left edge
constexpr int buttonInset = 2;
constexpr int rowGap = 2;

const juce::String& newsSign()
{
    static const auto sign = juce::String::fromUTF8 ("\xf0\x9f\x93\xa2 "); // loudspeaker and a space
    return sign;
}
} // namespace

NewsPanel::NewsPanel()
{
    setLabelText (newsTitleLabel, newsSign() + "Quillmarsh News", titleFontHeight, true);
    newsTitleLabel.setColour (juce::Label::textColourId, titleColour);
    newsTitleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (newsTitleLabel);

    // A placeholder that setupNewsFeedManager replaces before the constructor returns. That call
    // comes after both labels are prepared because it writes their text.
    setLabelText (newsContentLabel, "Loading news...", contentFontHeight, false);
    newsContentLabel.setColour (juce::Label::textColourId, contentColour);
    newsContentLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (newsContentLabel);

    setupNewsFeedManager();

    visitForumButton.setButtonText ("Visit Forum");
    visitForumButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkblue);
    visitForumButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    visitForumButton.onClick = [] { quillmarsh::LinkOpener::openWebLink (quillmarsh::web::forumNoticePage); };
    addAndMakeVisible (visitForumButton);

    refreshNewsButton.setButtonText ("Refresh");
    refreshNewsButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgreen);
    refreshNewsButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    refreshNewsButton.onClick = [this]
    {
        if (newsFeedManager == nullptr)
            return;
        newsFeedManager->parseRSSFeed (NewsFeedManager::builtInFeedText());
        // parseRSSFeed calls back only for new items, so the labels are updated here whatever the
        // reading found.
        updateNewsDisplay();
    };
    addAndMakeVisible (refreshNewsButton);
}

NewsPanel::~NewsPanel() = default;

void NewsPanel::setupNewsFeedManager()
{
    auto manager = std::make_unique<NewsFeedManager>();
    // No callback is set yet, so this reading keeps and marks the items without reporting them;
    // the delivery below does that by hand.
    manager->parseRSSFeed (NewsFeedManager::builtInFeedText());
    newsFeedManager = std::move (manager);

    // Both callbacks capture the panel itself. The panel owns the manager, whose destructor stops
    // the timer, so no timed reading calls into a destroyed panel.
    newsFeedManager->onNewsMessage = [this] (const juce::String&, const juce::String&, const juce::String&) { updateNewsDisplay(); };
    newsFeedManager->onNewsItem = [this] (const NewsFeedManager::NewsItem&) { updateNewsDisplay(); };

    // First delivery: the newest item, then the one before it.
    const auto& items = newsFeedManager->newsItems;
    if (! items.empty())
    {
        // Newest means last in the feed's order; dates are not compared. The copy keeps the
        // argument independent of the vector during the call.
        const auto newest = items.back();
        newsFeedManager->onNewsItem (newest);
        if (items.size() > 1)
        {
            // The labels still show the last item after this call, since the callback ignores its
            // argument.
            const auto before = items[items.size() - 2];
            newsFeedManager->onNewsItem (before);
        }
    }
    else
    {
        newsFeedManager->onNewsMessage (newsSign() + "Quillmarsh Updates",
                                        "Welcome to Quillmarsh! Check our forum for the latest news and tutorials.",
                                        juce::String ("Visit our forum: ") + quillmarsh::web::forumNoticePage);
    }

    updateNewsDisplay();
}

juce::String NewsPanel::shortenedDescription (const juce::String& description)
{
    // Exactly 100 characters pass unchanged; 101 become the first 100 plus three dots, 103 in all.
    return description.length() > descriptionLimit ? description.substring (0, descriptionLimit) + "..." : description;
}

void NewsPanel::updateNewsDisplay()
{
    if (newsFeedManager == nullptr)
        return;

    const auto& items = newsFeedManager->newsItems;
    if (items.empty())
    {
        setLabelText (newsTitleLabel, newsSign() + "Quillmarsh News", titleFontHeight, true);
        setLabelText (newsContentLabel, "No news available", contentFontHeight, false);
        return;
    }

    // parseRSSFeed appends, so the last entry is the one added most recently.
    setLabelText (newsTitleLabel, newsSign() + items.back().title, titleFontHeight, true);
    setLabelText (newsContentLabel, shortenedDescription (items.back().description), contentFontHeight, false);
}

void NewsPanel::setLabelText (juce::Label& label, const juce::String& text, float fontHeight, bool bold)
{
    // The face follows the text, so a title in Korean or Chinese still draws.
    auto options = quillmarsh::FontOptions (fontHeight);
    if (bold)
        options = options.bold();
    label.setFont (quillmarsh::makeFontForText (options, text));
    // Without a notification, label listeners do not take this for an edit by the user.
    label.setText (text, juce::dontSendNotification);
}

void NewsPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Each row takes what the rows above it leave, up to its maximum. At height 75 the rows get
    // 20, 30 and 25; at height 40 they get 20, 20 and 0. The clamps to 0 further down keep a small
    // panel from producing negative sizes.
    const auto titleRow = juce::jmin (h, titleRowMax);
    const auto contentRow = juce::jmin (h - titleRow, contentRowMax);
    const auto buttonRow = juce::jmin (h - titleRow - contentRow, buttonRowMax);
    const auto labelWidth = juce::jmax (w - 2 * labelInset, 0);

    newsTitleLabel.setBounds (labelInset, rowGap, labelWidth, juce::jmax (titleRow - 2 * rowGap, 0));
    newsContentLabel.setBounds (labelInset, titleRow + rowGap, labelWidth, juce::jmax (contentRow - 2 * rowGap, 0));

    const auto buttonY = titleRow + contentRow + rowGap;
    const auto buttonHeight = juce::jmax (buttonRow - 2 * rowGap, 0);
    // The width is split at w / 2 and the second button gets the odd pixel: a width of 201 gives x
    // 2 and width 96 here, then x 102 and width 97.
    visitForumButton.setBounds (buttonInset, buttonY, juce::jmax (w / 2 - 2 * rowGap, 0), buttonHeight);
    refreshNewsButton.setBounds (buttonInset + w / 2, buttonY, juce::jmax (w - w / 2 - 2 * rowGap, 0), buttonHeight);
}

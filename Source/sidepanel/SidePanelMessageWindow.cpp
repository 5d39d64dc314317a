// The side panel's own small modal message window.

#include "sidepanel/SidePanelComponent.h"

#include "platform/FontPicker.h"
#include "platform/NewWindowPlacement.h"
#include "platform/LinkOpener.h"
#include "platform/WebAddresses.h"

namespace
{
constexpr juce::uint32 windowColour = 0xff0a0a2a;
constexpr juce::uint32 messageColour = 0xff90ee90;
constexpr juce::uint32 detailColour = 0xff98fb98;
constexpr int windowWidth = 440;
constexpr int tallHeight = 220;
constexpr int shortHeight = 130;
constexpr float messageFontHeight = 16.0f;
constexpr float detailFontHeight = 12.0f;

// Visit Forum and OK side by side in the bottom row, both whole and clickable.
const juce::Rectangle<int> messageBounds { 20, 20, 400, 40 };
const juce::Rectangle<int> detailBounds { 20, 70, 400, 80 };
const juce::Rectangle<int> closeBounds { 400, 10, 30, 30 };
// Together with the forum button this fills x 110 to 330 with a gap of 20, which leaves 110 on
// either side of the 440 wide window.
const juce::Rectangle<int> okBoundsTall { 250, 170, 80, 30 };
const juce::Rectangle<int> okBoundsShort { 170, 80, 80, 30 };
const juce::Rectangle<int> forumBounds { 110, 170, 120, 30 };

std::unique_ptr<juce::Label> makeLabel (const char* name, const juce::String& text, const juce::Font& font, juce::uint32 colour,
                                        juce::Rectangle<int> bounds)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (font);
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    label->setJustificationType (juce::Justification::centred);
    // Without a border the text can use the full bounds.
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setBounds (bounds);
    return label;
}

std::unique_ptr<juce::TextButton> makeButton (const char* text, juce::Colour colour, juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setColour (juce::TextButton::buttonColourId, colour);
    button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button->setBounds (bounds);
    return button;
}

// The window's content: owns its children for the window's whole life.
struct MessageContent : juce::Component
{
    // Holds the children after the component tree has been given plain references to them.
    // Component doesn't own what addAndMakeVisible receives, so a child missing from here would be
    // destroyed at once.
    std::vector<std::unique_ptr<juce::Component>> children;

    void add (std::unique_ptr<juce::Component> child)
    {
        addAndMakeVisible (*child);
        children.push_back (std::move (child));
    }
};
} // namespace

// Builds the window, fills it and shows it without waiting for an answer. An empty detail gives
// the short form with message, X and OK. Any other detail gives the tall form, which adds the
// detail text and the Visit Forum button.
void SidePanelComponent::showWelcomePopup (const juce::String& title, const juce::String& message, const juce::String& detail)
{
    // There is one window at a time. Closing first also clears the old window's look-and-feel
    // before the assignment below replaces it.
    if (isWelcomePopupOpen)
        closeWelcomePopup();

    const bool withDetail = detail.isNotEmpty();

    welcomePopup = std::make_unique<juce::DialogWindow> (title, juce::Colour (windowColour), true, true);
    // The window only refers to this object, which belongs to the panel. closeWelcomePopup() takes
    // the reference back before the window is destroyed.
    welcomePopup->setLookAndFeel (&installedFontLook);
    welcomePopup->setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);

    auto content = std::make_unique<MessageContent>();
    content->add (makeLabel ("message", message,
                             quillmarsh::makeFontForText (quillmarsh::FontOptions (messageFontHeight).bold(), message),
                             messageColour, messageBounds));
    if (withDetail)
        content->add (makeLabel ("detail", detail,
                                 quillmarsh::makeFontForText (quillmarsh::FontOptions (detailFontHeight), detail),
                                 detailColour, detailBounds));

    // Each handler closes last: the window and its buttons are gone afterwards.
    auto close = makeButton ("X", juce::Colours::darkred, closeBounds);
    close->onClick = [this] { closeWelcomePopup(); };
    content->add (std::move (close));

    auto ok = makeButton ("OK", juce::Colours::darkgreen, withDetail ? okBoundsTall : okBoundsShort);
    ok->onClick = [this] { closeWelcomePopup(); };
    content->add (std::move (ok));

    if (withDetail)
    {
        auto forum = makeButton ("Visit Forum", juce::Colours::darkblue, forumBounds);
        forum->onClick = [this]
        {
            quillmarsh::LinkOpener::openWebLink (quillmarsh::web::forumNoticePage);
            closeWelcomePopup();
        };
        content->add (std::move (forum));
    }

    // The native title bar first, so the window sizes itself around the content as it is.
    welcomePopup->setUsingNativeTitleBar (true);
    welcomePopup->setResizable (false, false);
    // The content needs its final size before it is handed over, because the true passed to
    // setContentOwned makes the window fit itself to that size.
    content->setSize (windowWidth, withDetail ? tallHeight : shortHeight);
    // release() gives up ownership here and the window takes it, so the content and its buttons
    // are deleted together with the window.
    welcomePopup->setContentOwned (content.release(), true);
    // Passes the window's own current size, so this moves it to the centre and leaves the fitted
    // size alone.
    welcomePopup->centreWithSize (welcomePopup->getWidth(), welcomePopup->getHeight());
    welcomePopup->setAlwaysOnTop (true);

    // Modal without a modal loop: the caller's click handler returns at once.
    welcomePopup->enterModalState (true);
    quillmarsh::drawFirstFrameWhereItWasPlaced (*welcomePopup);
    isWelcomePopupOpen = true;
}

// Ends the modal state, detaches the look-and-feel and deletes the window, in that order. A second
// call finds no window and returns, so callers need not check first.
void SidePanelComponent::closeWelcomePopup()
{
    if (welcomePopup == nullptr || ! isWelcomePopupOpen)
        return;

    // An exception while leaving the modal state is swallowed so that the steps below still run.
    // Otherwise the window would stay and the flag would remain set.
    try
    {
        welcomePopup->exitModalState (0);
    }
    catch (...)
    {
    }

    welcomePopup->setLookAndFeel (nullptr);
    welcomePopup.reset();
    isWelcomePopupOpen = false;
    // Lays the current page out again, which also restores the visibility that belongs to its
    // mode.
    resized();
    juce::Logger::writeToLog ("Welcome popup closed successfully");
}

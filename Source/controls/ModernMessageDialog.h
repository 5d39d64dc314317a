#pragma once

#include "controls/InstalledFontLook.h"
#include "controls/KeysGoBack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// The editor's message and confirmation window: a dark panel with a header icon and title,
// the message one row per line, an optional link line and a row of buttons. It reports
// through its two callbacks and never destroys itself; its owner destroys it from onClose.
class ModernMessageDialog : public juce::Component
{
public:
    // The link text is shown as it stands; "Visit Link" opens linkAddress, which defaults to the
    // link text itself (a link text that holds more than an address then offers no button).
    ModernMessageDialog (const juce::String& title, const juce::String& message, const juce::String& link,
                         std::optional<juce::String> linkAddress = std::nullopt);
    ~ModernMessageDialog() override;

    // Called last by Close, confirm and cancel; the owner may destroy the dialog in it.
    std::function<void()> onClose;

    // Confirm mode: true from the confirm button, false from cancel, before onClose.
    std::function<void (bool)> onResult;

    juce::TextButton confirmButton;
    juce::TextButton cancelButton;
    bool confirmMode = false;

    // (Re)creates the visible buttons for the current mode.
    void setupButtons();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Puts the dialog on the desktop as a temporary window above the others, centred on an
    // area of the screen (the owner's on-screen bounds) and kept on the screen that holds it.
    void showCentredOn (juce::Rectangle<int> screenArea);

    enum class ButtonKind { close, visitLink, confirm, cancel };

    // Clicks a shown button as the user would; false when that button is not shown. The
    // dialog may be gone when this returns.
    bool press (ButtonKind kind);

    [[nodiscard]] bool isShowingButton (ButtonKind kind) const;
    [[nodiscard]] const juce::TextButton& getButton (ButtonKind kind) const;

    [[nodiscard]] const juce::String& getTitle() const noexcept { return title; }
    [[nodiscard]] const juce::String& getMessage() const noexcept { return message; }
    [[nodiscard]] const juce::String& getLink() const noexcept { return link; }
    [[nodiscard]] const juce::String& getLinkAddress() const noexcept { return address; }

    // Answers dialogs in place of a person: while a responder is installed, showCentredOn
    // keeps the dialog off the desktop and hands it to the responder in a posted call.
    using Responder = std::function<void (ModernMessageDialog&)>;
    static void setResponderForTesting (Responder responder);

private:
    // The framework's default look, with button captions in a face that can draw them.
    void finish (bool reportsResult, bool result);
    void drawTitle (juce::Graphics& g, juce::Rectangle<int> area) const;
    void openLink();
    [[nodiscard]] bool linkCanBeOpened() const;
    juce::TextButton& buttonFor (ButtonKind kind);

    quillmarsh::looks::InstalledFontLook buttonLook; // button captions in installed faces

    // The message as drawn: each line wrapped to the text column, in the face that draws it.
    struct Row
    {
        juce::String text;
        juce::Font font;
    };
    [[nodiscard]] static std::vector<Row> wrapMessage (const juce::String& message);

    juce::String title;
    juce::String message;
    std::vector<Row> messageRows;
    juce::String link;
    juce::String address; // what "Visit Link" opens
    juce::TextButton closeButton;
    juce::TextButton visitLinkButton;

    juce::Point<int> dragStart;
    bool draggingFromHeader = false;

    const juce::Colour backgroundColour { 0xFF2A2A2A };
    const juce::Colour headerColour { 0xFF3A3A3A };
    const juce::Colour accentColour { 0xFF4A9EFF };
    const juce::Colour textColour { 0xFFE0E0E0 };
    const juce::Colour borderColour { 0xFF4A4A4A };

    // Last: its window is whole while it hands the keys back.
    KeysGoBack keysGoBack { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernMessageDialog)
};

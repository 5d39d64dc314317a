/*
 * Builds, lays out and paints a small message or confirmation window and turns button clicks into
 * callbacks. The constructor wraps the message once and derives the height from its rows;
 * setupButtons then decides which buttons are children, and resized and press read that choice
 * back from the child list. Because construction lays out the plain message form, an owner that
 * sets confirmMode later must call setupButtons and then resized. Closing goes through finish,
 * which treats the dialog as possibly destroyed after either callback. One responder slot, shared
 * by all dialogs, decides whether showCentredOn opens a window.
 */
#include "controls/ModernMessageDialog.h"

#include "controls/DialogLayout.h"
#include "controls/LookRules.h"
#include "platform/FontPicker.h"
#include "platform/LinkOpener.h"

#include <mutex>

namespace layout = quillmarsh::dialog;

namespace
{
constexpr float cornerSize = 12.0f;
constexpr float shadowSpread = 8.0f;
constexpr float iconSize = 20.0f;
constexpr float iconInset = 20.0f;
constexpr float iconFontHeight = 12.0f;
constexpr float titleFontHeight = 18.0f;
constexpr float messageFontHeight = 14.0f;
constexpr float linkFontHeight = 12.0f;
// The icon covers x from 20 to 40, so a title at 50 leaves a gap of 10. The side room of 100 keeps
// 50 free at either end.
constexpr int titleLeft = 50;
constexpr int titleSideRoom = 100;
constexpr float brightenAmount = 0.2f;
constexpr juce::uint8 linkAlpha = 0xCC;

const juce::Colour shadowColour { 0x4C000000 };
const juce::Colour neutralFill { 0xFF4A4A4A };
const juce::Colour neutralOnFill { 0xFF5A5A5A };

// The lock guards the responder, which is both installed and copied out under it.
struct ResponderSlot
{
    std::mutex lock;
    ModernMessageDialog::Responder responder;
};

ResponderSlot& responderSlot()
{
    static ResponderSlot slot;
    return slot;
}

void colourButton (juce::TextButton& button, juce::Colour fill, juce::Colour onFill, juce::Colour textOff, juce::Colour textOn)
{
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, onFill);
    button.setColour (juce::TextButton::textColourOffId, textOff);
    button.setColour (juce::TextButton::textColourOnId, textOn);
}

void setCaptionOr (juce::TextButton& button, const juce::String& fallback)
{
    // A caption the owner has set survives, also when setupButtons runs again.
    if (button.getButtonText().isEmpty())
        button.setButtonText (fallback);
}
} // namespace

ModernMessageDialog::ModernMessageDialog (const juce::String& titleText, const juce::String& messageText,
                                          const juce::String& linkText, std::optional<juce::String> linkAddress)
    : title (titleText), message (messageText), messageRows (wrapMessage (messageText)), link (linkText),
      address (linkAddress.value_or (linkText))
{
    setLookAndFeel (&buttonLook);

    const int linkLines = link.isNotEmpty() ? layout::splitLines (link).size() : 0;
    // This already calls resized, but no button is a child yet, so the call after setupButtons is
    // the one that places "Visit Link". Three message rows and a one-line link make a height for 4
    // lines.
    setSize (layout::width, layout::heightForLines ((int) messageRows.size() + linkLines));
    setAlwaysOnTop (true);
    setOpaque (true);

    setupButtons();
    resized();
}

ModernMessageDialog::~ModernMessageDialog()
{
    // buttonLook is a member and dies before the Component base, which must not be left pointing
    // at it.
    setLookAndFeel (nullptr);
}

void ModernMessageDialog::setupButtons()
{
    // Starting from none lets a second call switch modes without leaving a button of the former
    // one. Removing a button that is no child does nothing.
    for (auto* button : { &closeButton, &visitLinkButton, &confirmButton, &cancelButton })
        removeChildComponent (button);

    const auto white = juce::Colours::white;

    if (confirmMode)
    {
        setCaptionOr (confirmButton, "OK");
        // The fill depends on the caption, so the caption has to be settled first.
        const auto fill = layout::confirmFill (confirmButton.getButtonText(), accentColour);
        colourButton (confirmButton, fill, fill.brighter (brightenAmount), white, white);
        confirmButton.onClick = [this] { finish (true, true); };
        addAndMakeVisible (confirmButton);

        setCaptionOr (cancelButton, "Cancel");
        colourButton (cancelButton, neutralFill, neutralOnFill, textColour, white);
        cancelButton.onClick = [this] { finish (true, false); };
        addAndMakeVisible (cancelButton);
        return;
    }

    closeButton.setButtonText ("Close");
    colourButton (closeButton, neutralFill, neutralOnFill, textColour, white);
    // Close reports no result: onResult is skipped and the second argument is not read.
    closeButton.onClick = [this] { finish (false, false); };
    addAndMakeVisible (closeButton);

    // The address is tested, not the link text, so a link can be painted without having a button.
    if (linkCanBeOpened())
    {
        visitLinkButton.setButtonText ("Visit Link");
        colourButton (visitLinkButton, accentColour, accentColour.brighter (brightenAmount), white, white);
        // Opening the link does not go through finish, so the dialog stays up.
        visitLinkButton.onClick = [this] { openLink(); };
        addAndMakeVisible (visitLinkButton);
    }
}

void ModernMessageDialog::resized()
{
    // Read from the child list, so setupButtons must have run for the current mode.
    const auto set = confirmMode ? layout::ButtonSet::confirm
                                 : (isShowingButton (ButtonKind::visitLink) ? layout::ButtonSet::messageWithLink
                                                                            : layout::ButtonSet::message);
    const auto row = layout::buttonRow (set, getWidth(), getHeight());

    if (confirmMode)
    {
        cancelButton.setBounds (row.right);
        confirmButton.setBounds (row.left);
        return;
    }

    closeButton.setBounds (row.right);
    if (set == layout::ButtonSet::messageWithLink)
        visitLinkButton.setBounds (row.left);
}

void ModernMessageDialog::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (shadowColour);
    g.fillRoundedRectangle (bounds.expanded (shadowSpread), cornerSize);

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (borderColour);
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);

    g.setColour (headerColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) layout::headerHeight, cornerSize);
    // The rounded fill above also rounds the header's lower corners; this squares them off where
    // the header meets the body.
    g.fillRect (0, layout::headerHeight / 2, w, layout::headerHeight / 2);

    const auto icon = layout::iconForTitle (title, accentColour);
    const juce::Rectangle<float> iconArea { iconInset, iconInset, iconSize, iconSize };
    g.setColour (icon.disc);
    g.fillEllipse (iconArea);
    g.setColour (juce::Colours::white);
    g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (iconFontHeight).bold(), icon.text));
    g.drawText (icon.text, iconArea, juce::Justification::centred, true);

    g.setColour (textColour);
    // At a width of 400 the title gets 300, from x 50 to 350. Below 100 the width stops at zero
    // instead of going negative.
    drawTitle (g, { titleLeft, 0, juce::jmax (0, w - titleSideRoom), layout::headerHeight });

    const auto rows = (int) messageRows.size();
    for (int i = 0; i < rows; ++i)
    {
        // Each row is drawn in the font it was measured with; another font could make it overrun
        // the column.
        g.setFont (messageRows[(size_t) i].font);
        g.drawText (messageRows[(size_t) i].text, layout::messageRow (i, w), juce::Justification::topLeft, true);
    }

    if (link.isNotEmpty())
    {
        g.setColour (textColour.withAlpha (linkAlpha));
        g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (linkFontHeight), link));
        g.drawText (link, layout::linkArea (rows, w), juce::Justification::topLeft, true);
    }
}

// Runs in the constructor's initialiser list, before the dialog has a size, so the column comes
// from layout::width and not from getWidth.
std::vector<ModernMessageDialog::Row> ModernMessageDialog::wrapMessage (const juce::String& text)
{
    // A row as wide as the text column at the dialog's width; each line keeps the face chosen
    // for the whole line, so its rows are measured and drawn alike.
    const auto columnWidth = (float) layout::messageRow (0, layout::width).getWidth();
    std::vector<Row> rows;
    for (const auto& line : layout::splitLines (text))
    {
        const auto font = quillmarsh::makeFontForText (quillmarsh::FontOptions (messageFontHeight), line);
        const auto measure = [&font] (const juce::String& s) { return font.getStringWidthFloat (s); };
        for (const auto& row : layout::wrapLine (line, columnWidth, measure))
            rows.push_back ({ row, font });
    }

    // Past the text area's last row the rest would run over the buttons: that row ends the text.
    if ((int) rows.size() > layout::maximumRows)
    {
        rows.resize ((size_t) layout::maximumRows);
        auto& last = rows.back();
        const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
        // Characters go one at a time until the text and the ellipsis fit together; an empty text
        // ends the loop even in a column too narrow for the ellipsis.
        while (last.text.isNotEmpty() && last.font.getStringWidthFloat (last.text + ellipsis) > columnWidth)
            last.text = last.text.dropLastCharacters (1);
        // Trimming keeps a space from standing before the ellipsis, and can only make the row
        // narrower.
        last.text = last.text.trimEnd() + ellipsis;
    }
    return rows;
}

void ModernMessageDialog::drawTitle (juce::Graphics& g, juce::Rectangle<int> area) const
{
    // A leading sign (a notice's arrow or warning sign) comes from the pictograph face: the
    // text faces have no glyph for it and JUCE 7 falls back to none.
    juce::String sign;
    auto rest = title.getCharPointer();
    while (! rest.isEmpty() && quillmarsh::FontPicker::isPictograph (*rest))
    {
        // 0xFE0F is stepped over but not collected, so it is never drawn with the sign.
        if (*rest != 0xFE0F)
            sign += juce::String::charToString (*rest);
        ++rest;
    }

    auto text = title;
    // Without a symbol family the whole title, sign included, is drawn as text below.
    if (sign.isNotEmpty() && quillmarsh::FontPicker::symbolFamily().isNotEmpty())
    {
        const auto signFont = quillmarsh::makeFont (quillmarsh::FontOptions (quillmarsh::FontPicker::pictographFace, titleFontHeight, 0));
        g.setFont (signFont);
        const auto signWidth = signFont.getStringWidth (sign);
        // removeFromLeft also narrows area, so the remaining text starts where the sign ends.
        g.drawText (sign, area.removeFromLeft (signWidth), juce::Justification::centredLeft, false);
        text = juce::String (rest);
    }

    g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (titleFontHeight).bold(), text));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void ModernMessageDialog::mouseDown (const juce::MouseEvent& event)
{
    draggingFromHeader = juce::roundToInt (event.position.y) < layout::headerHeight;
    if (draggingFromHeader)
        dragStart = event.getPosition();
}

void ModernMessageDialog::mouseDrag (const juce::MouseEvent& event)
{
    // Event positions are relative to the dialog, which moves along. Pressed at (30, 10) and now
    // at (35, 12), it moves by (5, 2), which brings the pointer back to (30, 10) inside it;
    // dragStart therefore stays as it is during the drag.
    if (draggingFromHeader)
        setTopLeftPosition (getPosition() + (event.getPosition() - dragStart));
}

void ModernMessageDialog::showCentredOn (juce::Rectangle<int> screenArea)
{
    // As the framework places its alert boxes: on the owner, but never past its screen's edges.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // With no display to be found, the dialog is centred without being held to any screen edge.
    if (const auto* display = displays.getDisplayForRect (screenArea))
        setBounds (layout::placedOnScreen (getBounds(), screenArea, display->userArea));
    else
        setCentrePosition (screenArea.getCentre());

    // Copied so that the lock is free again before the responder runs: it may install another
    // responder or show another dialog, and std::mutex must not be locked twice by one thread.
    Responder responder;
    {
        auto& slot = responderSlot();
        const std::lock_guard<std::mutex> guard (slot.lock);
        responder = slot.responder;
    }

    // If the dialog is destroyed before the posted call arrives, the safe pointer is null and the
    // answer is dropped.
    if (responder)
    {
        // Posted, so the owner has finished showing the dialog before it is answered.
        juce::MessageManager::callAsync ([safe = SafePointer<ModernMessageDialog> (this), responder]
                                         {
                                             if (auto* dialog = safe.getComponent())
                                                 responder (*dialog);
                                         });
        return;
    }

    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);
    // Asks for the keyboard focus too, which needs a window that is already on the desktop and
    // visible.
    toFront (true);
}

void ModernMessageDialog::setResponderForTesting (Responder responder)
{
    auto& slot = responderSlot();
    const std::lock_guard<std::mutex> guard (slot.lock);
    // An empty function ends the answering: showCentredOn then opens windows again.
    slot.responder = std::move (responder);
}

bool ModernMessageDialog::press (ButtonKind kind)
{
    if (! isShowingButton (kind))
        return false;

    // A copy: the handler may destroy this dialog, and the button's handler with it.
    const auto handler = buttonFor (kind).onClick;
    // Called directly, not as a posted click, so its effects are complete when press returns. A
    // shown button without a handler still counts as pressed.
    if (handler)
        handler();
    return true;
}

bool ModernMessageDialog::isShowingButton (ButtonKind kind) const
{
    auto& button = getButton (kind);
    // Both tests are needed: a button taken out by setupButtons keeps its visible flag.
    return button.getParentComponent() == this && button.isVisible();
}

const juce::TextButton& ModernMessageDialog::getButton (ButtonKind kind) const
{
    // The cast is sound because buttonFor only picks a member and changes nothing.
    return const_cast<ModernMessageDialog*> (this)->buttonFor (kind);
}

juce::TextButton& ModernMessageDialog::buttonFor (ButtonKind kind)
{
    switch (kind)
    {
        case ButtonKind::close:     return closeButton;
        case ButtonKind::visitLink: return visitLinkButton;
        case ButtonKind::confirm:   return confirmButton;
        case ButtonKind::cancel:    break;
    }
    return cancelButton;
}

void ModernMessageDialog::finish (bool reportsResult, bool result)
{
    // Comes first because the dialog may no longer exist after either callback. Confirm thus runs
    // windowClosing, onResult with true, then onClose.
    keysGoBack.windowClosing();
    if (reportsResult && onResult)
    {
        // onResult may replace or destroy this dialog: then its owner has moved on, and
        // onClose, which would close whatever the owner shows now, must not run.
        const SafePointer<ModernMessageDialog> self (this);
        // A copy, since destroying the dialog would destroy onResult while it runs.
        const auto resultCallback = onResult;
        resultCallback (result);
        if (self == nullptr)
            return;
    }

    // A copy, and nothing of the dialog is touched after it: onClose destroys the dialog.
    if (const auto closeCallback = onClose)
        closeCallback();
}

bool ModernMessageDialog::linkCanBeOpened() const
{
    // Trimmed here just as in openLink, so the address that is tested is the one that is opened.
    return quillmarsh::LinkOpener::isAcceptableWebLink (address.trim());
}

void ModernMessageDialog::openLink()
{
    if (linkCanBeOpened())
        quillmarsh::LinkOpener::openWebLink (address.trim());
}

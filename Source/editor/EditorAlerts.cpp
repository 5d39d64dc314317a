#include "editor/EditorAlerts.h"

#include "platform/FontPicker.h"
#include "platform/NewWindowPlacement.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace
{
constexpr float titleFontHeight = 18.0f;
constexpr float messageFontHeight = 16.0f;
constexpr float labelFontHeight = 14.0f;

// The framework lays the text out 80 pixels right of the box's edge, 30 below its top, and
// leaves that column to the icon.
constexpr int alertIconColumn = 80;
constexpr int alertTextTop = 30;
constexpr int alertTextBottomGap = 20; // between the text and the buttons
constexpr float alertIconSize = 44.0f;
constexpr float alertIconLeft = 18.0f;
constexpr float alertIconTop = 26.0f;
constexpr float alertCornerSize = 4.0f;
constexpr float alertOutlineThickness = 2.0f;
constexpr float warningCornerRadius = 4.0f;
constexpr float iconGlyphScale = 0.7f;
constexpr float signDrop = 0.1f; // the sign sits a little low, where a triangle is widest
constexpr juce::uint32 warningIconColour = 0x66ff2a00;
constexpr juce::uint32 infoIconColour = 0x6600b0b9;

constexpr int acceptResult = 1;
constexpr int cancelResult = 0;

const juce::String nameWindowTitle { "Save Preset As" };
const juce::String nameWindowMessage { "Enter preset name:" };
const juce::String nameFieldLabel { "Preset Name:" };

struct ResponderSlot
{
    std::mutex lock;
    EditorAlerts::Responder responder;
};

ResponderSlot& responderSlot()
{
    static ResponderSlot slot;
    return slot;
}

EditorAlerts::Responder currentResponder()
{
    auto& slot = responderSlot();
    const std::lock_guard<std::mutex> guard (slot.lock);
    return slot.responder;
}

// Boxes open now; touched on the message thread only.
juce::Array<EditorAlerts::Handle>& registry()
{
    static juce::Array<EditorAlerts::Handle> windows;
    return windows;
}

// The framework's letter shortcut for a button of a two-button box.
juce::KeyPress letterFor (const juce::String& text)
{
    return text.isEmpty() ? juce::KeyPress() : juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (text[0]), 0, 0);
}
} // namespace

//==============================================================================
juce::Font EditorAlerts::Window::Look::getAlertWindowTitleFont()
{
    return quillmarsh::makeFontForText (quillmarsh::FontOptions (titleFontHeight).bold(), titleText);
}

juce::Font EditorAlerts::Window::Look::getAlertWindowMessageFont()
{
    return quillmarsh::makeFontForText (quillmarsh::FontOptions (messageFontHeight), titleAndMessage);
}

juce::Font EditorAlerts::Window::Look::getAlertWindowFont()
{
    return quillmarsh::makeFont (quillmarsh::FontOptions (labelFontHeight));
}

void EditorAlerts::Window::Look::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                               juce::TextLayout& textLayout)
{
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), alertCornerSize, alertOutlineThickness);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), alertCornerSize);

    int textLeft = bounds.getX();
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const juce::Rectangle<float> iconArea ((float) bounds.getX() + alertIconLeft, alertIconTop, alertIconSize, alertIconSize);
        juce::Path icon;
        juce::juce_wchar sign = 0;
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            sign = '!';
            icon.addTriangle (iconArea.getCentreX(), iconArea.getY(), iconArea.getRight(), iconArea.getBottom(),
                              iconArea.getX(), iconArea.getBottom());
            icon = icon.createPathWithRoundedCorners (warningCornerRadius);
            g.setColour (juce::Colour (warningIconColour));
        }
        else
        {
            sign = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconArea);
            g.setColour (juce::Colour (infoIconColour));
        }

        // The sign is cut out of the shape, as the framework's own icons are.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (quillmarsh::makeFont (quillmarsh::FontOptions (alertIconSize * iconGlyphScale).bold()),
                              juce::String::charToString (sign), iconArea.getX(), iconArea.getY() + alertIconSize * signDrop,
                              iconArea.getWidth(), iconArea.getHeight() * (1.0f - signDrop), juce::Justification::centred, 1);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);
        g.fillPath (icon);
        textLeft += alertIconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const juce::Rectangle<int> textBounds (textLeft, alertTextTop, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - alertTextBottomGap);
    evenlyWrapped (alert, textLayout).draw (g, textBounds.toFloat());
}

// The framework wraps the text at a width it picks for the whole box, and a paragraph a little
// longer than that leaves its last word alone on a line. The same text is wrapped again at the
// narrowest width that needs no more lines than the framework's: the box's height still holds
// it, and the lines of a wrapped paragraph share its words evenly.
const juce::TextLayout& EditorAlerts::Window::Look::evenlyWrapped (juce::AlertWindow& alert, const juce::TextLayout& framework)
{
    const int lines = framework.getNumLines();
    if (lines == wrappedForLines && juce::approximatelyEqual (framework.getWidth(), wrappedForWidth))
        return wrapped;
    wrappedForLines = lines;
    wrappedForWidth = framework.getWidth();
    ++wrappingsMade;

    juce::AttributedString text;
    text.append (alert.getName(), getAlertWindowTitleFont());
    if (message.isNotEmpty())
        text.append ("\n\n" + message, getAlertWindowMessageFont());
    text.setColour (alert.findColour (juce::AlertWindow::textColourId));
    text.setJustification (alert.getAlertType() == juce::MessageBoxIconType::NoIcon ? juce::Justification::centredTop
                                                                                     : juce::Justification::topLeft);

    float fits = std::ceil (framework.getWidth()) + 1.0f;
    juce::TextLayout best;
    best.createLayout (text, fits);
    if (lines == 0 || best.getNumLines() > lines)
    {
        wrapped = framework;
        return wrapped;
    }

    // Fewer lines at a smaller width never happen, so the line count tells which half to keep.
    float tooNarrow = fits / 2.0f;
    while (fits - tooNarrow > 1.0f)
    {
        const float width = (fits + tooNarrow) / 2.0f;
        juce::TextLayout trial;
        trial.createLayout (text, width);
        if (trial.getNumLines() <= lines)
        {
            fits = width;
            best = std::move (trial);
        }
        else
        {
            tooNarrow = width;
        }
    }
    wrapped = std::move (best);
    return wrapped;
}

EditorAlerts::Window::Window (Kind kindToUse, juce::MessageBoxIconType icon, const juce::String& titleText,
                              const juce::String& messageText, juce::Component* ownerComponent, Callback callback)
    : juce::AlertWindow (titleText, messageText, icon, ownerComponent),
      kind (kindToUse), title (titleText), message (messageText), owner (ownerComponent), onDismissed (std::move (callback))
{
    look.titleText = titleText;
    look.titleAndMessage = titleText + messageText;
    look.message = messageText.substring (0, 2048); // as much as the framework keeps
    setLookAndFeel (&look);
    registry().add (Handle (this));
}

EditorAlerts::Window::~Window()
{
    registry().removeIf ([this] (const Handle& h) { return h == nullptr || h.getComponent() == this; });
    setLookAndFeel (nullptr);
}

juce::StringArray EditorAlerts::Window::getButtonTexts() const
{
    return buttonTexts;
}

juce::String EditorAlerts::Window::getFieldText() const
{
    if (auto* field = getTextEditor (nameFieldId))
        return field->getText();
    return {};
}

void EditorAlerts::Window::setFieldText (const juce::String& newText)
{
    if (auto* field = getTextEditor (nameFieldId))
        field->setText (newText, true);
}

void EditorAlerts::Window::addAnswerButton (const juce::String& caption, int result, const juce::KeyPress& key,
                                            const juce::KeyPress& letter)
{
    addButton (caption, result, key, letter);
    buttonTexts.add (caption);
}

void EditorAlerts::Window::updateFieldFont()
{
    auto* field = getTextEditor (nameFieldId);
    if (field == nullptr)
        return;

    // Only a change of face is applied, so typing keeps its caret and selection.
    const auto font = quillmarsh::makeFontForText (quillmarsh::FontOptions (messageFontHeight), field->getText());
    if (font.getTypefaceName() != field->getFont().getTypefaceName() || font.getHeight() != field->getFont().getHeight())
        field->applyFontToAllText (font);
}

bool EditorAlerts::Window::keyPressed (const juce::KeyPress& key)
{
    auto* field = getTextEditor (nameFieldId);
    const bool ownedByButton = key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::escapeKey);
    if (field == nullptr || field->hasKeyboardFocus (false) || ownedByButton)
        return juce::AlertWindow::keyPressed (key);

    // What is typed ahead stays when the field takes the focus later, rather than being selected.
    field->setSelectAllWhenFocused (false);
    typingFocus.request (*field);
    return field->keyPressed (key);
}

void EditorAlerts::Window::finish (int result)
{
    // Once only: later dismissals of the same box report nothing.
    const auto callback = std::exchange (onDismissed, nullptr);
    if (callback)
        callback (result, getFieldText());
}

void EditorAlerts::Window::answer (int result)
{
    // The callback may close the owner, which closes this box too.
    const Handle self (this);
    finish (result);
    if (auto* window = self.getComponent())
        delete window;
}

void EditorAlerts::Window::dismissWithoutAnswer()
{
    // Its owner is going: the keys are not given back to it.
    keysGoBack.forget();
    onDismissed = nullptr;
    delete this;
}

//==============================================================================
void EditorAlerts::present (Window& window)
{
    if (auto responder = currentResponder())
    {
        // Posted, so the caller has finished showing the box before it is answered.
        juce::MessageManager::callAsync ([safe = Handle (&window), responder]
                                         {
                                             if (auto* w = safe.getComponent())
                                                 responder (*w);
                                         });
        return;
    }

    if (window.getOwner() != nullptr)
        window.setAlwaysOnTop (true);

    if (window.getKind() == Kind::nameInput)
    {
        // No native title bar or shadow, above the host's windows, over the editor.
        window.addToDesktop (0);
        window.setAlwaysOnTop (true);
        if (auto* owner = window.getOwner())
            window.centreAroundComponent (owner, nameWindowWidth, nameWindowHeight);
        else
            window.setSize (nameWindowWidth, nameWindowHeight);
    }

    const auto onModalEnd = juce::ModalCallbackFunction::create ([safe = Handle (&window)] (int result)
                                                                 {
                                                                     if (auto* w = safe.getComponent())
                                                                         w->finish (result);
                                                                 });
    window.enterModalState (true, onModalEnd, true);
    quillmarsh::drawFirstFrameWhereItWasPlaced (window);

    if (auto* field = window.getTextEditor (nameFieldId))
    {
        window.typingFocus.request (*field);
        field->selectAll();
    }
}

EditorAlerts::Handle EditorAlerts::showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title,
                                                        const juce::String& message, const juce::String& buttonText,
                                                        juce::Component* owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The box's constructor measures its text in them before the box has its look.
    quillmarsh::makeFrameworkDefaultFaces();
    auto* window = new Window (Kind::message, icon, title, message, owner, {});
    window->addAnswerButton (buttonText, cancelResult, juce::KeyPress (juce::KeyPress::escapeKey),
                             juce::KeyPress (juce::KeyPress::returnKey));
    present (*window);
    return Handle (window);
}

EditorAlerts::Handle EditorAlerts::showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title,
                                                    const juce::String& message, const juce::String& firstButton,
                                                    const juce::String& secondButton, juce::Component* owner,
                                                    std::function<void (int)> onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The box's constructor measures its text in them before the box has its look.
    quillmarsh::makeFrameworkDefaultFaces();
    auto* window = new Window (Kind::okCancel, icon, title, message, owner,
                               [onResult = std::move (onResult)] (int result, const juce::String&)
                               {
                                   if (onResult)
                                       onResult (result);
                               });

    auto firstLetter = letterFor (firstButton), secondLetter = letterFor (secondButton);
    if (firstLetter == secondLetter)
        secondLetter = {};
    window->addAnswerButton (firstButton, acceptResult, juce::KeyPress (juce::KeyPress::returnKey), firstLetter);
    window->addAnswerButton (secondButton, cancelResult, juce::KeyPress (juce::KeyPress::escapeKey), secondLetter);
    present (*window);
    return Handle (window);
}

EditorAlerts::Handle EditorAlerts::showPresetNameWindow (const juce::String& suggestedName, juce::Component& owner,
                                                         std::function<void (int, const juce::String&)> onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The box's constructor measures its text in them before the box has its look.
    quillmarsh::makeFrameworkDefaultFaces();
    auto* window = new Window (Kind::nameInput, juce::MessageBoxIconType::QuestionIcon, nameWindowTitle,
                               nameWindowMessage, &owner, std::move (onResult));

    // The suggestion goes in without a notification: the framework would post an echo of it
    // that puts it back over keys typed before a busy message loop delivers it.
    window->addTextEditor (nameFieldId, {}, nameFieldLabel, false);
    if (auto* field = window->getTextEditor (nameFieldId))
    {
        field->setText (suggestedName, false);
        field->onTextChange = [w = Handle (window)]
        {
            if (auto* box = w.getComponent())
                box->updateFieldFont();
        };
    }
    window->updateFieldFont();

    window->addAnswerButton ("OK", acceptResult, juce::KeyPress (juce::KeyPress::returnKey));
    window->addAnswerButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    present (*window);
    return Handle (window);
}

void EditorAlerts::dismissAllFor (const juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& handle : openWindows())
        if (auto* window = handle.getComponent(); window != nullptr && window->getOwner() == &owner)
            window->dismissWithoutAnswer();
}

void EditorAlerts::dismissNameWindowsFor (const juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& handle : openWindows())
        if (auto* window = handle.getComponent(); window != nullptr && window->getOwner() == &owner && window->getKind() == Kind::nameInput)
            window->dismissWithoutAnswer();
}

juce::Array<EditorAlerts::Handle> EditorAlerts::openWindows()
{
    auto windows = registry();
    windows.removeIf ([] (const Handle& h) { return h == nullptr; });
    return windows;
}

void EditorAlerts::setResponderForTesting (Responder responder)
{
    auto& slot = responderSlot();
    const std::lock_guard<std::mutex> guard (slot.lock);
    slot.responder = std::move (responder);
}

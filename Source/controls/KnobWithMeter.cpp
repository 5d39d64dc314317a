#include "controls/CustomKnobLookAndFeel.h"

#include "controls/KnobFace.h"
#include "controls/StrayKeys.h"
#include "platform/FontPicker.h"
#include "platform/X11PressTimes.h"
#include "platform/X11PressWatch.h"

namespace
{
constexpr int textBoxWidth = 60;
constexpr int textBoxHeight = 15;
constexpr float valueEditorFontHeight = 12.0f;
constexpr int valueEditorDecimals = 2;
} // namespace

KnobWithMeter::KnobWithMeter (const juce::String& name)
    : juce::Slider (name),
      customLookAndFeel (std::make_unique<CustomKnobLookAndFeel>())
{
    setLookAndFeel (customLookAndFeel.get());
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Read-only: the slider's own text box is never seen (typed values go to the value box), and
    // an editable one takes the keys on a click on the knob; when the window manager hands the
    // focus back, the framework would give it to that unseen box rather than to the editor,
    // which passes it on to an open value box.
    setTextBoxStyle (juce::Slider::TextBoxBelow, true, textBoxWidth, textBoxHeight);
}

KnobWithMeter::~KnobWithMeter()
{
    // The look may only go once nothing refers to it any more.
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> KnobWithMeter::valueEditorBounds (int knobWidth, int knobHeight) noexcept
{
    return { (knobWidth - valueEditorWidth) / 2, (knobHeight - valueEditorHeight) / 2, valueEditorWidth, valueEditorHeight };
}

void KnobWithMeter::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto sliderPos = quillmarsh::knob::sliderPosition (getValue(), getMinimum(), getMaximum());
    if (knobType != KnobType::Plain)
    {
        customLookAndFeel->drawSpecialKnob (g, getWidth(), getHeight(), sliderPos, *this, meterLevel, knobType,
                                            previewActive, previewColour, previewValue, previewTickVisible);
        return;
    }

    customLookAndFeel->drawPlainKnob (g, getWidth(), getHeight(), sliderPos, *this, previewActive, previewColour,
                                      previewValue, previewTickVisible);
}

void KnobWithMeter::resized()
{
    // The face is painted whole by paint(): the slider's own text box stays unplaced and unseen.
}

void KnobWithMeter::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A further click of a run whose double-click opened a box that keys typed after this click
    // have closed already (they overtook it while the window manager held it): it opens no second
    // box. A run begun again after the box was closed opens one as any double-click does.
    if (e.getNumberOfClicks() > 2 && closedByKeyAt)
        if (const auto pressed = quillmarsh::X11PressTimes::ofLastHandled (quillmarsh::X11PressTimes::Press::button);
            pressed && ! quillmarsh::X11PressTimes::notBefore (*pressed, *closedByKeyAt))
            return;
    const bool opening = ! editing;
    showValueEditor (TypingFocus::OpenedBy::person);
    if (opening)
        valueEditor.openedByClicks (true);
    juce::Logger::writeToLog ("Knob double-clicked: entering value input mode");
    if (opening)
        typeKeysPressedSinceTheClick();
}

void KnobWithMeter::typeKeysPressedSinceTheClick()
{
    // This callback comes with the double-click's second release, so the press last handled is
    // its second press: keys typed since went to the window while the window manager held the
    // click back, and are this box's, Return and Escape included.
    if (const auto pressed = quillmarsh::X11PressTimes::ofLastHandled (quillmarsh::X11PressTimes::Press::button))
        typeKeysPressedSince (*pressed);
}

void KnobWithMeter::typeKeysPressedSince (std::uint32_t stamp)
{
    for (const auto& k : StrayKeys::takePressedSince (stamp))
    {
        if (keyIsForALaterClick (k.stamp))
            StrayKeys::keep (k.key, k.stamp);
        else if (editing)
            valueEditor.type (k.key);
    }
}

bool KnobWithMeter::keyIsForALaterClick (std::uint32_t stamp) const
{
    return openedAt.has_value() && quillmarsh::X11PressWatch::pressNotHereBetween (*openedAt, stamp);
}

void KnobWithMeter::showValueEditor (TypingFocus::OpenedBy openedBy)
{
    if (editing)
        return;

    valueEditor.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (valueEditorFontHeight)));
    // Without a notification: the framework's posted echo of this text would come after keys
    // typed at once on a busy machine and put the old value back over them.
    valueEditor.setText (juce::String (getValue(), valueEditorDecimals), false);
    // Selected once, as it opens: selected again when the window's focus comes back mid-typing,
    // the keys typed so far would be replaced by the next one.
    valueEditor.setSelectAllWhenFocused (false);
    valueEditor.openedByClicks (false);
    valueEditor.setJustification (juce::Justification::centred);

    valueEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF2A2A2A));
    valueEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    valueEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF4A90E2));

    valueEditor.onReturnPressed = [this] { commitValueEditor(); };
    valueEditor.onEscapePressed = [this] { closeValueEditor(); };
    valueEditor.onReturnKey = [this] { commitValueEditor(); };
    valueEditor.onEscapeKey = [this] { closeValueEditor(); };
    // Told after the fact: a window that only lent the keys to another window for a while, or
    // has them back already, keeps its box open.
    valueEditor.onFocusLost = [this] {
        if (TypingFocus::keysWentElsewhereInThisProgram (valueEditor))
            closeValueEditor();
    };
    valueTyping.onTakenOver = [this] { closeValueEditor(); };
    valueEditor.onKeyOffered = [this] (const juce::KeyPress& key) {
        const auto stamp = quillmarsh::X11PressTimes::ofLastHandled (quillmarsh::X11PressTimes::Press::key);
        if (! stamp || ! keyIsForALaterClick (*stamp))
            return false;
        StrayKeys::keep (key, *stamp);
        return true;
    };
    // A click into the box itself may have come after keys typed behind it, which were kept.
    valueEditor.onClickedInside = [this] {
        if (const auto pressed = quillmarsh::X11PressTimes::ofLastHandled (quillmarsh::X11PressTimes::Press::button); editing && pressed)
            typeKeysPressedSince (*pressed);
    };
    openedAt = quillmarsh::X11PressTimes::ofLastHandled (quillmarsh::X11PressTimes::Press::button);

    valueEditor.setBounds (valueEditorBounds (getWidth(), getHeight()));
    valueEditor.setVisible (true);
    addAndMakeVisible (valueEditor);

    editing = true;
    valueEditor.selectAll();
    valueTyping.request (valueEditor, openedBy);
    repaint();
}

void KnobWithMeter::commitValueEditor()
{
    // A closed box commits nothing: its text is the last opening's.
    if (! editing)
        return;

    const auto minimum = getMinimum();
    const auto maximum = getMaximum();
    const auto typed = quillmarsh::knob::typedValue (valueEditor.getText());
    const auto value = typed.value_or (0.0);

    // A box left empty or with a bare sign holds no value: read as 0 it would set the knob to 0.
    if (! typed)
    {
        juce::Logger::writeToLog ("Invalid value: '" + valueEditor.getText() + "' is not a number (range: "
                                  + juce::String (minimum) + " - " + juce::String (maximum) + ")");
    }
    else if (minimum <= value && value <= maximum)
    {
        setValue (value, juce::sendNotificationSync);
        juce::Logger::writeToLog ("Knob value set to: " + juce::String (value));
    }
    else
    {
        juce::Logger::writeToLog ("Invalid value: " + juce::String (value) + " (range: " + juce::String (minimum)
                                  + " - " + juce::String (maximum) + ")");
    }

    closeValueEditor();
}

void KnobWithMeter::closeValueEditor()
{
    if (! editing)
        return;

    valueTyping.release();
    editing = false;
    closedByKeyAt = quillmarsh::X11PressTimes::ofLastHandled (quillmarsh::X11PressTimes::Press::key);
    valueEditor.setVisible (false);
    removeChildComponent (&valueEditor);
    repaint();
}

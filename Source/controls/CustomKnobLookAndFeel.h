#pragma once

#include "controls/KnobType.h"
#include "controls/TypingFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The look every editor knob owns: it paints the metered knob face, and in the dark knob
// style any slider that paints through the framework.
class CustomKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomKnobLookAndFeel() = default;
    ~CustomKnobLookAndFeel() override = default;

    // The face of a knob whose kind is not Plain: body, arcs, meter ring, pointer, preview
    // marks and texts, in the knob's own area (0, 0, width, height).
    void drawSpecialKnob (juce::Graphics& g, int width, int height, float sliderPos, juce::Slider& slider,
                          float meterLevel, KnobType knobType, bool previewActive, juce::Colour previewColour,
                          double previewValue, bool previewTickVisible);

    // The face of a Plain knob: the same layers without the meter.
    void drawPlainKnob (juce::Graphics& g, int width, int height, float sliderPos, juce::Slider& slider,
                        bool previewActive, juce::Colour previewColour, double previewValue, bool previewTickVisible);

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Read by a level meter that draws its disc in this look's body colour.
    juce::Colour knobColour { 0xFF2A2A2A };
    juce::Colour accentColour { juce::Colours::orange };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomKnobLookAndFeel)
};

// The editor's rotary knob. It paints its whole face itself from its own value and the
// display fields that the editor writes, and takes a typed-in value on a double click.
class KnobWithMeter : public juce::Slider
{
public:
    explicit KnobWithMeter (const juce::String& name = {});
    ~KnobWithMeter() override;

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Opens the typed-in value editor over the knob's centre; opened by the person's own
    // double-click, it takes the keys at once from whatever window had them.
    void showValueEditor (TypingFocus::OpenedBy openedBy = TypingFocus::OpenedBy::program);

    [[nodiscard]] bool isEditingValue() const noexcept { return editing; }
    [[nodiscard]] juce::TextEditor& getValueEditor() noexcept { return valueEditor; }

    // Display fields, written by the editor window on the message thread before a repaint.
    float meterLevel = 0.0f;
    KnobType knobType = KnobType::Plain;
    bool previewActive = false;
    juce::Colour previewColour { juce::Colours::transparentBlack };
    double previewValue = 0.0;
    bool previewTickVisible = false;
    bool showPreviewValue = false;

    static constexpr int valueEditorWidth = 60;
    static constexpr int valueEditorHeight = 20;

    // Where the value editor sits on a knob of the given size.
    [[nodiscard]] static juce::Rectangle<int> valueEditorBounds (int knobWidth, int knobHeight) noexcept;

private:
    void commitValueEditor();
    void closeValueEditor();
    // Into the box just opened by a double-click: the keys typed since that reached the window first.
    void typeKeysPressedSinceTheClick();
    // Into the open box: the keys noted since the press stamped, but for those of a later click.
    void typeKeysPressedSince (std::uint32_t stamp);
    // Whether a key so stamped came after a click that had not reached the editor yet (the window
    // manager holds clicks back, not keys): the box that click opens is the key's, not this one.
    [[nodiscard]] bool keyIsForALaterClick (std::uint32_t stamp) const;

    // Return and Escape act on the box as it is when pressed: the framework's own calls for them
    // are posted and would come after keys typed next, into a box meant to be closed.
    class ValueBox : public juce::TextEditor
    {
    public:
        std::function<void()> onReturnPressed, onEscapePressed;
        // Offered each key first: true when it was kept for another box.
        std::function<bool (const juce::KeyPress&)> onKeyOffered;
        std::function<void()> onClickedInside;

        // Types a key with no question whose it is.
        bool type (const juce::KeyPress& key) { return juce::TextEditor::keyPressed (key); }

        bool keyPressed (const juce::KeyPress& key) override
        {
            if (onKeyOffered && onKeyOffered (key))
                return true;
            return juce::TextEditor::keyPressed (key);
        }

        // Opened by a double-click: the further clicks of that same quick run land in the box as
        // it opens (a busy window manager may hand them on after the keys typed behind them), and
        // are no one's wish to put the caret there or pick out a word of the text to replace.
        void openedByClicks (bool byClicks) { inOpeningClicks = byClicks; }

        void mouseDown (const juce::MouseEvent& e) override
        {
            inOpeningClicks = inOpeningClicks && e.getNumberOfClicks() > 1;
            if (! inOpeningClicks)
                juce::TextEditor::mouseDown (e);
        }
        void mouseDrag (const juce::MouseEvent& e) override
        {
            if (! inOpeningClicks)
                juce::TextEditor::mouseDrag (e);
        }
        void mouseUp (const juce::MouseEvent& e) override
        {
            if (! inOpeningClicks)
                juce::TextEditor::mouseUp (e);
            if (onClickedInside)
                onClickedInside();
        }
        void mouseDoubleClick (const juce::MouseEvent& e) override
        {
            if (! inOpeningClicks)
                juce::TextEditor::mouseDoubleClick (e);
        }

    private:
        bool inOpeningClicks = false;

        void returnPressed() override
        {
            if (onReturnPressed)
                onReturnPressed();
        }
        void escapePressed() override
        {
            if (onEscapePressed)
                onEscapePressed();
        }
    };

    std::unique_ptr<CustomKnobLookAndFeel> customLookAndFeel;
    ValueBox valueEditor;
    // Declared after the box: it stops asking before the box goes.
    TypingFocus valueTyping;
    bool editing = false;
    // The server's stamp of the press that opened the box (a double-click's second press).
    std::optional<std::uint32_t> openedAt;
    // The server's stamp of the last key handled as the box closed.
    std::optional<std::uint32_t> closedByKeyAt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobWithMeter)
};

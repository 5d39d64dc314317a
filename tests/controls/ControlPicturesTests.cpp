// Renders each control in its main states to PNG files in the build folder ("looks"), for
// people to look at; the checks only make sure every picture was written.

#include "controls/CustomButtonLookAndFeel.h"
#include "controls/CustomComboBoxLookAndFeel.h"
#include "controls/CustomKnobLookAndFeel.h"
#include "controls/CustomSliderLookAndFeel.h"
#include "controls/LevelMeterSlider.h"
#include "controls/ModernMessageDialog.h"
#include "helpers/PixelProbe.h"
#include "platform/FontPicker.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace control_pictures_tests
{

using namespace quillmarsh::test;

namespace
{
// Cells are laid out in unscaled units and only the image is larger: a 95 by 80 knob covers 190 by
// 160 pixels.
constexpr float pictureScale = 2.0f;
const juce::Colour editorBackground { 0xFF1E1E1E };
const juce::Colour captionColour { 0xFFB0B0B0 };

// A sheet of cells, each with a caption above the control.
class Sheet
{
public:
    // Sizes the image for the whole grid, captions included. Four columns and six rows of 95 by 80
    // cells give 380 by 6 * (80 + 16) = 576 units, so 760 by 1152 pixels.
    Sheet (int columns, int rows, int cellWidth, int cellHeight)
        : cellW (cellWidth), cellH (cellHeight),
          image (juce::Image::ARGB, juce::roundToInt ((float) (columns * cellWidth) * pictureScale),
                 juce::roundToInt ((float) (rows * (cellHeight + captionHeight)) * pictureScale), true)
    {
        juce::Graphics g (image);
        g.fillAll (editorBackground);
    }

    // Draws into the cell at (column, row), in the control's own coordinates.
    template <typename Draw>
    void draw (int column, int row, const juce::String& caption, Draw&& drawControl)
    {
        // A new Graphics for each cell, so the clip and origin set below do not carry over into
        // the next one.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (pictureScale));
        const auto x = column * cellW, y = row * (cellH + captionHeight);

        g.setColour (captionColour);
        g.setFont (quillmarsh::makeFontForText (quillmarsh::FontOptions (10.0f), caption));
        g.drawText (caption, x, y, cellW, captionHeight, juce::Justification::centred, true);

        // The clip comes before the origin moves, because both take sheet coordinates; the other
        // way round the offset would count twice. For 95 by 80 cells, column 1, row 2 starts at
        // (95, 192) and its control at (95, 208). A control that paints beyond its cell is cut off
        // there.
        g.reduceClipRegion (x, y + captionHeight, cellW, cellH);
        g.setOrigin (x, y + captionHeight);
        drawControl (g);
    }

    // Paints the component with its children without a window. It must have its size already,
    // since nothing here sets one, and may be changed and drawn again, as the picture keeps only
    // pixels.
    void component (int column, int row, const juce::String& caption, juce::Component& c)
    {
        draw (column, row, caption, [&] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
    }

    // Counts in both the image height and each row's offset in draw(); if the two differed, rows
    // would leave gaps or run off the sheet.
    static constexpr int captionHeight = 16;
    int cellW, cellH;
    juce::Image image;
};

struct KnobSetup
{
    // Used only in the caption; the next field is the name the knob itself is given.
    const char* label;
    const char* name;
    KnobType kind;
    double min, max, interval, value;
    const char* suffix;
};

// One sheet row each: the test takes its row count from this array, so a new entry makes the
// picture taller by itself.
const KnobSetup knobSetups[] = {
    { "Plain", "RANGE", KnobType::Plain, -100.0, 0.0, 0.1, -75.0, " dB" },
    { "Threshold", "THRESH", KnobType::Threshold, -60.0, 0.0, 0.1, -12.0, " dB" },
    { "Hysteresis", "HYST", KnobType::Hysteresis, 0.0, 12.0, 0.1, 3.0, " dB" },
    { "Gain", "INPUT", KnobType::Gain, -24.0, 24.0, 0.1, -6.0, " dB" },
    { "Output", "OUTPUT", KnobType::Output, -24.0, 24.0, 0.1, 4.5, " dB" },
    { "Detect", "DETECT", KnobType::Detect, 1.0, 5.0, 1.0, 2.0, "" },
};
} // namespace

// Draws each setup four times from one knob, changing its fields between the cells of a row.
TEST (ControlPictures, KnobsOfEveryKindWithAndWithoutMeter)
{
    constexpr int knobW = 95, knobH = 80;
    Sheet sheet (4, (int) std::size (knobSetups), knobW, knobH);

    int row = 0;
    for (const auto& s : knobSetups)
    {
        // New for each row, so the meter level and preview fields set for the last cell do not
        // reach the next knob.
        KnobWithMeter knob;
        knob.setName (s.name);
        knob.knobType = s.kind;
        knob.setRange (s.min, s.max, s.interval);
        knob.setValue (s.value, juce::dontSendNotification);
        knob.setTextValueSuffix (s.suffix);
        knob.setSize (knobW, knobH);

        const auto label = juce::String (s.label) + " " + s.name;
        sheet.component (0, row, label + " no meter", knob);

        knob.meterLevel = 0.7f;
        sheet.component (1, row, label + " meter 0.7", knob);

        // The lowest value together with a high meter level shows that the two are drawn
        // independently of each other.
        knob.meterLevel = 0.95f;
        knob.setValue (s.min, juce::dontSendNotification);
        sheet.component (2, row, label + " min, 0.95", knob);

        // The preview cell comes last because its fields stay set on this knob. The value goes
        // back first, having been at the minimum for the cell before.
        knob.meterLevel = 0.3f;
        knob.setValue (s.value, juce::dontSendNotification);
        knob.previewActive = true;
        knob.previewColour = juce::Colour (0xFF33CC66);
        // Three quarters of the way up the range: -15 for THRESH (-60 to 0), 12 for INPUT (-24 to
        // 24) and 4 for DETECT (1 to 5).
        knob.previewValue = s.min + 0.75 * (s.max - s.min);
        knob.previewTickVisible = true;
        knob.showPreviewValue = true;
        sheet.component (3, row, label + " preview", knob);
        ++row;
    }

    EXPECT_TRUE (writePng (sheet.image, "knobs.png"));
}

// One row of meters with the same name, range and value, so the cells differ only in look, level,
// mode and direction.
TEST (ControlPictures, LevelMeterKnob)
{
    constexpr int size = 90;
    Sheet sheet (6, 1, size, size);
    // Declared outside the loop, so it outlives every meter that is given its address.
    CustomKnobLookAndFeel knobLook;

    struct Setup { const char* caption; bool withLook; float level; int mode; bool reversed; };
    const Setup setups[] = {
        { "standard", false, 0.5f, 0, false }, { "level 0.3", true, 0.3f, 0, false },
        { "level 0.7", true, 0.7f, 0, false }, { "level 0.95", true, 0.95f, 0, false },
        { "percent 0.456", true, 0.456f, 1, false }, { "reversed 0.25", true, 0.25f, 0, true },
    };

    int column = 0;
    for (const auto& s : setups)
    {
        LevelMeterSlider meter;
        meter.setName ("GR");
        meter.setRange (-60.0, 0.0, 0.1);
        meter.setTextValueSuffix (" dB");
        meter.setValue (-12.34, juce::dontSendNotification);
        meter.setSize (size, size);
        meter.setVisible (true);
        // The "standard" cell leaves meterLook as the slider made it, for comparison with the
        // others.
        if (s.withLook)
            meter.meterLook = &knobLook;
        meter.meterMode = s.mode;
        meter.reversed = s.reversed;
        meter.setMeterLevel (s.level);
        sheet.component (column++, 0, s.caption, meter);
    }

    EXPECT_TRUE (writePng (sheet.image, "level_meter.png"));
}

// Each dialog becomes a picture of its own through renderComponent(), without a sheet, at the same
// scale as the sheets.
TEST (ControlPictures, MessageAndConfirmDialogs)
{
    ModernMessageDialog message ("Preset Saved", "Your preset \"Warm Vocal\" was saved.\nIt is in the User category.",
                                 "https://tarnwicklab.com/manual");
    EXPECT_TRUE (writePng (renderComponent (message, pictureScale), "message_dialog.png"));

    ModernMessageDialog confirm ("Delete Preset", "Delete \"Warm Vocal\"?\nThis cannot be undone.", juce::String());
    // The mode and the button texts change after construction, so setupButtons() and then
    // resized() are called by hand; the size stays the same, and the framework would not call
    // resized() for that.
    confirm.confirmMode = true;
    confirm.confirmButton.setButtonText ("Delete");
    confirm.cancelButton.setButtonText ("Cancel");
    confirm.setupButtons();
    confirm.resized();
    EXPECT_TRUE (writePng (renderComponent (confirm, pictureScale), "confirm_dialog.png"));

    // The bytes are spelled as escapes and go through fromUTF8(), as a plain char literal is taken
    // as ASCII by juce::String. The space before "Error" also ends the last escape: without it the
    // E would be read as one more hex digit.
    ModernMessageDialog korean (juce::String::fromUTF8 ("\xec\xa0\x80\xec\x9e\xa5 \xec\x8b\xa4\xed\x8c\xa8 Error"),
                                juce::String::fromUTF8 ("\xed\x94\x84\xeb\xa6\xac\xec\x85\x8b\xec\x9d\x84 \xec\xa0\x80\xec\x9e\xa5\xed\x95\x98\xec\xa7\x80 \xeb\xaa\xbb\xed\x96\x88\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4."),
                                juce::String());
    EXPECT_TRUE (writePng (renderComponent (korean, pictureScale), "message_dialog_korean.png"));
}

// Row 0 holds the buttons, row 1 the combo boxes and menu rows, row 2 the side panel controls.
TEST (ControlPictures, ButtonsCombosAndSidePanelControls)
{
    // The looks are declared before the controls and so outlive them; a component refers to its
    // look and does not own it.
    CustomButtonLookAndFeel buttonLook;
    CustomComboBoxLookAndFeel comboLook;
    CustomSliderLookAndFeel sliderLook;

    constexpr int cellW = 110, cellH = 60;
    Sheet sheet (5, 3, cellW, cellH);

    struct ButtonSetup { const char* caption; const char* text; bool on, enabled, hover, down; };
    const ButtonSetup buttons[] = {
        { "off", "BYPASS", false, true, false, false }, { "on", "BYPASS", true, true, false, false },
        { "hover", "REVERSE", false, true, true, false }, { "disabled", "FREEZE", false, false, false, false },
        { "flat S, down", "S", false, true, false, true },
    };

    int column = 0;
    for (const auto& b : buttons)
    {
        juce::TextButton button (b.text);
        button.setLookAndFeel (&buttonLook);
        button.setClickingTogglesState (true);
        button.setToggleState (b.on, juce::dontSendNotification);
        button.setEnabled (b.enabled);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF3A3A3A));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFFE67514));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFD0D0D0));
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // Comparing with a juce::String compares the characters; two char pointers would compare
        // addresses.
        button.setSize (b.text == juce::String ("S") ? 24 : 80, 24);
        // Calls the look's methods directly, since hover and down are plain arguments there and
        // need no mouse. At offset 10 the 80 by 24 button stays inside the 110 by 60 cell.
        sheet.draw (column++, 0, b.caption, [&] (juce::Graphics& g)
        {
            g.setOrigin (10, 10);
            const auto colour = button.findColour (b.on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
            buttonLook.drawButtonBackground (g, button, colour, b.hover, b.down);
            buttonLook.drawButtonText (g, button, b.hover, b.down);
        });
        button.setLookAndFeel (nullptr);
    }

    // The counter is both the sheet column and, when 1, the pressed flag given to drawComboBox().
    for (int focused = 0; focused < 2; ++focused)
    {
        juce::ComboBox box;
        box.setLookAndFeel (&comboLook);
        box.addItem ("Warm Vocal", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setSize (100, 26);
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        sheet.draw (focused, 1, focused ? "combo pressed" : "combo", [&] (juce::Graphics& g)
        {
            g.setOrigin (5, 10);
            comboLook.drawComboBox (g, 100, 26, focused == 1, 0, 0, 0, 0, box);
            // Calling drawComboBox() directly leaves out the box's child components, so the one
            // with the text is painted here, from the box's origin.
            box.getChildComponent (0)->paintEntireComponent (g, true);
        });
        box.setLookAndFeel (nullptr);
    }

    // Two rows of 22 and a separator of 9 end at 53, within the cell height of 60. The first flag
    // marks the separator, the third the highlighted row.
    sheet.draw (2, 1, "menu rows", [&] (juce::Graphics& g)
    {
        comboLook.drawPopupMenuItem (g, { 0, 0, 110, 22 }, false, true, false, false, false, "Factory", {}, nullptr, nullptr);
        comboLook.drawPopupMenuItem (g, { 0, 22, 110, 22 }, false, true, true, false, false, "Highlighted row", {}, nullptr, nullptr);
        comboLook.drawPopupMenuItem (g, { 0, 44, 110, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });

    for (int i = 0; i < 2; ++i)
    {
        juce::Slider slider;
        slider.setLookAndFeel (&sliderLook);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The angles run clockwise from the top: 216 to 504 degrees, a sweep of 288 with a gap of
        // 72 at the bottom. On the linear range 120 Hz lies about 5% along it and 1500 Hz about
        // 75%.
        slider.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
        slider.setRange (20.0, 2000.0);
        slider.setValue (i == 0 ? 120.0 : 1500.0, juce::dontSendNotification);
        slider.setTextValueSuffix (" Hz");
        slider.setSize (cellW, cellH);
        sheet.component (i, 2, i == 0 ? "side slider 120 Hz" : "side slider 1500 Hz", slider);
        slider.setLookAndFeel (nullptr);
    }

    // The label and the button below use the slider look too, as that class also draws these side
    // panel controls.
    juce::Label label ({}, "High density");
    label.setLookAndFeel (&sliderLook);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setSize (cellW, 20);
    sheet.component (2, 2, "side label", label);
    label.setLookAndFeel (nullptr);

    juce::TextButton panelButton ("Refresh");
    panelButton.setLookAndFeel (&sliderLook);
    panelButton.setSize (90, 26);
    sheet.component (3, 2, "side button", panelButton);
    panelButton.setLookAndFeel (nullptr);

    EXPECT_TRUE (writePng (sheet.image, "buttons_combos_side_panel.png"));
}

} // namespace control_pictures_tests

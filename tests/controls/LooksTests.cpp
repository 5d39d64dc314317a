// The button, combo-box and side-panel slider looks: their rules by table and what they
// paint, probed on images.

#include "controls/CustomButtonLookAndFeel.h"
#include "controls/CustomComboBoxLookAndFeel.h"
#include "controls/CustomKnobLookAndFeel.h"
#include "controls/CustomSliderLookAndFeel.h"
#include "controls/LookRules.h"
#include "helpers/PixelProbe.h"

#include <gtest/gtest.h>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace looks_tests
{

using namespace quillmarsh::test;
namespace looks = quillmarsh::looks;

namespace
{
// A text button drawn through a look, as the framework paints it.
juce::Image paintButton (juce::LookAndFeel& look, juce::TextButton& button, bool highlighted, bool down)
{
    // The image has the button's own size, and the text is drawn second so that it lies over the
    // background. Calling the look directly lets a test choose the hover and pressed states
    // without a mouse.
    return renderWith (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g)
    {
        // The look receives the colour that fits the toggle state, the way a TextButton passes it
        // on, so a toggled button reaches the look with a different background.
        const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                       : juce::TextButton::buttonColourId);
        look.drawButtonBackground (g, button, colour, highlighted, down);
        look.drawButtonText (g, button, highlighted, down);
    });
}

std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, int w = 60, int h = 24)
{
    // Only the colours for the untoggled state are set here; a toggled button takes its background
    // from the defaults.
    auto button = std::make_unique<juce::TextButton> (text);
    button->setSize (w, h);
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF3060A0));
    button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    return button;
}
} // namespace

TEST (ButtonLook, FlatStyleOnlyForTheAGainModeCaptions)
{
    struct Case { const char* text; bool flat; };
    // The match is exact: one capital letter. Lower case, a leading space or a longer word that
    // starts with the same letter all lead to the raised style.
    const Case cases[] = { { "L", true }, { "S", true }, { "O", true }, { "l", false }, { " L", false },
                           { "LS", false }, { "SAT", false }, { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ (looks::isAGainModeCaption (c.text), c.flat) << c.text;
}

TEST (ButtonLook, FlatButtonIsRedWhateverItsColours)
{
    CustomButtonLookAndFeel look;
    auto button = makeButton ("S", 24, 24);
    // One point serves all the flat cases, so a change in colour there can only come from the
    // button's state.
    const juce::Point<int> inside { 8, 4 };

    EXPECT_EQ (argbAt (paintButton (look, *button, false, false), inside.x, inside.y), 0xFFCC0000u);
    // Hovered and held down share the same lighter red.
    EXPECT_EQ (argbAt (paintButton (look, *button, true, false), inside.x, inside.y), 0xFFD42A2Au);
    EXPECT_EQ (argbAt (paintButton (look, *button, false, true), inside.x, inside.y), 0xFFD42A2Au);

    // Neither the disabled state nor the toggle, which makes paintButton pass another background
    // colour, may change the flat red or its full opacity.
    button->setEnabled (false);
    button->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (argbAt (paintButton (look, *button, false, false), inside.x, inside.y), 0xFFCC0000u);

    // "SAT" is raised in the button's own colour.
    button->setButtonText ("SAT");
    // The same button is reused, so both states are put back first. The caption alone then
    // switches the style, which shows that it is read at each drawing and not remembered.
    button->setEnabled (true);
    button->setToggleState (false, juce::dontSendNotification);
    // The background 0xFF3060A0 has far more blue than red, so blue above red proves that the flat
    // red is gone, without fixing the exact shade.
    const auto raised = paintButton (look, *button, false, false).getPixelAt (inside.x, 18);
    EXPECT_GT (raised.getBlue(), raised.getRed());
}

TEST (ButtonLook, RaisedBaseColourRules)
{
    // The four flags after the colour are, in order: focused, enabled, hovered, held down. Each
    // check changes one of them against the enabled, idle button, except for hovered and held down
    // together.
    const juce::Colour background (0xFF3060A0);

    // Disabled halves the alpha.
    EXPECT_EQ (looks::raisedBaseColour (background, false, false, false, false).getAlpha(), 128);
    EXPECT_EQ (looks::raisedBaseColour (background, false, true, false, false).getAlpha(), 255);

    // Focus saturates more.
    EXPECT_GT (looks::raisedBaseColour (background, true, true, false, false).getSaturation(),
               looks::raisedBaseColour (background, false, true, false, false).getSaturation());

    // Held down contrasts less than only hovered; a dark colour moves towards white.
    const auto idle = looks::raisedBaseColour (background, false, true, false, false);
    EXPECT_EQ (looks::raisedBaseColour (background, false, true, false, true), idle.contrasting (0.05f));
    EXPECT_EQ (looks::raisedBaseColour (background, false, true, true, false), idle.contrasting (0.1f));
    // When both are set, held down wins: the contrast is 0.05, not 0.1 and not the sum of the two.
    EXPECT_EQ (looks::raisedBaseColour (background, false, true, true, true), idle.contrasting (0.05f));

    // Only the order of the two amounts is fixed, so both can be tuned as long as the one for true
    // stays smaller.
    EXPECT_LT (looks::raisedShadeAmount (true), looks::raisedShadeAmount (false));
}

TEST (ButtonLook, DisabledRaisedButtonShowsItsBodyAtHalfAlpha)
{
    CustomButtonLookAndFeel look;
    auto button = makeButton ("BYPASS");
    // Left of the caption, below the gloss and clear of the shadows.
    const auto enabled = paintButton (look, *button, false, false).getPixelAt (1, 12);
    button->setEnabled (false);
    const auto disabled = paintButton (look, *button, false, false).getPixelAt (1, 12);
    // The enabled body must be fully opaque, or the half alpha below would prove nothing. The
    // tolerance of 2 leaves room for rounding where translucent layers are blended.
    EXPECT_EQ (enabled.getAlpha(), 255);
    EXPECT_NEAR (disabled.getAlpha(), 128, 2);
}

TEST (ButtonLook, TinyButtonsNeverGetNegativeSizes)
{
    // Half a pixel goes from each side, so a length of 5 becomes 4 and a length of 1 becomes 0. A
    // length of 0 would come out as -1 and is held at 0.
    EXPECT_EQ (looks::halfPixelInset (1, 1), juce::Rectangle<float> (0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ (looks::halfPixelInset (0, 5), juce::Rectangle<float> (0.5f, 0.5f, 0.0f, 4.0f));

    CustomButtonLookAndFeel look;
    // The jmax keeps each side at one pixel or more, since the image is made at the button's size.
    // The hovered and held down states are both on, and the round passes if the drawing gets
    // through.
    for (auto size : { 0, 1, 2 })
    {
        auto button = makeButton ("BYPASS", juce::jmax (size, 1), juce::jmax (size, 1));
        (void) paintButton (look, *button, true, true);
    }
    SUCCEED();
}

TEST (ComboLook, LabelBoundsAndArrow)
{
    struct Case { int w, h; juce::Rectangle<int> label; };
    // The label starts 8 pixels in and is 28 narrower than the box: 200 - 28 = 172 and 28 - 28 =
    // 0. At a width of 10 the result would be -18 and is held at 0.
    const Case cases[] = { { 200, 24, { 8, 0, 172, 24 } }, { 28, 20, { 8, 0, 0, 20 } }, { 10, 10, { 8, 0, 0, 10 } } };
    for (const auto& c : cases)
        EXPECT_EQ (looks::comboLabelBounds (c.w, c.h), c.label) << c.w << "x" << c.h;

    // The arrow is 7 high and centred in the 24 pixel box: 8.5 + 3.5 = 12. Its right end is at
    // 184.4 + 12 = 196.4, which leaves 3.6 to the edge.
    const auto arrow = looks::comboArrow (200, 24).getBounds();
    EXPECT_NEAR (arrow.getX(), 184.4f, 1.0e-4f);
    EXPECT_NEAR (arrow.getY(), 8.5f, 1.0e-4f);
    EXPECT_NEAR (arrow.getWidth(), 12.0f, 1.0e-4f);
    EXPECT_NEAR (arrow.getHeight(), 7.0f, 1.0e-4f);

    CustomComboBoxLookAndFeel look;
    juce::ComboBox box;
    // The look must be set before the size: resizing the box makes it place its label through the
    // look.
    box.setLookAndFeel (&look);
    box.setSize (200, 24);
    box.addItem ("Factory", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    // ComboBox does not hand out its label, so it is looked up among the children by type.
    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // The real box has to agree with the first row of the table above, which ties the rule to what
    // the look does with it.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (8, 0, 172, 24));
    EXPECT_EQ (label->getFont().getHeight(), 15.0f);
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);
    // A look must not be destroyed while a component still uses it. If the assertion above returns
    // early, the order of declaration covers this: the box goes first, then the look.
    box.setLookAndFeel (nullptr);
}

TEST (ComboLook, FocusRingWhilePressed)
{
    CustomComboBoxLookAndFeel look;
    juce::ComboBox box;
    box.setSize (120, 24);
    const auto draw = [&] (bool down)
    {
        // The four zeros are the button area that the framework would pass. The arrow is still
        // expected near the right edge, so its place comes from the box's width and height.
        return renderWith (120, 24, [&] (juce::Graphics& g) { look.drawComboBox (g, 120, 24, down, 0, 0, 0, 0, box); });
    };

    const auto idle = draw (false);
    const auto pressed = draw (true);
    // The probe is on the left edge at half height, where only the ring can differ between the two
    // drawings.
    EXPECT_NE (argbAt (idle, 1, 12), argbAt (pressed, 1, 12));
    // The arrow is the same either way.
    EXPECT_EQ (argbAt (idle, 110, 10), argbAt (pressed, 110, 10));
    // Makes sure the comparison before it looked at the arrow itself and not at two equally empty
    // pixels.
    EXPECT_GT (idle.getPixelAt (110, 10).getAlpha(), 0xD0);
}

TEST (ComboLook, MenuRowsIgnoreTickSubMenuAndActiveFlags)
{
    CustomComboBoxLookAndFeel look;
    const juce::Rectangle<int> area { 0, 0, 160, 24 };
    // Separator, text, shortcut and icon are fixed; what varies is the state of the row and the
    // text colour, where null means the look's own.
    const auto drawRow = [&] (bool active, bool highlighted, bool ticked, bool subMenu, const juce::Colour* colour)
    {
        return renderWith (160, 24, [&] (juce::Graphics& g)
        {
            look.drawPopupMenuItem (g, area, false, active, highlighted, ticked, subMenu, "Preset", "Ctrl+P", nullptr, colour);
        });
    };

    const auto plain = drawRow (true, false, false, false, nullptr);
    // Three flags are turned at once, inactive, ticked and with a sub-menu, and the row must still
    // match the plain one pixel by pixel. The highlighted row on the next line has to differ,
    // which shows that the comparison can tell rows apart.
    EXPECT_TRUE (sameImages (drawRow (false, false, true, true, nullptr), plain));
    EXPECT_FALSE (sameImages (drawRow (true, true, false, false, nullptr), plain));

    const juce::Colour red (0xFFFF0000);
    const auto coloured = drawRow (true, false, false, false, &red);
    // Glyph edges are blended and their exact place depends on the font, so one strongly red pixel
    // anywhere in the text area is enough.
    bool anyRed = false;
    for (int x = 12; x < 80; ++x)
        for (int y = 4; y < 20; ++y)
            anyRed = anyRed || (coloured.getPixelAt (x, y).getRed() > 200 && coloured.getPixelAt (x, y).getGreen() < 60);
    EXPECT_TRUE (anyRed);

    // A separator is one grey line through the middle and nothing else.
    const auto separator = renderWith (160, 9, [&] (juce::Graphics& g)
    {
        // The row is also passed as active and highlighted and has a text, so that any of these
        // would show up if the separator drew them.
        look.drawPopupMenuItem (g, { 0, 0, 160, 9 }, true, true, true, false, false, "ignored", {}, nullptr, nullptr);
    });
    // Row 4 is the middle of 9. The rows near the top and bottom must stay fully transparent, so
    // no highlight may be filled in behind the line.
    EXPECT_GT (separator.getPixelAt (80, 4).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (80, 1).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (80, 7).getAlpha(), 0);
}

TEST (SideSliderLook, LayoutAtThePanelsSizes)
{
    // The disc takes the shorter side, 60, and sits at the left instead of in the middle of the
    // 100 pixels, while the text rows keep the full width. The shadow is the disc grown by 2 on
    // each side and moved down by 5: -2 + 5 = 3.
    const auto wide = looks::sideKnobLayout (0, 0, 100, 60);
    EXPECT_EQ (wide.disc, juce::Rectangle<float> (0, 0, 60, 60));
    EXPECT_EQ (wide.shadow, juce::Rectangle<float> (-2, 3, 64, 64));
    EXPECT_EQ (wide.centre, juce::Point<float> (30, 30));
    EXPECT_EQ (wide.valueRow, juce::Rectangle<int> (0, 16, 100, 20));
    EXPECT_EQ (wide.unitRow, juce::Rectangle<int> (0, 34, 100, 14));

    // An odd size puts the centre on a half pixel, but the text rows stay on whole ones: 30.5 - 14
    // = 16.5 becomes 16 and 30.5 + 4 = 34.5 becomes 34, the same rows as at 60.
    const auto odd = looks::sideKnobLayout (0, 0, 61, 61);
    EXPECT_EQ (odd.centre, juce::Point<float> (30.5f, 30.5f));
    EXPECT_EQ (odd.valueRow.getY(), 16);
    EXPECT_EQ (odd.unitRow.getY(), 34);

    // The layout does not hold the radius above zero for very small knobs, so code that draws from
    // it has to expect a radius of zero or less.
    EXPECT_LE (looks::sideKnobLayout (0, 0, 6, 6).arcRadius, 0.0f);
}

TEST (SideSliderLook, DiscArcAndTexts)
{
    CustomSliderLookAndFeel look;
    juce::Slider slider;
    slider.setRange (0.0, 10.0);
    slider.setValue (10.0);
    // The suffix is nothing but spaces, so the unit text has no visible letters to disturb the
    // pixels probed below.
    slider.setTextValueSuffix ("   ");

    const auto full = renderWith (100, 60, [&] (juce::Graphics& g)
    {
        // The travel runs from 1.2 pi to 2.8 pi, and its middle, 2 pi, is 12 o'clock. An arc for
        // position 1.0 therefore crosses the top of the disc at x = 30, the disc's centre.
        look.drawRotarySlider (g, 0, 0, 100, 60, 1.0f, 1.2f * juce::MathConstants<float>::pi,
                               2.8f * juce::MathConstants<float>::pi, slider);
    });
    EXPECT_EQ (argbAt (full, 30, 4), 0xFFFFA500u); // the arc passes 12 o'clock at full travel
    EXPECT_EQ (argbAt (full, 30, 55), 0xFF141E28u); // disc below the texts

    // The slider still holds 10, its maximum; only the position argument is 0. The arc has to
    // follow the position it is given, not the slider's value.
    const auto empty = renderWith (100, 60, [&] (juce::Graphics& g)
    {
        look.drawRotarySlider (g, 0, 0, 100, 60, 0.0f, 1.2f * juce::MathConstants<float>::pi,
                               2.8f * juce::MathConstants<float>::pi, slider);
    });
    EXPECT_NE (argbAt (empty, 30, 4), 0xFFFFA500u);

    auto* box = look.createSliderTextBox (slider);
    EXPECT_EQ (box->getFont().getHeight(), 12.0f);
    // The look creates the text box and the caller owns it. Normally that is the slider; here it
    // has to be deleted by hand.
    delete box;
}

TEST (KnobLookSliderDrawing, LinearFillFollowsTheThumb)
{
    CustomKnobLookAndFeel look;
    juce::Slider slider;
    const auto draw = [&] (float thumb)
    {
        return renderWith (100, 10, [&] (juce::Graphics& g)
        {
            // The track covers x from 0 to 100, and the thumb position is in the same pixels, so
            // the fill is probed along x: at thumb 50 the point 10 is filled and the point 70 is
            // not.
            look.drawLinearSlider (g, 0, 0, 100, 10, thumb, 0, 100, juce::Slider::LinearVertical, slider);
        });
    };

    // With the thumb at the start there must be no fill at all, not even a short stub reaching x =
    // 10.
    EXPECT_EQ (argbAt (draw (0.0f), 10, 5), 0xFF23242Au);
    EXPECT_EQ (argbAt (draw (50.0f), 10, 5), 0xFFFF8000u);
    EXPECT_EQ (argbAt (draw (50.0f), 70, 5), 0xFF23242Au);
}

TEST (KnobLookSliderDrawing, RotaryPointerAndZeroLengthArcs)
{
    CustomKnobLookAndFeel look;
    for (const auto& name : { "INPUT", "KNEE", "ATTACK" })
    {
        juce::Slider slider (name);
        slider.setRange (-24.0, 24.0);
        // An arc that starts at the beginning of the travel has no length at 0, and one that
        // starts in the middle has none at 0.5. The three positions cover both, for each of the
        // names.
        for (float pos : { 0.0f, 0.5f, 1.0f })
        {
            // Keeps the slider's value in step with the position passed to the look: -24, 0 and 24
            // for 0, 0.5 and 1.
            slider.setValue (-24.0 + 48.0 * pos);
            const auto image = renderWith (75, 75, [&] (juce::Graphics& g)
            {
                look.drawRotarySlider (g, 0, 0, 75, 75, pos, 1.2f * juce::MathConstants<float>::pi,
                                       2.8f * juce::MathConstants<float>::pi, slider);
            });
            // The body and the pointer are drawn in every case, also where an arc has no length.
            EXPECT_EQ (image.getPixelAt (37, 37).getAlpha(), 255) << name << " " << pos;
            const auto angle = (1.2f + 1.6f * pos) * juce::MathConstants<float>::pi;
            // The pointer is looked for 0.85 * 31.45 = 26.7 pixels from the centre of the 75 pixel
            // knob. At position 0.5 the angle is 2 pi, straight up, so the point is about (37.5,
            // 10.8).
            const auto pointer = juce::Point<float> (37.5f, 37.5f).getPointOnCircumference (0.85f * 31.45f, angle);
            // Searches around the point instead of reading one pixel, as the pointer's edges are
            // blended and its angle rarely meets a pixel centre.
            EXPECT_GT (brightestNear (image, pointer), 0.45f) << name << " " << pos;
        }
    }
}

} // namespace looks_tests

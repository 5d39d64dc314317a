/*
 * Takes levels from any thread and paints them, with the slider's value, as a round meter. A new
 * level goes into an atomic, and a changed one leads to a repaint, made directly on the message
 * thread or posted to it. Painting then reads the atomic again, so it shows the newest level even
 * when several repaints were asked for. The value, range, mode and direction are plain state read
 * while painting and have no such protection.
 */
#include "controls/LevelMeterSlider.h"

#include "controls/CustomKnobLookAndFeel.h"
#include "controls/KnobFace.h"
#include "controls/KnobPainting.h"
#include "controls/LevelMeterFace.h"
#include "platform/FontPicker.h"

#include <cmath>

namespace
{
constexpr float ringThickness = 4.0f;
constexpr float meterArcThickness = 3.5f;
constexpr float meterValueFontHeight = 14.0f;
constexpr float suffixFontHeight = 8.4f;
constexpr float percentageFontHeight = 11.0f;

// The meter's disc takes the knob body colour of a knob look, else the look's window background.
juce::Colour discColourOf (const juce::LookAndFeel& look)
{
    // The cast picks out looks that carry a knob colour of their own; any other look still gives a
    // usable disc colour through its colour table.
    if (auto* knobLook = dynamic_cast<const CustomKnobLookAndFeel*> (&look))
        return knobLook->knobColour;

    return look.findColour (juce::ResizableWindow::backgroundColourId);
}
} // namespace

LevelMeterSlider::LevelMeterSlider()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

LevelMeterSlider::~LevelMeterSlider() = default;

void LevelMeterSlider::setMeterLevel (float newLevel)
{
    if (! std::isfinite (newLevel))
        return;

    // The meter ring is all that the level draws: an unchanged level keeps the picture.
    const float level = juce::jlimit (0.0f, 1.0f, newLevel);
    // Storing and comparing are one atomic step, so of two threads bringing the same new level
    // only one goes on to repaint. Relaxed order is enough, as no other data is handed over with
    // the level.
    if (meterLevel.exchange (level, std::memory_order_relaxed) == level)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        repaint();
        return;
    }

    // Asked for without creating it, so that a level arriving before start-up or after shutdown
    // does not bring a message manager to life on the wrong thread. The level is stored by then
    // and shows at the next paint.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->hasStopMessageBeenSent())
        return;

    // The control may be gone by the time the call runs.
    juce::MessageManager::callAsync ([safe = selfForPostedRepaints]
                                     {
                                         if (auto* slider = safe.getComponent())
                                             slider->repaint();
                                     });
}

void LevelMeterSlider::paint (juce::Graphics& g)
{
    // The look is held weakly, so once it is deleted this reads as null and the slider falls back
    // to the standard drawing.
    if (meterLook == nullptr || ! isVisible() || getWidth() <= 0 || getHeight() <= 0)
    {
        juce::Slider::paint (g);
        return;
    }

    paintMeter (g);
}

void LevelMeterSlider::paintMeter (juce::Graphics& g)
{
    namespace lm = quillmarsh::levelmeter;
    namespace kn = quillmarsh::knob;

    const auto geo = lm::geometryFor (getWidth(), getHeight());
    const auto c = geo.centre;
    const auto R = geo.discRadius;
    const auto Q = geo.ringRadius;
    const auto valueAngle = kn::pointerAngle (lm::valueProportion (getValue(), getMinimum(), getMaximum()));
    const auto level = lm::limitedLevel (getMeterLevel());
    // The disc is inset by 4 pixels, so a control of 8 by 8 or less has no radius left to draw
    // with.
    if (R <= 0.0f)
        return;

    g.setColour (discColourOf (*meterLook));
    g.fillEllipse (c.x - R, c.y - R, 2.0f * R, 2.0f * R);

    g.setColour (juce::Colour (0x4C555555));
    g.drawEllipse (c.x - Q, c.y - Q, 2.0f * Q, 2.0f * Q, ringThickness);

    // Drawn over the grey track at the same radius and thickness, so the level covers it exactly.
    // At level 0 the bare track stays.
    if (level > 0.0f)
    {
        const auto span = lm::ringSpan (level, reversed);
        g.setColour (lm::ringColour (level, meterMode));
        g.strokePath (kn::arcPath (c, Q, { span.from, span.to }),
                      juce::PathStrokeType (ringThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (juce::Colours::orange);
    g.strokePath (kn::arcPath (c, R, { kn::scaleStart, valueAngle }),
                  juce::PathStrokeType (meterArcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::white);
    g.fillPath (kn::radialTick (c, R, valueAngle));

    const auto w = getWidth();
    // The text rows hang from the centre: with c.y at 50 the value takes 40 to 56, the suffix 56
    // to 68 and the percentage 70 to 84. They come last so that the disc and the tick cannot cover
    // them.
    kn::drawCentredText (g, kn::signedValueText (getValue(), false), { 0, (int) (c.y - 10.0f), w, 16 },
                         quillmarsh::makeFont (quillmarsh::FontOptions (meterValueFontHeight)), juce::Colours::white);
    kn::drawCentredText (g, getTextValueSuffix().trim(), { 0, (int) (c.y + 6.0f), w, 12 },
                         quillmarsh::makeFont (quillmarsh::FontOptions (suffixFontHeight)), juce::Colour (0xCCD3D3D3));

    if (level > 0.0f && meterMode == lm::percentageMode)
        kn::drawCentredText (g, lm::percentageText (level), { 0, (int) (c.y + 20.0f), w, 14 },
                             quillmarsh::makeFont (quillmarsh::FontOptions (percentageFontHeight)), juce::Colours::lime);
}

/*
 * Turns a knob's size, name, range and value into the rectangles, angles, colours and strings that
 * a painter needs, and keeps no state between calls. geometryFor comes first for layout, since
 * both text areas are placed from its result. A value becomes a position, then an angle, and
 * faceArcs splits the scale at that angle in the way scaleKindFor chose from the name.
 * standardSliderArcs does the same for a slider with its own travel, and typedValue goes the other
 * way, from text to number.
 */
#include "controls/KnobFace.h"

#include "controls/TextMatching.h"

#include <cmath>

namespace quillmarsh::knob
{
namespace
{
constexpr float meterYellowFrom = 0.6f;
constexpr float meterRedFrom = 0.9f;
// The distance from meterYellowFrom to meterRedFrom: change the three together, or the blend no
// longer ends at full red.
constexpr float meterRedSpan = 0.3f;

constexpr juce::uint32 meterGreen = 0xFF008000;
constexpr juce::uint32 meterYellow = 0xFFFFFF00;
constexpr juce::uint32 meterRed = 0xFFFF0000;
constexpr juce::uint32 hysteresisGrey = 0xFF808080;

// The value text starts 10 above the centre and is 16 high, so it ends 6 below it, where the unit
// text starts.
constexpr int valueTextRise = 10;
constexpr int valueTextHeight = 16;
constexpr int unitTextDrop = 6;
constexpr int meteredUnitHeight = 12;
constexpr int plainUnitHeight = 16;
} // namespace

Geometry geometryFor (int width, int height) noexcept
{
    Geometry g;
    g.width = (float) width;
    g.height = (float) height;
    // Whole-pixel halves: a width of 81 counts as 40 here, while the centre stays at 40.5. For 100
    // by 80 this is 40, which makes the radius 34, the arc radius 37 and the meter radius 28.5.
    g.halfSize = juce::jmin (width / 2, height / 2);
    g.radius = bodyRadiusFactor * (float) g.halfSize;
    g.centre = { g.width * 0.5f, g.height * 0.5f };
    g.left = g.centre.x - g.radius;
    g.top = g.centre.y - g.radius;
    g.diameter = 2.0f * g.radius;
    g.arcRadius = g.radius + arcGap;
    g.meterRadius = meterRadiusFactor * (g.radius - meterInset);
    g.body = { g.left, g.top, g.diameter, g.diameter };
    // Reads the body and both sizes, so they must be set before this.
    g.innerShadow = innerShadowArea (g.body, g.width, g.height);
    return g;
}

juce::Rectangle<float> innerShadowArea (juce::Rectangle<float> body, float areaWidth, float areaHeight) noexcept
{
    const auto x = juce::jmax (body.getX() + innerShadowInset, 0.0f);
    const auto y = juce::jmax (body.getY() + innerShadowInset, 0.0f);
    // Sizes are limited by what is left after x and y. A body at (16, 6), 68 across, in a 100 by
    // 80 area gives x 21, y 11, width 76 and height 69, cut from 76 by the bottom edge.
    const auto w = juce::jmin (areaWidth - x, body.getWidth() + innerShadowOverhang);
    const auto h = juce::jmin (areaHeight - y, body.getHeight() + innerShadowOverhang);
    if (w > 0.0f && h > 0.0f)
        return { x, y, w, h };
    return {};
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept
{
    // Cosine and sine count from 3 o'clock, hence the quarter turn taken off. As y grows
    // downwards, angles run clockwise: angle 0 gives the point straight above the centre.
    return { centre.x + radius * std::cos (angle - 0.5f * pi), centre.y + radius * std::sin (angle - 0.5f * pi) };
}

float sliderPosition (double value, double minimum, double maximum) noexcept
{
    const auto span = maximum - minimum;
    // Written as a negated test so that a NaN span ends here too, along with empty and reversed
    // ranges.
    if (! (span > 0.0))
        return 0.0f;

    // The offset is rounded to float before the division, so the last digits can differ from
    // limitedProportion, which divides in double.
    return (float) ((double) (float) (value - minimum) / span);
}

float limitedProportion (double value, double minimum, double maximum) noexcept
{
    const auto span = maximum - minimum;
    if (! (span > 0.0))
        return 0.0f;

    const auto p = (float) ((value - minimum) / span);
    // jlimit would let NaN through, as its comparisons all fail, so NaN is turned into 0 first.
    return std::isnan (p) ? 0.0f : juce::jlimit (0.0f, 1.0f, p);
}

bool isUpperRangeName (const juce::String& name)
{
    return containsAny (name, { "KNEE", "RANGE", "THRESH", "HYST" });
}

bool isCentreOutName (const juce::String& name, double minimum, double maximum)
{
    constexpr double symmetricGainReach = 20.0;
    // "INPUT" and "OUTPUT" must be the whole name, the other two may be part of it. A range of -24
    // to 24 makes "A-GAIN" centre-out, 0 to 24 does not.
    return name.contains ("S-CURVE") || name == "INPUT" || name == "OUTPUT"
           || (name.contains ("A-GAIN") && minimum <= -symmetricGainReach && maximum >= symmetricGainReach);
}

ScaleKind scaleKindFor (const juce::String& name, double minimum, double maximum)
{
    // Tested first, so a name that fits both rules is upper-range; standardSliderArcs keeps the
    // same order.
    if (isUpperRangeName (name))
        return ScaleKind::upperRange;
    if (isCentreOutName (name, minimum, maximum))
        return ScaleKind::centreOut;
    return ScaleKind::other;
}

FaceArcs faceArcs (ScaleKind kind, float a, bool plainFace) noexcept
{
    FaceArcs arcs;
    arcs.valueColour = juce::Colour (valueArcColour);

    switch (kind)
    {
        case ScaleKind::upperRange:
            arcs.value = { a, scaleEnd };
            arcs.remainder = { scaleStart, a };
            break;

        case ScaleKind::centreOut:
            // Ordered so that the span runs forwards on either side of the top. At a quarter of
            // the travel the angle is 1.6 pi: the value arc is 1.6 to 2 pi, the remainder 1.2 to
            // 1.6 pi.
            arcs.value = { juce::jmin (scaleTop, a), juce::jmax (scaleTop, a) };
            if (a < scaleTop)
            {
                arcs.remainder = { scaleStart, a };
                if (! plainFace)
                    arcs.valueColour = juce::Colour (belowCentreArcColour);
            }
            else
            {
                arcs.remainder = { a, scaleEnd };
            }
            break;

        case ScaleKind::other:
            arcs.value = { scaleStart, a };
            arcs.remainder = { a, scaleEnd };
            break;
    }

    return arcs;
}

juce::Colour meterRingColour (KnobType kind, float level) noexcept
{
    switch (kind)
    {
        case KnobType::Threshold:
        case KnobType::Gain:
        case KnobType::Output:
            // Each blend runs from 0 to 1 within its own band: level 0.3 is halfway from green to
            // yellow, 0.75 halfway from yellow to red.
            if (level < meterYellowFrom)
                return juce::Colour (meterGreen).interpolatedWith (juce::Colour (meterYellow), level / meterYellowFrom);
            if (level < meterRedFrom)
                return juce::Colour (meterYellow).interpolatedWith (juce::Colour (meterRed), (level - meterYellowFrom) / meterRedSpan);
            return juce::Colour (meterRed);

        case KnobType::Hysteresis:
            return juce::Colour (hysteresisGrey);

        case KnobType::Detect:
        {
            static constexpr juce::uint32 bands[] = { 0xFFF44336, 0xFFFFC107, 0xFF4CAF50, 0xFF00BCD4, 0xFF2196F3 };
            constexpr float bandWidth = 0.2f;
            // The first upper limit above the level wins: 0.5 takes the third colour, and 0.8 and
            // more fall through to the fifth.
            for (int i = 0; i < 4; ++i)
                if (level < bandWidth * (float) (i + 1))
                    return juce::Colour (bands[i]);
            return juce::Colour (bands[4]);
        }

        case KnobType::Plain:
            break;
    }

    return juce::Colours::transparentBlack;
}

AngleSpan meterRingSpan (KnobType kind, float level) noexcept
{
    constexpr double start = 1.2 * juce::MathConstants<double>::pi;
    constexpr double end = 2.8 * juce::MathConstants<double>::pi;
    constexpr double sweep = 1.6 * juce::MathConstants<double>::pi;

    // Hysteresis grows backwards from the end of the scale: level 0.25 covers 2.4 to 2.8 pi, where
    // the other kinds cover 1.2 to 1.6 pi. The level is not limited here.
    if (kind == KnobType::Hysteresis)
        return { (float) (end - (double) level * sweep), (float) end };

    return { (float) start, (float) (start + (double) level * sweep) };
}

bool meteredFaceShowsPlus (const juce::String& name)
{
    // Compares whole names, so "ATTACK 2" still gets its plus sign.
    return ! (name == "HOLD" || name == "RELEASE" || name == "ATTACK");
}

bool standardSliderShowsPlus (const juce::String& name)
{
    return ! containsAny (name, { "ATTACK", "HOLD", "RELEASE" });
}

StandardSliderArcs standardSliderArcs (const juce::String& name, double minimum, double maximum,
                                       float a, float startAngle, float endAngle)
{
    // The middle comes from the slider's own travel instead of scaleTop; for 1.2 to 2.8 pi both
    // are 2 pi.
    const auto middle = 0.5f * (startAngle + endAngle);
    StandardSliderArcs arcs;
    arcs.centreOut = isCentreOutName (name, minimum, maximum);
    arcs.belowMiddle = a < middle;

    if (isUpperRangeName (name))
    {
        arcs.value = { a, endAngle };
        arcs.track = { startAngle, a };
    }
    else if (arcs.centreOut)
    {
        arcs.value = { juce::jmin (a, middle), juce::jmax (a, middle) };
        arcs.track = arcs.belowMiddle ? AngleSpan { startAngle, a } : AngleSpan { a, endAngle };
    }
    else
    {
        arcs.value = { startAngle, a };
        arcs.track = { a, endAngle };
    }

    return arcs;
}

juce::String signedValueText (double value, bool allowPlus)
{
    const juce::String sign = value < 0.0 ? "-" : (value > 0.0 && allowPlus ? "+" : "");
    // The sign is already in front, so the digits come from the absolute value. Zero gets no sign.
    return sign + juce::String (std::abs (value), 1);
}

juce::String detectValueText (double value)
{
    // Converting a double that does not fit an int is undefined, so huge and non-finite values
    // must be kept from the cast.
    if (std::isfinite (value) && std::abs (value) < 1.0e9)
    {
        // The cast drops the fraction, so 2.7 reads as step 2. These cases pair with
        // detectUnitText: step 2 gives "40" and "sample", step 3 gives "5" and "ms". Any other
        // step falls to the plain number below.
        switch ((int) value)
        {
            case 1: return "1";
            case 2: return "40";
            case 3: return "5";
            case 4: return "10";
            case 5: return "30";
            default: break;
        }
    }

    return juce::String (std::abs (value), 1);
}

juce::String detectUnitText (double value)
{
    if (! std::isfinite (value) || std::abs (value) >= 1.0e9)
        return {};

    const auto step = (int) value;
    if (step == 1 || step == 2)
        return "sample";
    if (step >= 3 && step <= 5)
        return "ms";
    return {};
}

juce::String valueText (Face face, KnobType kind, const juce::String& name, double displayedValue)
{
    // Comes before the kind is looked at: a Detect knob at 2 reads "+2.0" here, but "40" on the
    // metered face.
    if (face == Face::plain)
        return signedValueText (displayedValue, true);

    if (kind == KnobType::Detect)
        return detectValueText (displayedValue);

    return signedValueText (displayedValue, meteredFaceShowsPlus (name));
}

juce::String unitText (Face face, KnobType kind, double currentValue, const juce::String& suffix)
{
    if (face == Face::metered && kind == KnobType::Detect)
        return detectUnitText (currentValue);

    return suffix.trim();
}

juce::Rectangle<int> valueTextArea (const Geometry& g) noexcept
{
    // The cast drops half pixels: with a height of 81 the centre is 40.5 and the text starts at
    // 30.
    return { 0, (int) (g.centre.y - (float) valueTextRise), (int) g.width, valueTextHeight };
}

juce::Rectangle<int> unitTextArea (const Geometry& g, Face face) noexcept
{
    return { 0, (int) (g.centre.y + (float) unitTextDrop), (int) g.width,
             face == Face::plain ? plainUnitHeight : meteredUnitHeight };
}

std::optional<double> typedValue (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto p = trimmed.getCharPointer();
    // At the end of the text *p is the terminating zero, which matches nothing, so an empty text
    // needs no test of its own.
    if (*p == '+' || *p == '-')
        ++p;
    bool digits = false;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        digits = true;
    // Digits on either side of the point will do: "5." and ".5" pass, "." alone does not.
    if (*p == '.')
        for (++p; juce::CharacterFunctions::isDigit (*p); ++p)
            digits = true;
    // getDoubleValue returns 0 for a text without a number, so without this "abc" would set the
    // knob to 0.
    if (! digits)
        return std::nullopt;
    // Parsed afresh from the trimmed text; the scan only proved that a number starts there. "12
    // dB" gives 12.
    const auto value = trimmed.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
} // namespace quillmarsh::knob

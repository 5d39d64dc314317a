// The knob with built-in meter: face arithmetic by table, painted faces by pixel probes,
// and the typed-in value editor.

#include "controls/CustomKnobLookAndFeel.h"
#include "controls/KnobFace.h"
#include "helpers/MessagePump.h"
#include "helpers/MouseEvents.h"
#include "helpers/PixelProbe.h"
#include "helpers/RecordingLogger.h"

#include <gtest/gtest.h>

#include <optional>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace knob_tests
{

using namespace quillmarsh::knob;
using namespace quillmarsh::test;

namespace
{
// Absolute slack, used for both pixels and radians. Floats near 77, the largest value checked with
// it, are spaced about 0.000008 apart, so this forgives rounding in the arithmetic but not a
// changed constant.
constexpr float tolerance = 1.0e-4f;

// Takes position and size, not right and bottom edges, and checks each number by itself, so a
// failure names the side that moved and the tolerance applies to each one. Comparing whole float
// rectangles would demand exact equality.
void expectRect (juce::Rectangle<float> r, float x, float y, float w, float h)
{
    EXPECT_NEAR (r.getX(), x, tolerance);
    EXPECT_NEAR (r.getY(), y, tolerance);
    EXPECT_NEAR (r.getWidth(), w, tolerance);
    EXPECT_NEAR (r.getHeight(), h, tolerance);
}

// A knob as the editor configures one.
std::unique_ptr<KnobWithMeter> makeKnob (const juce::String& name, KnobType kind, double min, double max,
                                         double value, const juce::String& suffix = {}, int size = 75)
{
    // The range has to be set before the value: a JUCE slider clamps a new value to its current
    // range, which starts as 0 to 10, so -12 set first would become 0. The interval of 0 turns
    // snapping off, which lets a value such as -12.3456 survive; tests that need steps call
    // setRange again. The value is set without notification, and the size comes last, so the first
    // layout sees a configured knob.
    auto knob = std::make_unique<KnobWithMeter>();
    knob->setName (name);
    knob->knobType = kind;
    knob->setRange (min, max, 0.0);
    knob->setValue (value, juce::dontSendNotification);
    knob->setTextValueSuffix (suffix);
    knob->setSize (size, size);
    return knob;
}
} // namespace

// The figures build on each other. Half of 75 in whole numbers is 37, and 0.85 of that is the
// radius, 31.45. The centre keeps its half pixel, so the body starts at 37.5 - 31.45 = 6.05 and is
// twice the radius wide, 62.9. The arc lies 3 outside the radius.
TEST (KnobFace, GeometryOfA75PixelKnob)
{
    const auto g = geometryFor (75, 75);
    EXPECT_EQ (g.halfSize, 37);
    EXPECT_NEAR (g.radius, 31.45f, tolerance);
    EXPECT_EQ (g.centre, juce::Point<float> (37.5f, 37.5f));
    expectRect (g.body, 6.05f, 6.05f, 62.9f, 62.9f);
    EXPECT_NEAR (g.arcRadius, 34.45f, tolerance);
    EXPECT_NEAR (g.meterRadius, 26.0775f, tolerance);
    EXPECT_NEAR (pointerRadiusFactor * g.radius, 26.7325f, tolerance);
    // The shadow starts 5 inside the body's corner, 6.05 + 5 = 11.05, and runs to the component's
    // edge: 75 - 11.05 = 63.95.
    expectRect (g.innerShadow, 11.05f, 11.05f, 63.95f, 63.95f);
    // The unit line starts where the value line ends, 27 + 16 = 43, so a change to one rectangle
    // has to be matched in the other. Only the unit's height depends on the face.
    EXPECT_EQ (valueTextArea (g), juce::Rectangle<int> (0, 27, 75, 16));
    EXPECT_EQ (unitTextArea (g, Face::metered), juce::Rectangle<int> (0, 43, 75, 12));
    EXPECT_EQ (unitTextArea (g, Face::plain), juce::Rectangle<int> (0, 43, 75, 16));
    // 37.5 + 31.45 + 8 is beyond the 75 pixel width, so the preview bar falls outside a square
    // knob of this size; the painting test for the bar uses a wider one.
    EXPECT_NEAR (g.centre.x + g.radius + previewBarGap, 76.95f, tolerance);
}

// The shorter side sets the half-size and is halved in whole numbers, while the centre is halved
// as a float: a height of 61 gives 30 and 30.5.
TEST (KnobFace, GeometryOfOddAndTinySizes)
{
    const auto wide = geometryFor (120, 61); // half-size from the height: 30
    EXPECT_EQ (wide.halfSize, 30);
    EXPECT_EQ (wide.centre, juce::Point<float> (60.0f, 30.5f));

    // By the arithmetic of the 75 pixel knob the shadow would start at 0.5 + 5 = 5.5 and be 1 -
    // 5.5 = -4.5 wide, so the size needs a floor at zero.
    const auto tiny = geometryFor (1, 1); // no body, and no inner shadow of negative size
    EXPECT_EQ (tiny.halfSize, 0);
    EXPECT_GE (tiny.innerShadow.getWidth(), 0.0f);
    EXPECT_GE (tiny.innerShadow.getHeight(), 0.0f);
}

TEST (KnobFace, PositionsAndAngles)
{
    // The share of the range that lies below the value: (-12 + 24) / 48 = 0.25. The empty range
    // needs its own answer because the division would be by zero.
    EXPECT_FLOAT_EQ (sliderPosition (-12.0, -24.0, 24.0), 0.25f);
    EXPECT_FLOAT_EQ (sliderPosition (5.0, 0.0, 10.0), 0.5f);
    EXPECT_FLOAT_EQ (sliderPosition (20.0, 0.0, 10.0), 2.0f); // not clamped
    EXPECT_FLOAT_EQ (sliderPosition (3.0, 3.0, 3.0), 0.0f);   // empty range reads as the start

    // Unlike sliderPosition, this one is held to 0..1: -100 would otherwise give -0.67 and 10
    // would give 1.17, placing the tick off the scale.
    EXPECT_FLOAT_EQ (previewPosition (-100.0, -60.0, 0.0), 0.0f);
    EXPECT_FLOAT_EQ (previewPosition (10.0, -60.0, 0.0), 1.0f);
    EXPECT_FLOAT_EQ (previewPosition (-30.0, -60.0, 0.0), 0.5f);

    // Angles run clockwise from the top, with y growing downwards, and the travel goes from 1.2 pi
    // to 2.8 pi. Position 0.5 is therefore 2 pi, straight up, and the two ends mirror each other
    // about the vertical, which is why they share the same y.
    const juce::Point<float> c { 37.5f, 37.5f };
    const auto top = pointOnCircle (c, 10.0f, pointerAngle (0.5f));
    EXPECT_NEAR (top.x, 37.5f, tolerance);
    EXPECT_NEAR (top.y, 27.5f, tolerance);
    const auto start = pointOnCircle (c, 10.0f, pointerAngle (0.0f)); // about 7 o'clock
    EXPECT_LT (start.x, c.x);
    EXPECT_GT (start.y, c.y);
    const auto end = pointOnCircle (c, 10.0f, pointerAngle (1.0f)); // about 5 o'clock
    EXPECT_GT (end.x, c.x);
    EXPECT_NEAR (end.y, start.y, tolerance);
}

TEST (KnobFace, ScaleKindFromName)
{
    // The name must match whole and in upper case: neither "input" nor "INPUT GAIN" counts. A-GAIN
    // is the one name listed with several ranges, and its range decides: -20..20 is centre-out,
    // while 0..10 and -12..12 are not.
    struct Case { const char* name; double min, max; ScaleKind kind; };
    const Case cases[] = {
        { "THRESH", -60, 0, ScaleKind::upperRange },
        { "HYST", 0, 10, ScaleKind::upperRange },
        { "KNEE", 0, 12, ScaleKind::upperRange },
        { "RANGE", -100, 0, ScaleKind::upperRange },
        { "S-CURVE", -10, 10, ScaleKind::centreOut },
        { "INPUT", -24, 24, ScaleKind::centreOut },
        { "OUTPUT", -24, 24, ScaleKind::centreOut },
        { "A-GAIN", -20, 20, ScaleKind::centreOut },
        { "A-GAIN", 0, 10, ScaleKind::other },
        { "A-GAIN", -12, 12, ScaleKind::other },
        { "INPUT GAIN", -24, 24, ScaleKind::other },
        { "input", -24, 24, ScaleKind::other },
        { "thresh", -60, 0, ScaleKind::other },
        { "ATTACK", 0, 100, ScaleKind::other },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scaleKindFor (c.name, c.min, c.max), c.kind) << c.name << " " << c.min << ".." << c.max;
}

TEST (KnobFace, ArcsByScaleKind)
{
    // A centre-out knob at -12 of -24..24: blue arc from the value to the top.
    const auto left = faceArcs (ScaleKind::centreOut, pointerAngle (0.25f), false);
    // A quarter of the travel is 1.2 pi + 0.25 * 1.6 pi = 1.6 pi. The value arc goes from there up
    // to the top at 2 pi, and the remainder covers the scale from its start to the pointer.
    EXPECT_NEAR (left.value.from, 1.6f * pi, tolerance);
    EXPECT_NEAR (left.value.to, scaleTop, tolerance);
    EXPECT_EQ (left.valueColour, juce::Colour (0xFF00BFFF));
    EXPECT_NEAR (left.remainder.from, scaleStart, tolerance);
    EXPECT_NEAR (left.remainder.to, 1.6f * pi, tolerance);

    // The same on the plain face: the one arc colour.
    EXPECT_EQ (faceArcs (ScaleKind::centreOut, pointerAngle (0.25f), true).valueColour, juce::Colour (0xFFFF5F1F));

    // At 0: a zero-length orange arc and a remainder from the top to the end.
    const auto centre = faceArcs (ScaleKind::centreOut, pointerAngle (0.5f), false);
    EXPECT_NEAR (centre.value.to - centre.value.from, 0.0f, tolerance);
    EXPECT_EQ (centre.valueColour, juce::Colour (0xFFFF5F1F));
    EXPECT_NEAR (centre.remainder.from, scaleTop, tolerance);
    EXPECT_NEAR (centre.remainder.to, scaleEnd, tolerance);

    // At the minimum: nothing for the other kind, the whole scale for an upper-range knob.
    const auto otherAtMin = faceArcs (ScaleKind::other, pointerAngle (0.0f), false);
    EXPECT_NEAR (otherAtMin.value.to - otherAtMin.value.from, 0.0f, tolerance);
    EXPECT_NEAR (otherAtMin.remainder.to - otherAtMin.remainder.from, scaleSweep, tolerance);
    // An upper-range arc runs from the pointer to the end of the scale, so it is longest at the
    // minimum and shrinks as the value rises, the reverse of the other kind.
    const auto upperAtMin = faceArcs (ScaleKind::upperRange, pointerAngle (0.0f), false);
    EXPECT_NEAR (upperAtMin.value.to - upperAtMin.value.from, scaleSweep, tolerance);
}

// For Threshold, Gain and Output the ring blends from green to yellow at 0.6 and on to red at 0.9,
// then stays red. Level 0.3 is half of the first stretch and 0.75 is half of the second, hence the
// two blends by 0.5. Hysteresis, Detect and Plain each follow a rule of their own.
TEST (KnobFace, MeterRingColoursByLevel)
{
    const juce::Colour green (0xFF008000), yellow (0xFFFFFF00), red (0xFFFF0000);
    struct Case { KnobType kind; float level; juce::Colour expected; };
    const Case cases[] = {
        { KnobType::Threshold, 0.3f, green.interpolatedWith (yellow, 0.5f) },
        { KnobType::Gain, 0.6f, yellow },
        { KnobType::Output, 0.75f, yellow.interpolatedWith (red, 0.5f) },
        { KnobType::Threshold, 0.9f, red },
        { KnobType::Threshold, 1.0f, red },
        { KnobType::Hysteresis, 0.25f, juce::Colour (0xFF808080) },
        { KnobType::Detect, 0.1f, juce::Colour (0xFFF44336) },
        { KnobType::Detect, 0.25f, juce::Colour (0xFFFFC107) },
        { KnobType::Detect, 0.5f, juce::Colour (0xFF4CAF50) },
        { KnobType::Detect, 0.75f, juce::Colour (0xFF00BCD4) },
        { KnobType::Detect, 1.0f, juce::Colour (0xFF2196F3) },
        { KnobType::Plain, 0.5f, juce::Colours::transparentBlack },
    };

    // Interpolation by a float share may land one step either side.
    for (const auto& c : cases)
    {
        // Alpha is compared exactly, since it tells a ring that is not drawn from one that is. The
        // colour channels get one step of slack: halfway from green to yellow, red is 127.5 and
        // may be stored as 127 or 128.
        const auto got = meterRingColour (c.kind, c.level);
        const auto message = "kind " + std::to_string ((int) c.kind) + " level " + std::to_string (c.level);
        EXPECT_EQ (got.getAlpha(), c.expected.getAlpha()) << message;
        EXPECT_NEAR (got.getRed(), c.expected.getRed(), 1) << message;
        EXPECT_NEAR (got.getGreen(), c.expected.getGreen(), 1) << message;
        EXPECT_NEAR (got.getBlue(), c.expected.getBlue(), 1) << message;
    }
}

TEST (KnobFace, MeterRingSpans)
{
    // The hysteresis ring is anchored at the end of the scale and grows backwards: a level of 0.25
    // covers 0.25 * 1.6 pi = 0.4 pi, so it starts at 2.8 pi - 0.4 pi = 2.4 pi.
    const auto hyst = meterRingSpan (KnobType::Hysteresis, 0.25f);
    EXPECT_NEAR (hyst.from, 2.4f * pi, tolerance);
    EXPECT_NEAR (hyst.to, 2.8f * pi, tolerance);

    // The threshold ring grows forwards from the start of the scale: 1.2 pi + 0.5 * 1.6 pi = 2 pi,
    // which is the top.
    const auto threshold = meterRingSpan (KnobType::Threshold, 0.5f);
    EXPECT_NEAR (threshold.from, 1.2f * pi, tolerance);
    EXPECT_NEAR (threshold.to, 2.0f * pi, tolerance);
}

TEST (KnobFace, ValueTextsPerKnobKind)
{
    // The sign comes from the value before rounding, so -0.04 reads "-0.0", 0.04 reads "+0.0" and
    // only a true 0 has no sign. A detection knob's value is cut to a whole number and used as a
    // choice from 1 to 5: 5.9 counts as 5 and shows "30". Outside those choices it shows the size
    // of the number without a sign, so -3 reads "3.0".
    struct Case { Face face; KnobType kind; const char* name; double value; const char* text; };
    const Case cases[] = {
        { Face::metered, KnobType::Threshold, "THRESH", -0.04, "-0.0" },
        { Face::metered, KnobType::Threshold, "THRESH", 0.0, "0.0" },
        { Face::metered, KnobType::Threshold, "THRESH", 0.04, "+0.0" },
        { Face::metered, KnobType::Threshold, "THRESH", -12.34, "-12.3" },
        { Face::metered, KnobType::Gain, "ATTACK", 12.0, "12.0" },
        { Face::metered, KnobType::Gain, "ATTACK", -5.0, "-5.0" },
        { Face::metered, KnobType::Gain, "HOLD", 50.0, "50.0" },
        { Face::metered, KnobType::Gain, "RELEASE", 100.0, "100.0" },
        { Face::metered, KnobType::Gain, "ATTACK TIME", 12.0, "+12.0" }, // only exact names lose the plus
        { Face::plain, KnobType::Plain, "ATTACK", 12.0, "+12.0" },       // the plain face has no exception
        { Face::plain, KnobType::Plain, "RANGE", -75.0, "-75.0" },
        { Face::metered, KnobType::Detect, "DETECT", 1.0, "1" },
        { Face::metered, KnobType::Detect, "DETECT", 2.0, "40" },
        { Face::metered, KnobType::Detect, "DETECT", 3.0, "5" },
        { Face::metered, KnobType::Detect, "DETECT", 4.0, "10" },
        { Face::metered, KnobType::Detect, "DETECT", 5.9, "30" },
        { Face::metered, KnobType::Detect, "DETECT", 7.0, "7.0" },
        { Face::metered, KnobType::Detect, "DETECT", -3.0, "3.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valueText (c.face, c.kind, c.name, c.value), juce::String (c.text)) << c.name << " " << c.value;
}

TEST (KnobFace, UnitTextsPerKnobKind)
{
    // On the metered face a detection knob takes its unit from its choice and ignores the suffix:
    // 1 and 2 are samples, 3 to 5 are milliseconds, and 0 has no unit even when a suffix is set.
    // These pair with the texts of valueText, so choice 2 reads "40" over "sample" and choice 3
    // "5" over "ms". Other knobs show their suffix with the spaces trimmed from both ends.
    struct Case { Face face; KnobType kind; double value; const char* suffix; const char* unit; };
    const Case cases[] = {
        { Face::metered, KnobType::Detect, 1.0, " dB", "sample" },
        { Face::metered, KnobType::Detect, 2.0, "", "sample" },
        { Face::metered, KnobType::Detect, 3.0, "", "ms" },
        { Face::metered, KnobType::Detect, 5.0, "", "ms" },
        { Face::metered, KnobType::Detect, 0.0, " x", "" },
        { Face::metered, KnobType::Threshold, -12.0, " dB", "dB" },
        { Face::metered, KnobType::Gain, 0.0, "  %  ", "%" },
        { Face::plain, KnobType::Plain, 3.0, " ms", "ms" },
        { Face::plain, KnobType::Detect, 3.0, " st", "st" }, // no detection rule on the plain face
        { Face::metered, KnobType::Output, 0.0, "   ", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (unitText (c.face, c.kind, c.value, c.suffix), juce::String (c.unit)) << c.value << " '" << c.suffix << "'";
}

TEST (KnobFace, StandardSliderTextsAndArcs)
{
    // The standard slider looks for the name inside a longer one, so "LONG HOLD" loses its plus,
    // where the metered knob's valueText would demand the exact name. It has no detection table
    // either: DETECT at 2 is plain "+2.0".
    struct TextCase { const char* name; double value; const char* text; };
    const TextCase texts[] = {
        { "ATTACK", 12.34, "12.3" }, { "ATTACK", -5.0, "-5.0" }, { "KNEE", 12.34, "+12.3" },
        { "KNEE", 0.0, "0.0" }, { "KNEE", -0.04, "-0.0" }, { "LONG HOLD", 3.0, "3.0" }, { "DETECT", 2.0, "+2.0" },
    };
    for (const auto& c : texts)
        EXPECT_EQ (signedValueText (c.value, standardSliderShowsPlus (c.name)), juce::String (c.text)) << c.name;

    // The same travel as the knob's own scale, passed in as arguments because standardSliderArcs
    // takes its angles from the caller. The middle is (1.2 pi + 2.8 pi) / 2 = 2 pi.
    const auto start = 1.2f * pi, end = 2.8f * pi;
    const auto middle = 2.0f * pi;

    // A centre-out knob exactly at its middle: no arc length, orange, track from the middle on.
    const auto atMiddle = standardSliderArcs ("INPUT", -24, 24, middle, start, end);
    EXPECT_TRUE (atMiddle.centreOut);
    EXPECT_FALSE (atMiddle.belowMiddle);
    EXPECT_NEAR (atMiddle.value.to - atMiddle.value.from, 0.0f, tolerance);
    EXPECT_NEAR (atMiddle.track.from, middle, tolerance);
    EXPECT_NEAR (atMiddle.track.to, end, tolerance);

    // The same name with two ranges: A-GAIN counts as centre-out at -24..24 but not at -12..12, so
    // the range has to be passed along with the name.
    EXPECT_FALSE (standardSliderArcs ("A-GAIN", -12, 12, middle, start, end).centreOut);
    EXPECT_TRUE (standardSliderArcs ("A-GAIN", -24, 24, middle, start, end).centreOut);

    // Upper-range wins the arc, whatever else the name holds.
    const auto upper = standardSliderArcs ("RANGE S-CURVE", -10, 10, 1.5f * pi, start, end);
    EXPECT_NEAR (upper.value.from, 1.5f * pi, tolerance);
    EXPECT_NEAR (upper.value.to, end, tolerance);
    EXPECT_TRUE (upper.centreOut); // but its gradient is the centre-out one
}

// ---------------------------------------------------------------------------------------
// Painted faces

namespace
{
// Must equal makeKnob's default size: pointerAt works out its probe points from this number while
// the painted image takes its size from the knob.
constexpr int knobSize = 75;

// Uses the same geometry functions that the tests above pin to numbers. For a 75 pixel knob the
// hub lies 26.73 from the centre: near (37.5, 10.8) at position 0.5, and near (21.8, 59.1) and
// (53.2, 59.1) at the two ends.
juce::Point<float> pointerAt (float sliderPos)
{
    const auto g = geometryFor (knobSize, knobSize);
    return pointOnCircle (g.centre, pointerRadiusFactor * g.radius, pointerAngle (sliderPos));
}
} // namespace

// Both faces are painted at three values, and each image is probed at all three hub positions, so
// a pointer that stays still or is drawn twice fails as well as a missing one. The limits 0.5 and
// 0.4 leave a gap, so a brightness in between fails whichever way it is read.
TEST (KnobPainting, PointerFollowsTheValueAlongItsTravel)
{
    struct Case { double value; float position; };
    const Case cases[] = { { -60.0, 0.0f }, { -30.0, 0.5f }, { 0.0, 1.0f } };

    for (auto kind : { KnobType::Plain, KnobType::Threshold })
    {
        for (const auto& c : cases)
        {
            auto knob = makeKnob ("GAIN", kind, -60.0, 0.0, c.value);
            const auto image = renderComponent (*knob);

            // The pointer's light hub is where the value says, and nowhere else of the three.
            for (const auto& other : cases)
            {
                const auto brightness = brightestNear (image, pointerAt (other.position));
                // Exact comparison of floats is fine because both sides are the same literals from
                // the one table.
                if (other.position == c.position)
                    EXPECT_GT (brightness, 0.5f) << "pointer missing at " << other.position << " for " << c.value;
                else
                    EXPECT_LT (brightness, 0.4f) << "pointer drawn at " << other.position << " for " << c.value;
            }
        }
    }
}

TEST (KnobPainting, PreviewTickOnlyWhenSet)
{
    // Tick at the top of the scale; pointer away at the start.
    const juce::Point<int> tickPixel { 37, 12 };

    struct Case { KnobType kind; juce::uint32 tickColour; };
    for (const auto& c : { Case { KnobType::Threshold, 0xFFFFFF00 }, Case { KnobType::Plain, 0xFF00BFFF } })
    {
        // Declared before the knob and so destroyed after it: the logger is still there for
        // whatever the knob does until its end.
        RecordingLogger log;
        auto knob = makeKnob ("THRESH", c.kind, -60.0, 0.0, -60.0);
        // -30 lies halfway in -60..0, which puts the tick at the top. The tick is still switched
        // off, so the next image shows that a preview value alone draws nothing.
        knob->previewValue = -30.0;

        const auto without = renderComponent (*knob);
        EXPECT_NE (argbAt (without, tickPixel.x, tickPixel.y), c.tickColour);

        knob->previewTickVisible = true;
        const auto with = renderComponent (*knob);
        EXPECT_EQ (argbAt (with, tickPixel.x, tickPixel.y), c.tickColour) << "kind " << (int) c.kind;

        // Only the metered face writes its two tick lines, on every paint.
        const int expectedLines = c.kind == KnobType::Plain ? 0 : 1;
        // The knob has been painted twice, but one line is expected: the paint without the tick
        // must not log. The numbers go through juce::String rather than being typed out, so they
        // have the same format as numbers the knob logs that way.
        EXPECT_EQ (log.count ("Drawing preview tick - previewValue: " + juce::String (-30.0) + ", slider min: "
                              + juce::String (-60.0) + ", slider max: " + juce::String (0.0) + ", slider current: "
                              + juce::String (-60.0)), expectedLines);
        // Only the start of this line is compared. The angle is 2 pi, 6.2831..., and its later
        // digits depend on float rounding.
        EXPECT_EQ (log.countStartingWith ("Preview tick calculation - sliderPos: " + juce::String (0.5) + ", angle: 6.28"),
                   expectedLines);
    }
}

TEST (KnobPainting, MeterRingColourAndPlainKnobsWithoutRing)
{
    // A pixel on the ring at 9 o'clock, which every level from 0.35 up reaches.
    const juce::Point<int> ringPixel { 11, 37 };

    // Levels 0.6 and 1.0 give pure yellow and pure red, so no blend has to be allowed for and the
    // pixel can be compared exactly. The value 0 is the knob's maximum, which puts the pointer at
    // the lower right, away from the probed pixel.
    for (const auto& c : { std::pair<float, juce::uint32> { 0.6f, 0xFFFFFF00 }, { 1.0f, 0xFFFF0000 } })
    {
        auto knob = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, 0.0);
        knob->meterLevel = c.first;
        EXPECT_EQ (argbAt (renderComponent (*knob), ringPixel.x, ringPixel.y), c.second) << c.first;
    }

    // Comparing whole images shows that a full meter level changes no pixel of a plain knob, not
    // just none at the ring.
    auto plain = makeKnob ("RANGE", KnobType::Plain, -100.0, 0.0, -75.0);
    const auto empty = renderComponent (*plain);
    plain->meterLevel = 1.0f;
    EXPECT_TRUE (sameImages (renderComponent (*plain), empty));
}

TEST (KnobPainting, PreviewBarNeedsAColour)
{
    // A wider knob, so the bar beside the body lies inside the image.
    auto knob = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, -60.0);
    knob->setSize (100, 75);
    const auto g = geometryFor (100, 75);
    // Coordinates name pixel edges, so the centre of pixel n is at n + 0.5, and half a pixel comes
    // off before rounding: 50 + 31.45 + 8 - 0.5 = 88.95 gives column 89, inside the width of 100.
    const auto barX = juce::roundToInt (g.centre.x + g.radius + previewBarGap - 0.5f);
    const auto barY = juce::roundToInt (g.centre.y);

    // The alpha byte is FF, fully opaque, so the colour painted can be read back unchanged, with
    // none of the background mixed in.
    const auto barColour = 0xFF33CC66u;
    knob->previewActive = true;
    EXPECT_NE (argbAt (renderComponent (*knob), barX, barY), barColour);

    knob->previewColour = juce::Colour (barColour);
    EXPECT_EQ (argbAt (renderComponent (*knob), barX, barY), barColour);

    // The colour stays set, so this shows that the flag is needed too: the bar appears only with
    // both.
    knob->previewActive = false;
    EXPECT_NE (argbAt (renderComponent (*knob), barX, barY), barColour);
}

TEST (KnobPainting, ResizingNeverShowsTheSlidersTextBox)
{
    // A JUCE slider keeps its text box as a child component and lays its children out again on a
    // resize. The second size makes that happen after the first layout; afterwards each child must
    // be hidden or have no area.
    auto knob = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, -12.0);
    knob->setSize (120, 90);
    for (auto* child : knob->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty() || ! child->isVisible());
}

// ---------------------------------------------------------------------------------------
// Typed-in value editor

TEST (KnobValueEditor, OpensCentredWithTheValueSelected)
{
    RecordingLogger log;
    auto knob = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, -12.3456);

    knob->mouseDoubleClick (mouseEventAt (*knob, { 37.0f, 37.0f }, { 37.0f, 37.0f }, 2));

    auto& editor = knob->getValueEditor();
    EXPECT_TRUE (knob->isEditingValue());
    EXPECT_EQ (editor.getParentComponent(), knob.get());
    // The box offers two decimals although the face shows one: -12.3456 becomes "-12.35".
    EXPECT_EQ (editor.getText(), "-12.35");
    // A 60 by 20 box centred in 75 by 75, with halves cut to whole pixels: (75 - 60) / 2 = 7 and
    // (75 - 20) / 2 = 27.
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (7, 27, 60, 20));
    // All six characters of "-12.35" are selected, so the first key typed replaces the old number.
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_EQ (log.count ("Knob double-clicked: entering value input mode"), 1);

    // A second double click changes nothing but logs again.
    editor.setText ("-3", false);
    knob->mouseDoubleClick (mouseEventAt (*knob, { 37.0f, 37.0f }, { 37.0f, 37.0f }, 2));
    EXPECT_EQ (editor.getText(), "-3");
    EXPECT_EQ (log.count ("Knob double-clicked: entering value input mode"), 2);
}

TEST (KnobValueEditor, ReturnCommitsOnlyValuesInRange)
{
    struct Case { double min, max; const char* typed; bool accepted; double result; };
    // The bounds themselves are accepted, and anything beyond them is refused rather than clamped:
    // 10.0001 must not turn into 10. Leading spaces and text after the number are ignored. The
    // result column is read only for accepted entries.
    const Case cases[] = {
        { 0.0, 10.0, "5", true, 5.0 },
        { 0.0, 10.0, "0", true, 0.0 },
        { 0.0, 10.0, "10", true, 10.0 },
        { 0.0, 10.0, "10.0001", false, 0.0 },
        { 0.0, 10.0, "-0.0001", false, 0.0 },
        { 0.0, 50.0, "12abc", true, 12.0 },
        { 0.0, 50.0, "   7", true, 7.0 },
        { 0.1, 50.0, "0", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        RecordingLogger log;
        auto knob = makeKnob ("KNEE", KnobType::Plain, c.min, c.max, c.min);
        // Replaces makeKnob's stepless range with steps of 0.1. The starting value is read after
        // this, since a new range may move the value.
        knob->setRange (c.min, c.max, 0.1);
        const auto before = knob->getValue();
        int changes = 0;
        knob->onValueChange = [&] { ++changes; };

        knob->showValueEditor();
        knob->getValueEditor().setText (c.typed, false);
        // Calls the handler directly, with no key event and no message loop, so the checks below
        // see only what happens before it returns.
        knob->getValueEditor().onReturnKey();

        // juce::String reads the leading number, "12abc" as 12, and the same number is expected in
        // the log line of either outcome.
        const auto typed = juce::String (c.typed).getDoubleValue();
        if (c.accepted)
        {
            EXPECT_NEAR (knob->getValue(), c.result, 1.0e-9) << c.typed;
            EXPECT_EQ (log.count ("Knob value set to: " + juce::String (typed)), 1) << c.typed;
            // Typing the value the knob already has, as "0" does on 0..10, is accepted and logged
            // but is no change, so the callback does not run.
            EXPECT_EQ (changes, c.result != before ? 1 : 0) << c.typed; // ran before the call returned
        }
        else
        {
            EXPECT_EQ (knob->getValue(), before) << c.typed;
            EXPECT_EQ (log.count ("Invalid value: " + juce::String (typed) + " (range: " + juce::String (c.min) + " - "
                                  + juce::String (c.max) + ")"), 1) << c.typed;
        }
        EXPECT_FALSE (knob->isEditingValue());
        EXPECT_EQ (knob->getValueEditor().getParentComponent(), nullptr);
    }
}

// A box given no number (a bare sign, nothing, spaces, letters) sets nothing, even on a knob
// whose range holds 0, such as THRESHOLD; a number, with or without text after it, is set exactly.
TEST (KnobValueEditor, ATextWithoutANumberSetsNothing)
{
    // An empty optional means that nothing may be set. A number could not say that, because 0 is a
    // valid entry on this range.
    struct Case
    {
        const char* typed;
        std::optional<double> set;
    };
    // juce::String reads text without a number as 0, which lies in -60..0, so a range check alone
    // would set the knob to 0 for "abc". The sign must touch its number, so "- 5" sets nothing,
    // while "-.5" and the exponent form "-1e1", which is -10, both count.
    const Case cases[] = {
        { "-", {} },        { "", {} },          { " ", {} },         { "abc", {} },      { "-.", {} },
        { "+", {} },        { ".", {} },         { "- 5", {} },       { "-abc", {} },     { "nan", {} },
        { "-25", -25.0 },   { "0", 0.0 },        { "-0.5", -0.5 },    { "-.5", -0.5 },    { "  -3", -3.0 },
        { "-7abc", -7.0 },  { "+0", 0.0 },       { "-60", -60.0 },    { "-1e1", -10.0 },  { "-31.5", -31.5 },
    };
    constexpr double before = -12.0;

    for (const auto& c : cases)
    {
        RecordingLogger log;
        auto knob = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, before);
        knob->setRange (-60.0, 0.0, 0.1);
        int changes = 0;
        knob->onValueChange = [&] { ++changes; };

        knob->showValueEditor();
        knob->getValueEditor().setText (c.typed, false);
        knob->getValueEditor().onReturnKey();

        EXPECT_NEAR (knob->getValue(), c.set.value_or (before), 1.0e-9) << "typed '" << c.typed << "'";
        // None of the numbers in the table equals the starting -12, so each entry that sets a
        // value must cause exactly one change.
        EXPECT_EQ (changes, c.set ? 1 : 0) << "typed '" << c.typed << "'";
        EXPECT_EQ (log.countStartingWith ("Knob value set to: "), c.set ? 1 : 0) << "typed '" << c.typed << "'";
        EXPECT_FALSE (knob->isEditingValue()) << "typed '" << c.typed << "'";
    }
}

TEST (KnobValueEditor, EscapeAndFocusLossCloseWithoutChange)
{
    for (bool escape : { true, false })
    {
        RecordingLogger log;
        auto knob = makeKnob ("KNEE", KnobType::Plain, 0.0, 10.0, 3.0);
        knob->showValueEditor();
        // 7 lies within 0..10 and would be accepted by Return, so a value still at 3 shows that
        // the text was dropped, not refused.
        knob->getValueEditor().setText ("7", false);

        if (escape)
            knob->getValueEditor().onEscapeKey();
        else
            knob->getValueEditor().onFocusLost();

        EXPECT_FALSE (knob->isEditingValue());
        EXPECT_EQ (knob->getValue(), 3.0);
        // The editor was opened through showValueEditor, not by a double click, which logs a line
        // of its own. Any line found would therefore come from the opening or the closing.
        EXPECT_TRUE (log.lines.isEmpty());

        // A late focus-loss call after closing finds nothing to do.
        knob->getValueEditor().onFocusLost();
        EXPECT_FALSE (knob->isEditingValue());
    }
}

// Keys a busy message loop hands over before the calls it had posted when the box opened:
// what those calls do afterwards must leave the typed text as it is.
TEST (KnobValueEditor, KeysTypedBeforeTheOpeningsPostedCallsRunAreKept)
{
    auto knob = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, -12.0);
    knob->setRange (-60.0, 0.0, 0.1);
    knob->showValueEditor();
    // The opening text is selected, so "-" replaces it and "25" follows. If a call posted by the
    // opening selected or refilled the text again after these keys, they would be lost.
    auto& box = knob->getValueEditor();
    for (const auto c : juce::String ("-25"))
        box.keyPressed (juce::KeyPress (c, {}, c));

    // Posted last, so it runs after everything the opening posted.
    bool postedCallsRan = false;
    juce::MessageManager::callAsync ([&postedCallsRan] { postedCallsRan = true; });
    ASSERT_TRUE (pumpUntil ([&] { return postedCallsRan; }));

    EXPECT_EQ (box.getText(), juce::String ("-25"));
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Allows the commit to arrive through the message loop; the next test is the one that requires
    // the box to close within the key press.
    ASSERT_TRUE (pumpUntil ([&] { return ! knob->isEditingValue(); }));
    EXPECT_EQ (knob->getValue(), -25.0);
}

// Return and Escape act on the box as it shows when they are pressed, and a box that closed
// takes nothing typed after: a busy loop hands over the keys after them in the same go.
TEST (KnobValueEditor, ReturnAndEscapeActOnWhatTheBoxShowsWhenPressed)
{
    // Return keeps the typed -25, and Escape keeps the -12 the knob started with.
    struct Case { int key; double kept; };
    for (const auto& c : { Case { juce::KeyPress::returnKey, -25.0 }, Case { juce::KeyPress::escapeKey, -12.0 } })
    {
        auto knob = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, -12.0);
        knob->setRange (-60.0, 0.0, 0.1);
        knob->showValueEditor();
        auto& box = knob->getValueEditor();
        for (const auto ch : juce::String ("-25"))
            box.keyPressed (juce::KeyPress (ch, {}, ch));
        box.keyPressed (juce::KeyPress (c.key));
        // Checked before any messages are pumped, so closing must happen inside keyPressed. A
        // close that was only posted would let the 7 below reach an open box.
        EXPECT_FALSE (knob->isEditingValue()) << c.key;
        box.keyPressed (juce::KeyPress ('7', {}, '7'));

        bool postedCallsRan = false;
        juce::MessageManager::callAsync ([&postedCallsRan] { postedCallsRan = true; });
        // Runs whatever the keys posted before the final checks, so a late call that changed the
        // value or opened the box again would be caught.
        ASSERT_TRUE (pumpUntil ([&] { return postedCallsRan; }));
        EXPECT_EQ (knob->getValue(), c.kept) << c.key;
        EXPECT_FALSE (knob->isEditingValue()) << c.key;
    }
}

// The keys belong to one box at a time: a box opened on another knob closes the one still open,
// which keeps its value and asks for the keys no more.
TEST (KnobValueEditor, ABoxOpenedOnAnotherKnobClosesTheOneStillOpen)
{
    auto threshold = makeKnob ("THRESH", KnobType::Threshold, -60.0, 0.0, -12.0);
    auto range = makeKnob ("RANGE", KnobType::Plain, -75.0, 0.0, 0.0);
    threshold->showValueEditor();
    // -45 is valid on this knob, so if opening the other box committed this one instead of
    // dropping it, the value would show it.
    threshold->getValueEditor().setText ("-45", false);
    range->showValueEditor();

    EXPECT_FALSE (threshold->isEditingValue());
    EXPECT_EQ (threshold->getValueEditor().getParentComponent(), nullptr);
    EXPECT_TRUE (range->isEditingValue());
    // A commit that comes late for the closed box sets nothing.
    threshold->getValueEditor().onReturnKey();
    EXPECT_EQ (threshold->getValue(), -12.0);
}

TEST (KnobValueEditor, KnobCanGoWhileItsEditorIsOpen)
{
    auto knob = makeKnob ("KNEE", KnobType::Plain, 0.0, 10.0, 3.0);
    knob->showValueEditor();
    // The text-change message is still waiting when the knob is destroyed on the next line, and
    // pumping then delivers the queue without its receiver. The test passes by getting to its end:
    // a message that touched the deleted editor could crash it.
    knob->getValueEditor().setText ("5", true); // posts a text-change message
    knob.reset();
    pumpMessages (20);
    SUCCEED();
}

} // namespace knob_tests

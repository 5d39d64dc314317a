/*
 * Places linear levels on the dB scale and paints the two level bars from the result. Paint reads
 * the meters' public fields as they stand; here only a hold count that runs out asks for a
 * repaint, so code that sets a level has to ask for its own. The timer tick counts the peak hold
 * down and then chooses its next interval, which visibility and parent changes choose again. Both
 * bars, their markers and the marks share one conversion, so equal levels land on the same spot.
 */
#include "editor/LevelMeterComponent.h"

#include "platform/FontPicker.h"

#include <cmath>

namespace quillmarsh::meters
{
namespace
{
// Keeps the logarithm's argument above zero: a level of 0 gives -160 dB, which the limit then
// lifts to the floor.
constexpr float tinyLevel = 1.0e-8f;
constexpr float silenceDb = -100.0f;
} // namespace

float levelToMeterDb (float linearLevel) noexcept
{
    // Infinity is caught here too, so it reads as an empty bar and not as a full one.
    if (! std::isfinite (linearLevel))
        return floorDb;

    // Levels above 1 count as 1 and negative ones as 0: 2.0 gives 0 dB, 0.5 about -6 dB.
    const auto x = linearLevel > 1.0f ? 1.0f : juce::jmax (linearLevel, 0.0f) + tinyLevel;
    const auto db = x > 0.0f ? 20.0f * std::log10 (x) : silenceDb;
    return juce::jlimit (floorDb, ceilingDb, db);
}

float dbToBarFraction (float db) noexcept
{
    if (! std::isfinite (db))
        return 0.0f;
    // -20 dB lies at (-20 + 80) / 80 = 0.75 of the bar.
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / (ceilingDb - floorDb));
}

float levelToBarFraction (float linearLevel) noexcept
{
    return dbToBarFraction (levelToMeterDb (linearLevel));
}
} // namespace quillmarsh::meters

namespace
{
using namespace quillmarsh::meters;

// Vertical meter.
constexpr int barWidth = 20;
constexpr int barInset = 4;
constexpr float barCorner = 4.0f;
constexpr float hotDb = -3.0f;
constexpr float warmDb = -18.0f;
const juce::Colour barBackground { 0xB4222222 };
const juce::Colour hotColour { 0xFFFF1493 };   // deep pink
const juce::Colour warmColour { 0xFFF5DEB3 };  // wheat
const juce::Colour aquaColour { 0xFF00FFFF };
const juce::Colour orangeColour { 0xFFFFA500 };
const juce::Colour gridColour = juce::Colour (0xFF808080).withAlpha ((juce::uint8) 0x66);

// Mini meter.
constexpr int miniMinimumWidth = 3;
constexpr float miniTop = 1.0f;
constexpr float miniBarHeight = 6.0f;
constexpr float miniBottom = miniTop + miniBarHeight;
constexpr float miniCorner = 1.0f;
constexpr float miniYellowFromDb = -18.0f;
constexpr float miniRedAboveDb = -2.0f;
constexpr float markerThickness = 1.0f;
constexpr float closingMarkThickness = 3.0f;
constexpr float thresholdMarkWidth = 2.0f;
constexpr float labelFontHeight = 8.0f;
constexpr int labelHalfWidth = 19;
const juce::Rectangle<int> labelBox { 0, -14, 40, 12 }; // moved to the closing mark
const juce::Colour miniBackground { 0xFF222222 };
const juce::Colour miniOutline { 0xFFF0F0F0 };
const juce::Colour miniGreen { 0xFF00FF00 };
const juce::Colour miniYellow { 0xFFFFFF00 };
const juce::Colour miniRed { 0xFFFF0000 };
const juce::Colour tickColour = juce::Colour (0xFF808080).withAlpha ((juce::uint8) 0x4C);
constexpr float tickThickness = 0.5f;

constexpr int gridLines = 9;
constexpr float gridDivisions = 10.0f;

// A meter on no screen with no hold to count down looks this often: the editor keeps meters it
// never shows, whose timers would otherwise wake the message thread 30 times a second each.
constexpr int restingIntervalMs = 250;

// The meter's timer at its own steps while it is shown or counts a hold, resting otherwise.
template <typename Meter>
void followShowing (Meter& meter)
{
    // A running hold keeps the quick rate even off screen, so a count of 30 lasts about a second
    // either way.
    const int wanted = meter.peakHoldCounter > 0 || meter.isShowing() ? Meter::timerIntervalMs : restingIntervalMs;
    if (meter.getTimerInterval() != wanted)
        meter.startTimer (wanted);
}

// Counts down the hold and renews the peak once when the count runs out.
template <typename Meter>
void tickPeakHold (Meter& meter)
{
    // The count is tested before it is lowered, so it rests at 0 and the peak is renewed once per
    // hold.
    if (meter.peakHoldCounter > 0 && --meter.peakHoldCounter == 0)
    {
        meter.peakLevel = meter.level;
        meter.repaint();
    }
    // Checked on every tick as well, because hiding a parent does not call the meter's own
    // visibilityChanged.
    followShowing (meter);
}

// One colour for the whole fill, chosen by the level. The limits belong to the upper band: -3 dB
// is already pink, -18 dB already wheat.
juce::Colour verticalBarColour (float db, bool aquaLowBand)
{
    if (db >= hotDb)
        return hotColour;
    if (db >= warmDb)
        return warmColour;
    return aquaLowBand ? aquaColour : orangeColour;
}

// Here the limits belong to the lower band: -2 dB is still yellow, -18 dB still green.
juce::Colour miniBarColour (float db)
{
    if (db > miniRedAboveDb)
        return miniRed;
    if (db > miniYellowFromDb)
        return miniYellow;
    return miniGreen;
}
} // namespace

//==============================================================================
LevelMeterComponent::LevelMeterComponent()
{
    startTimer (timerIntervalMs);
}

LevelMeterComponent::~LevelMeterComponent()
{
    stopTimer();
}

void LevelMeterComponent::timerCallback()
{
    tickPeakHold (*this);
}

void LevelMeterComponent::visibilityChanged()
{
    followShowing (*this);
}

void LevelMeterComponent::parentHierarchyChanged()
{
    followShowing (*this);
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = (float) getHeight();
    const auto barX = (float) ((width - barWidth) / 2);
    const auto barHeight = height - 2.0f * (float) barInset;

    g.setColour (barBackground);
    g.fillRoundedRectangle (barX, (float) barInset, (float) barWidth, barHeight, barCorner);

    const auto db = levelToMeterDb (level);
    // The fill grows from the bottom: at height 108 the bar is 100 high, and -20 dB fills 75 of
    // it, from y 104 up to y 29.
    const auto fillHeight = dbToBarFraction (db) * barHeight;
    g.setColour (verticalBarColour (db, useAquaLowBand));
    g.fillRect (barX, (height - (float) barInset) - fillHeight, (float) barWidth, fillHeight);

    g.setColour (gridColour);
    for (int i = 1; i <= gridLines; ++i)
    {
        // Nine lines cut the bar into tenths, 8 dB apart.
        const auto y = (float) i / gridDivisions * barHeight + (float) barInset;
        g.drawLine (barX, y, barX + (float) barWidth, y, 1.0f);
    }
}

//==============================================================================
MiniLevelMeterComponent::MiniLevelMeterComponent (int index) : meterIndex (index)
{
    startTimer (timerIntervalMs);
}

MiniLevelMeterComponent::~MiniLevelMeterComponent()
{
    stopTimer();
}

void MiniLevelMeterComponent::timerCallback()
{
    tickPeakHold (*this);
}

void MiniLevelMeterComponent::visibilityChanged()
{
    followShowing (*this);
}

void MiniLevelMeterComponent::parentHierarchyChanged()
{
    followShowing (*this);
}

void MiniLevelMeterComponent::paint (juce::Graphics& g)
{
    if (getWidth() < miniMinimumWidth || getHeight() <= 0)
        return;

    // One pixel stays free on each side, so a width under 3 leaves no bar to draw.
    const auto w = (float) (getWidth() - 2);
    const juce::Rectangle<float> bar { miniTop, miniTop, w, miniBarHeight };

    g.setColour (miniBackground);
    g.fillRoundedRectangle (bar, miniCorner);
    g.setColour (miniOutline);
    g.drawRoundedRectangle (bar, miniCorner, 1.0f);

    const auto db = levelToMeterDb (level);
    g.setColour (miniBarColour (db));
    g.fillRect (miniTop, miniTop, (float) (int) (dbToBarFraction (db) * w), miniBarHeight);

    // The markers hold linear levels and sit where the bar would end at that level.
    const auto drawMarker = [&] (float markerLevel, juce::Colour colour)
    {
        // A marker at 0 counts as unset; the negated test turns away NaN too.
        if (! (markerLevel > 0.0f))
            return;
        // Cut to whole pixels like the fill, then moved by the left margin: with w = 100, a level
        // of 0.1 is drawn at x 76.
        const auto x = (float) ((int) (levelToBarFraction (markerLevel) * w) + 1);
        g.setColour (colour);
        g.drawLine (x, miniTop, x, miniBottom, markerThickness);
    };
    drawMarker (peakLevel, juce::Colours::white);
    drawMarker (holdLevel, miniYellow);

    const auto thresholdFraction = dbToBarFraction (thresholdDb);
    // With w = 100, -10 dB gives 88.5, cut to 88, and the mark covers x 87 to 89.
    const auto thresholdX = (int) (thresholdFraction * w + 1.0f);
    g.setColour (miniGreen);
    g.fillRect ((float) thresholdX - 1.0f, miniTop, thresholdMarkWidth, miniBarHeight);

    if (meterIndex == 0 && hysteresisDb > 0.0f)
    {
        const auto closingX = (int) (dbToBarFraction (thresholdDb - hysteresisDb) * w);
        // Drawn only left of the threshold mark. With w = 100, a threshold of -10 and a hysteresis
        // of 6 give 80, and 81 < 88 passes; with both at the floor nothing is drawn.
        if (closingX >= 0 && closingX + 1 < thresholdX)
        {
            const auto x = (float) (closingX + 1);
            g.setColour (miniYellow);
            g.drawLine (x, miniTop, x, miniBottom, closingMarkThickness);

            g.setColour (juce::Colours::white);
            g.setFont (quillmarsh::makeFont (quillmarsh::FontOptions (labelFontHeight).bold()));
            // The box is 40 wide and starts 19 left of closingX, which centres it on the mark at
            // closingX + 1.
            g.drawText (juce::String (hysteresisDb, 1) + " dB", labelBox.withX (closingX - labelHalfWidth),
                        juce::Justification::centred, false);
        }
    }

    g.setColour (tickColour);
    for (int i = 1; i <= gridLines; ++i)
    {
        const auto x = (float) i / gridDivisions * w + 1.0f;
        g.drawLine (x, miniTop, x, miniBottom, tickThickness);
    }
}

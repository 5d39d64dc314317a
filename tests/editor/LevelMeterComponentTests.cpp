// The editor's two level-meter components: the dB scale they share, what they paint at a few
// levels, the markers and the threshold marks, and their peak-hold timer.

#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/ScreenPlacement.h"

#include "editor/LevelMeterComponent.h"
#include "platform/FontPicker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace level_meter_component_tests
{

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace
{
constexpr int verticalWidth = 40, verticalHeight = 200;
constexpr int miniWidth = 102, miniHeight = 8; // a bar 100 pixels wide

[[nodiscard]] float linearFromDb (float db) { return std::pow (10.0f, db / 20.0f); }

[[nodiscard]] bool near (juce::Colour actual, juce::uint32 expected, int tolerance = 6)
{
    const juce::Colour e (expected);
    return std::abs (actual.getRed() - e.getRed()) <= tolerance && std::abs (actual.getGreen() - e.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - e.getBlue()) <= tolerance;
}

[[nodiscard]] bool isYellow (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() < 90; }
[[nodiscard]] bool isWhite (juce::Colour c) { return c.getAlpha() > 128 && c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180; }

// The mini meter paints its hysteresis label above its own bounds: paint it unclipped, lower.
constexpr int labelRoom = 16;
[[nodiscard]] juce::Image paintMiniUnclipped (MiniLevelMeterComponent& meter)
{
    return renderWith (meter.getWidth() + 40, meter.getHeight() + labelRoom, [&] (juce::Graphics& g) {
        g.setOrigin (20, labelRoom);
        meter.paint (g);
    });
}

[[nodiscard]] int countPixels (const juce::Image& image, bool (*test) (juce::Colour), juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}
} // namespace

TEST (ShellLevelMeters, BothMetersUseOneDbScale)
{
    struct Case { float level; float db; };
    const Case cases[] = {
        { 0.0f, -80.0f }, { -0.5f, -80.0f }, { std::numeric_limits<float>::quiet_NaN(), -80.0f },
        { std::numeric_limits<float>::infinity(), -80.0f }, { 1.0e-5f, -80.0f }, { linearFromDb (-40.0f), -40.0f },
        { linearFromDb (-10.0f), -10.0f }, { 1.0f, 0.0f }, { 4.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (meters::levelToMeterDb (c.level), c.db, 1.0e-3f) << c.level;
        EXPECT_NEAR (meters::levelToBarFraction (c.level), (c.db + 80.0f) / 80.0f, 1.0e-4f) << c.level;
    }
    EXPECT_EQ (meters::dbToBarFraction (-90.0f), 0.0f);
    EXPECT_EQ (meters::dbToBarFraction (6.0f), 1.0f);
}

TEST (ShellLevelMeters, VerticalBarAtSilenceMinusTenAndFullScale)
{
    LevelMeterComponent meter;
    meter.setSize (verticalWidth, verticalHeight);
    const int centreX = verticalWidth / 2;

    // Silence: only the dark track, no coloured fill anywhere in the bar.
    auto image = renderComponent (meter);
    for (const int y : { 10, 110, 190 })
        EXPECT_TRUE (near (image.getPixelAt (centreX, y), 0xFF222222)) << y;
    EXPECT_EQ (image.getPixelAt (5, 110).getAlpha(), 0) << "the bar is 20 pixels wide, centred";

    // -10 dB: wheat up to 7/8 of the bar (the top of the fill at y 28), the track above.
    meter.level = linearFromDb (-10.0f);
    image = renderComponent (meter);
    EXPECT_TRUE (near (image.getPixelAt (centreX, 110), 0xFFF5DEB3));
    EXPECT_TRUE (near (image.getPixelAt (centreX, 30), 0xFFF5DEB3));
    EXPECT_TRUE (near (image.getPixelAt (centreX, 26), 0xFF222222));

    // 0 dB: deep pink over the whole bar.
    meter.level = 1.0f;
    image = renderComponent (meter);
    for (const int y : { 10, 110, 190 })
        EXPECT_TRUE (near (image.getPixelAt (centreX, y), 0xFFFF1493)) << y;

    // The lowest band: aqua, or orange when the aqua band is off.
    meter.level = linearFromDb (-30.0f);
    EXPECT_TRUE (near (renderComponent (meter).getPixelAt (centreX, 190), 0xFF00FFFF));
    meter.useAquaLowBand = false;
    EXPECT_TRUE (near (renderComponent (meter).getPixelAt (centreX, 190), 0xFFFFA500));
}

TEST (ShellLevelMeters, MiniBarColoursMarkersAndThreshold)
{
    MiniLevelMeterComponent meter;
    meter.setSize (miniWidth, miniHeight);

    // Silence: no fill, the green threshold mark at -10 dB (x 87..88), no closing mark.
    auto image = renderComponent (meter);
    EXPECT_TRUE (near (image.getPixelAt (40, 4), 0xFF222222));
    EXPECT_TRUE (near (image.getPixelAt (88, 4), 0xFF00FF00));
    EXPECT_EQ (countPixels (image, isYellow, image.getBounds()), 0);

    // 0 dB fills the bar in red.
    meter.level = 1.0f;
    image = renderComponent (meter);
    EXPECT_TRUE (near (image.getPixelAt (45, 4), 0xFFFF0000));
    EXPECT_TRUE (near (image.getPixelAt (98, 4), 0xFFFF0000));

    // -10 dB: yellow up to 7/8 of the bar.
    meter.level = linearFromDb (-10.0f);
    image = renderComponent (meter);
    EXPECT_TRUE (near (image.getPixelAt (45, 4), 0xFFFFFF00));
    EXPECT_TRUE (near (image.getPixelAt (93, 4), 0xFF222222));

    // Peak and hold hold linear levels, placed by the bar's own conversion: -20 dB at x 76,
    // -40 dB at x 51.
    meter.level = 0.0f;
    meter.peakLevel = linearFromDb (-20.0f);
    meter.holdLevel = linearFromDb (-40.0f);
    image = renderComponent (meter);
    // A one-pixel line on a whole coordinate covers two pixel columns by half.
    const auto paleAt = [&] (int x) { const auto c = image.getPixelAt (x, 4); return c.getRed() > 100 && c.getGreen() > 100; };
    EXPECT_TRUE (paleAt (75) && paleAt (76));
    EXPECT_GT (image.getPixelAt (76, 4).getBlue(), 100) << "white peak marker";
    EXPECT_TRUE (paleAt (50) && paleAt (51));
    EXPECT_LT (image.getPixelAt (50, 4).getBlue(), 80) << "yellow hold marker";
    for (const int x : { 30, 60, 70, 80 })
        EXPECT_FALSE (paleAt (x)) << x;
}

TEST (ShellLevelMeters, ClosingMarkAndLabelOnlyForAPositiveHysteresisOnTheFirstMeter)
{
    MiniLevelMeterComponent first (0), second (1);
    for (auto* meter : { &first, &second })
        meter->setSize (miniWidth, miniHeight);

    const juce::Rectangle<int> labelArea { 0, 0, miniWidth + 40, labelRoom };
    const juce::Rectangle<int> barArea { 20, labelRoom, miniWidth, miniHeight };

    struct Case { MiniLevelMeterComponent* meter; float hysteresis; bool drawn; };
    const Case cases[] = {
        { &first, -5.0f, false }, // the initial value
        { &first, 0.0f, false },
        { &first, 5.0f, true },
        { &second, 5.0f, false },
        { &first, 80.0f, true },  // closing point at the floor
    };

    for (const auto& c : cases)
    {
        c.meter->hysteresisDb = c.hysteresis;
        const auto image = paintMiniUnclipped (*c.meter);
        SCOPED_TRACE (juce::String (c.meter->meterIndex) + " / " + juce::String (c.hysteresis));
        EXPECT_EQ (countPixels (image, isYellow, barArea) > 0, c.drawn);
        EXPECT_EQ (countPixels (image, isWhite, labelArea) > 0, c.drawn);
    }

    // 5 dB below -10 dB: the mark at x 82 of the bar.
    first.hysteresisDb = 5.0f;
    EXPECT_TRUE (isYellow (paintMiniUnclipped (first).getPixelAt (20 + 82, labelRoom + 4)));
}

namespace
{
struct CountingMeter : LevelMeterComponent
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        LevelMeterComponent::paint (g);
    }
    int paints = 0;
};
} // namespace

TEST (ShellLevelMeters, TimersRunAndRenewThePeakWhenTheHoldRunsOut)
{
    LevelMeterComponent vertical;
    MiniLevelMeterComponent mini, secondMini (1);
    EXPECT_EQ (secondMini.meterIndex, 1);
    for (juce::Timer* timer : { (juce::Timer*) &vertical, (juce::Timer*) &mini, (juce::Timer*) &secondMini })
    {
        EXPECT_TRUE (timer->isTimerRunning());
        EXPECT_EQ (timer->getTimerInterval(), 33);
    }

    // The timer table, one tick each, on both kinds.
    struct Case { int counter; float level; int counterAfter; float peakAfter; };
    const Case cases[] = {
        { 0, 0.5f, 0, 0.0f },  // nothing happens
        { 1, 0.5f, 0, 0.5f },  // runs out: the peak takes the level
        { 2, 0.5f, 1, 0.0f },  // still holding
        { -3, 0.5f, -3, 0.0f },
    };
    for (const auto& c : cases)
    {
        vertical.stopTimer();
        mini.stopTimer();
        vertical.peakLevel = mini.peakLevel = 0.0f;
        vertical.level = mini.level = c.level;
        vertical.peakHoldCounter = mini.peakHoldCounter = c.counter;
        vertical.timerCallback();
        mini.timerCallback();
        EXPECT_EQ (vertical.peakHoldCounter, c.counterAfter) << c.counter;
        EXPECT_EQ (mini.peakHoldCounter, c.counterAfter) << c.counter;
        EXPECT_EQ (vertical.peakLevel, c.peakAfter) << c.counter;
        EXPECT_EQ (mini.peakLevel, c.peakAfter) << c.counter;
    }

    // The running timer counts the hold down by itself and repaints when the peak is renewed.
    CountingMeter shown;
    const DisplayLock turn; // a window of its own over another test's would take that test's clicks
    shown.setBounds (placedOnScreen (verticalWidth, verticalHeight));
    shown.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    shown.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return shown.paints > 0; }));

    shown.level = 0.25f;
    shown.peakHoldCounter = 3;
    shown.paints = 0;
    ASSERT_TRUE (pumpUntil ([&] { return shown.peakLevel == 0.25f; }));
    EXPECT_EQ (shown.peakHoldCounter, 0);
    EXPECT_TRUE (pumpUntil ([&] { return shown.paints > 0; }));
    shown.removeFromDesktop();
}

TEST (ShellLevelMeters, PictureOfBothMeters)
{
    constexpr int scale = 3;
    constexpr int columnWidth = 70;
    const float levelsDb[] = { -100.0f, -40.0f, -20.0f, -10.0f, -1.0f, 0.0f };
    const auto font = makeFont (FontOptions (11.0f));

    const auto sheet = renderWith (scale * 440, scale * 330, [&] (juce::Graphics& g) {
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.fillAll (juce::Colour (0xFF2C2C2C));
        g.setFont (font);

        int x = 10;
        for (const auto db : levelsDb)
        {
            LevelMeterComponent meter;
            meter.setSize (verticalWidth, 160);
            meter.level = db < -90.0f ? 0.0f : linearFromDb (db);
            meter.useAquaLowBand = db != -40.0f || x < 0;
            g.saveState();
            g.setOrigin (x + (columnWidth - verticalWidth) / 2, 10);
            meter.paint (g);
            g.restoreState();
            g.setColour (juce::Colours::white);
            g.drawText (db < -90.0f ? juce::String ("silence") : juce::String (db, 0) + " dB",
                        x, 175, columnWidth, 14, juce::Justification::centred);
            x += columnWidth;
        }

        struct Row { float db; float peakDb; float holdDb; float hysteresis; int index; const char* caption; };
        const Row rows[] = {
            { -100.0f, -100.0f, -100.0f, -5.0f, 0, "silence, hysteresis -5" },
            { -30.0f, -20.0f, -40.0f, 5.0f, 0, "-30 dB, peak -20, hold -40, hysteresis 5" },
            { -10.0f, -6.0f, -100.0f, 5.0f, 1, "-10 dB, second meter" },
            { 0.0f, 0.0f, -100.0f, 3.0f, 0, "0 dB, hysteresis 3" },
        };
        int y = 215;
        for (const auto& row : rows)
        {
            MiniLevelMeterComponent mini (row.index);
            mini.setSize (202, miniHeight);
            const auto linear = [] (float db) { return db < -90.0f ? 0.0f : linearFromDb (db); };
            mini.level = linear (row.db);
            mini.peakLevel = linear (row.peakDb);
            mini.holdLevel = linear (row.holdDb);
            mini.hysteresisDb = row.hysteresis;
            g.saveState();
            g.setOrigin (10, y);
            mini.paint (g);
            g.restoreState();
            g.setColour (juce::Colours::white);
            g.drawText (row.caption, 220, y - 4, 210, 14, juce::Justification::centredLeft);
            y += 28;
        }
    });

    EXPECT_TRUE (writePng (sheet, "shell-share/meters.png"));
}

} // namespace level_meter_component_tests

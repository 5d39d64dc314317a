// The level-meter knob: stored levels, ring colours and texts by table, when it draws its
// meter, and levels set from another thread.

#include "controls/CustomKnobLookAndFeel.h"
#include "controls/LevelMeterSlider.h"
#include "controls/LevelMeterFace.h"
#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace level_meter_tests
{

using namespace quillmarsh::test;
namespace lm = quillmarsh::levelmeter;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A meter as the editor configures one.
std::unique_ptr<LevelMeterSlider> makeMeter (const juce::String& name = "INPUT")
{
    // Components start out hidden, so setVisible is part of the setup: a hidden meter paints like
    // a standard slider, as the drawing test further down checks. Nothing here puts the meter on
    // the desktop.
    auto meter = std::make_unique<LevelMeterSlider>();
    meter->setName (name);
    meter->setRange (-60.0, 0.0, 0.1);
    meter->setTextValueSuffix (" dB");
    meter->setSize (80, 80);
    meter->setVisible (true);
    return meter;
}
} // namespace

TEST (LevelMeter, StoresOnlyFiniteLevelsLimitedToTheScale)
{
    // One meter goes through all rows in order, so a rejected level shows up as the value left by
    // the row before. The three non-finite rows expect the 0.5 stored by the first row and must
    // stay directly after it.
    auto meter = makeMeter();
    struct Case { float level; float stored; };
    // Infinity is ignored, not limited: it leaves 0.5 standing where a plain clamp would store
    // 1.0. Finite levels outside the scale are limited, 1.7 to 1.0 and -0.2 to 0.0.
    const Case cases[] = {
        { 0.5f, 0.5f },
        { std::numeric_limits<float>::quiet_NaN(), 0.5f },
        { std::numeric_limits<float>::infinity(), 0.5f },
        { -std::numeric_limits<float>::infinity(), 0.5f },
        { 1.7f, 1.0f },
        { -0.2f, 0.0f },
    };

    for (const auto& c : cases)
    {
        meter->setMeterLevel (c.level);
        EXPECT_EQ (meter->getMeterLevel(), c.stored) << c.level;
    }
}

TEST (LevelMeter, RingColoursByLevel)
{
    const juce::Colour green (0xFF008000), yellow (0xFFFFFF00), orange (0xFFFFA500), red (0xFFFF0000);
    struct Case { float level; int mode; juce::Colour expected; };
    // In mode 0 the colour blends between stops: green at 0, yellow at 0.6, orange at 0.85, red at
    // 1.0. The level 0.3 is halfway to 0.6, and 0.725 is halfway between 0.6 and 0.85, hence the
    // two blends by 0.5. Modes 1 and 2 expect one fixed colour at the levels tried.
    const Case cases[] = {
        { 0.3f, 0, green.interpolatedWith (yellow, 0.5f) },
        { 0.6f, 0, yellow },
        { 0.725f, 0, yellow.interpolatedWith (orange, 0.5f) },
        { 0.85f, 0, orange },
        { 1.0f, 0, red },
        { 0.456f, 1, juce::Colour (0xFFFFF0F0) },
        { 0.9f, 2, juce::Colour (0xFFFFF0F0) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lm::ringColour (c.level, c.mode).getARGB(), c.expected.getARGB()) << c.level << " mode " << c.mode;
}

TEST (LevelMeter, TextsSpansAndProportions)
{
    // The percentage is cut, not rounded: 0.456 gives 45.6 and shows as 45%, and 0.001 gives 0.1
    // and shows as 0%.
    EXPECT_EQ (lm::percentageText (0.456f), "45%");
    EXPECT_EQ (lm::percentageText (1.0f), "100%");
    EXPECT_EQ (lm::percentageText (0.001f), "0%");

    // The ring runs from 1.2 pi to 2.8 pi, a sweep of 1.6 pi, so a level of 0.25 covers 0.4 pi.
    // Reversed, it is measured back from the end, 2.8 - 0.4 = 2.4; forward, it grows from the
    // start, 1.2 + 0.4 = 1.6.
    const auto reversed = lm::ringSpan (0.25f, true);
    EXPECT_NEAR (reversed.from, 2.4f * pi, 1.0e-4f);
    EXPECT_NEAR (reversed.to, 2.8f * pi, 1.0e-4f);
    const auto forward = lm::ringSpan (0.25f, false);
    EXPECT_NEAR (forward.from, 1.2f * pi, 1.0e-4f);
    EXPECT_NEAR (forward.to, 1.6f * pi, 1.0e-4f);

    // (-12.34 + 60) / 60 = 0.7943. A range without length has to give 0 instead of dividing by
    // zero, and a value below the range is held at 0.
    EXPECT_NEAR (lm::valueProportion (-12.34, -60.0, 0.0), 0.7943f, 1.0e-4f);
    EXPECT_EQ (lm::valueProportion (5.0, 0.0, 0.0), 0.0f);
    EXPECT_EQ (lm::valueProportion (-80.0, -60.0, 0.0), 0.0f);

    // The shorter side decides: 60 / 2 = 30. The disc radius is 4 less than that, and the ring
    // lies at 0.7 of the disc radius, 0.7 * 26 = 18.2.
    const auto g = lm::geometryFor (80, 60);
    EXPECT_EQ (g.halfSize, 30);
    EXPECT_FLOAT_EQ (g.discRadius, 26.0f);
    EXPECT_FLOAT_EQ (g.ringRadius, 18.2f);
}

TEST (LevelMeter, DrawsItsMeterOnlyWithAMeterLookWhileShownAndSized)
{
    // Declared before the meter, so it is destroyed after the meter that points to it.
    CustomKnobLookAndFeel knobLook;
    auto meter = makeMeter();
    meter->setValue (-12.34, juce::dontSendNotification);

    // The reference image is taken before a meter look is set; the value stays the same for all
    // three renders, so a difference can only come from the meter drawing.
    const auto standard = renderComponent (*meter);

    meter->meterLook = &knobLook;
    const auto metered = renderComponent (*meter);
    EXPECT_FALSE (sameImages (standard, metered));
    EXPECT_EQ (argbAt (metered, 40, 22), 0xFF2A2A2Au); // the knob look's body colour inside the disc

    // The look is still set here, so hiding alone must bring back the standard painting.
    meter->setVisible (false);
    EXPECT_TRUE (sameImages (renderComponent (*meter), standard));
}

TEST (LevelMeter, PercentageOnlyWithALevelInPercentageMode)
{
    CustomKnobLookAndFeel knobLook;
    auto meter = makeMeter();
    meter->meterLook = &knobLook;

    // Counts clearly green pixels. The limits on red and blue keep out the near-white ring colour
    // of modes 1 and 2, whose red is 255, so only the percentage text can score.
    const auto countLime = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60 ? 1 : 0;
            }
        return n;
    };

    struct Case { float level; int mode; bool lime; };
    // Each of the last two rows takes away one condition: first the level, then the percentage
    // mode. The meter is reused, so both are set again in every round.
    const Case cases[] = { { 0.456f, 1, true }, { 0.0f, 1, false }, { 0.456f, 2, false } };
    for (const auto& c : cases)
    {
        meter->meterMode = c.mode;
        meter->setMeterLevel (c.level);
        EXPECT_EQ (countLime (renderComponent (*meter)) > 0, c.lime) << c.level << " mode " << c.mode;
    }
}

TEST (LevelMeter, MeterLookGoneMeansStandardPainting)
{
    auto meter = makeMeter();
    const auto standard = renderComponent (*meter);
    {
        // The look dies at the closing brace while meterLook was never cleared by hand. The meter
        // has to notice the deletion itself, or the next paint would use a dangling pointer.
        CustomKnobLookAndFeel shortLived;
        meter->meterLook = &shortLived;
    }
    EXPECT_TRUE (sameImages (renderComponent (*meter), standard));
}

namespace
{
// Counts its paints, to see the posted repaints arrive.
struct CountingMeter : public LevelMeterSlider
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        LevelMeterSlider::paint (g);
    }

    std::atomic<int> paints { 0 };
};
} // namespace

TEST (LevelMeterThreads, LevelFromAnotherThreadRepaintsOnTheMessageThread)
{
    const quillmarsh::test::DisplayLock turn; // its window must not cover another test's while that one clicks
    auto meter = std::make_unique<CountingMeter>();
    meter->setSize (80, 80);
    meter->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    meter->setVisible (true);
    // Waits until the paint caused by opening the window has happened. Without this, that first
    // paint could arrive later and pass for the repaint caused by the new level.
    ASSERT_TRUE (pumpUntil ([&] { return meter->paints > 0; }));

    const auto before = meter->paints.load();
    // The join blocks the message thread until the level is stored, so setMeterLevel must not wait
    // for the message thread or both would hang. It also makes the read on the next line well
    // ordered.
    std::thread ([&] { meter->setMeterLevel (0.7f); }).join();
    EXPECT_EQ (meter->getMeterLevel(), 0.7f);
    // The repaint can only run while messages are pumped, so it is awaited here. More than one
    // extra paint is fine.
    EXPECT_TRUE (pumpUntil ([&] { return meter->paints > before; }));
}

TEST (LevelMeterThreads, DestroyedBeforeItsPostedRepaintRuns)
{
    for (int round = 0; round < 20; ++round)
    {
        auto meter = makeMeter();
        std::thread writer ([&]
                            {
                                for (int i = 0; i < 50; ++i)
                                    meter->setMeterLevel ((float) i / 50.0f);
                            });
        // The writer must be finished before the meter is destroyed; the case under test is a
        // callback outliving the meter, not a call into a dying object.
        writer.join();
        meter.reset(); // its posted repaints are still queued
        // Runs what the writer left in the queue, now that the meter is gone. Such a callback must
        // find out that its target no longer exists before touching it.
        pumpMessages (5);
    }
    // There is no value to compare: getting through all rounds without a crash is the result.
    SUCCEED();
}

} // namespace level_meter_tests

// The gate transfer graph: stored settings, its drawing and dragging it inside its parent.

#include "displays/NoiseGateGraphComponent.h"
#include "helpers/BuildPaths.h"
#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/RecordingLogger.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace noise_gate_graph_tests
{

using namespace quillmarsh::test;

namespace
{
juce::Image paintGraph (NoiseGateGraphComponent& graph)
{
    juce::Image image (juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true);
    juce::Graphics g (image);
    graph.paint (g);
    return image;
}

bool isOrange (juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 80 && c.getGreen() < 150 && c.getBlue() < 60; }
} // namespace

TEST (NoiseGateGraph, GeometryOfThePlot)
{
    // Room for the level labels at the left, the output title above and the input labels and
    // title below, so that every text lies inside the graph.
    const auto plot = NoiseGateGraphComponent::plotAreaFor (300, 300);
    EXPECT_EQ (plot, juce::Rectangle<float> (42.0f, 26.0f, 248.0f, 237.0f));
    EXPECT_EQ (NoiseGateGraphComponent::plotAreaFor (12, 5), juce::Rectangle<float> (42.0f, 26.0f, 0.0f, 0.0f));

    struct Case { float db, x, y; };
    for (const auto c : { Case { -80.0f, 42.0f, 263.0f }, Case { 0.0f, 290.0f, 26.0f }, Case { -20.0f, 228.0f, 85.25f },
                          Case { -140.0f, -144.0f, 440.75f } })
    {
        EXPECT_FLOAT_EQ (NoiseGateGraphComponent::levelToX (c.db, plot), c.x) << c.db;
        EXPECT_FLOAT_EQ (NoiseGateGraphComponent::levelToY (c.db, plot), c.y) << c.db;
    }
}

TEST (NoiseGateGraph, SettingsAreClampedAndLoggedAsGiven)
{
    struct Case { float in[6]; float stored[6]; const char* line; };
    const Case cases[] = {
        { { -150.0f, 10.0f, -5.0f, 5000.0f, 3000.0f, 2.0f }, { -100.0f, 0.0f, 0.0f, 1000.0f, 2000.0f, 1.0f },
          "Gate Graph Parameters Updated - Threshold: -150.0dB, Range: 10.0dB, Release: 3000.0ms" },
        { { -20.0f, -60.0f, 1.0f, 50.0f, 50.0f, 0.0f }, { -20.0f, -60.0f, 1.0f, 50.0f, 50.0f, 0.0f },
          "Gate Graph Parameters Updated - Threshold: -20.0dB, Range: -60.0dB, Release: 50.0ms" },
        { { 0.5f, -101.0f, 1001.0f, -1.0f, 2001.0f, -1.5f }, { 0.0f, -100.0f, 1000.0f, 0.0f, 2000.0f, -1.0f },
          "Gate Graph Parameters Updated - Threshold: 0.5dB, Range: -101.0dB, Release: 2001.0ms" },
    };

    for (const auto& c : cases)
    {
        NoiseGateGraphComponent graph;
        RecordingLogger log;
        graph.updateParameters (c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]);
        const float stored[] = { graph.threshold, graph.range, graph.attack, graph.hold, graph.release, graph.curve };
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ (stored[i], c.stored[i]) << c.line << ", value " << i;
        EXPECT_EQ (log.lines, juce::StringArray (c.line));
    }
}

// From another thread the repaint is posted; a graph gone before it arrives is left alone.
TEST (NoiseGateGraph, UpdatesFromAnotherThreadOutliveNoGraph)
{
    const quillmarsh::test::DisplayLock turn; // its window must not cover another test's while that one clicks
    auto graph = std::make_unique<NoiseGateGraphComponent>();
    graph->addToDesktop (0);
    graph->setVisible (true);
    std::thread ([&graph] { graph->updateParameters (-30.0f, -20.0f, 1.0f, 50.0f, 50.0f, 0.0f); }).join();
    EXPECT_FLOAT_EQ (graph->threshold, -30.0f);
    graph.reset();
    pumpMessages (50);
}

TEST (NoiseGateGraph, TransferCurvePixels)
{
    NoiseGateGraphComponent graph;
    graph.showGraph = true;
    graph.updateParameters (-20.0f, -60.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    auto image = paintGraph (graph);

    EXPECT_TRUE (isOrange (image.getPixelAt (228, 200))) << "the step at x(-20) from y(-80) up to y(-20)";
    EXPECT_TRUE (isOrange (image.getPixelAt (255, 59))) << "unity gain above the threshold";
    EXPECT_FALSE (isOrange (image.getPixelAt (100, 200))) << "below the threshold the curve lies under the plot";
    EXPECT_TRUE (isOrange (image.getPixelAt (1, 150))) << "border";
    EXPECT_GT (brightestNear (image, { 100.5f, 207.5f }), 0.08f) << "the grey unity diagonal";
    EXPECT_LT (brightestNear (image, { 100.5f, 235.5f }), 0.01f) << "black away from it";

    // No range: the curve runs along the diagonal and the step has no height.
    graph.updateParameters (-20.0f, 0.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    image = paintGraph (graph);
    EXPECT_TRUE (isOrange (image.getPixelAt (100, 206)));
    EXPECT_FALSE (isOrange (image.getPixelAt (228, 200)));

    // Threshold and range labels in their boxes.
    graph.updateParameters (-40.0f, -20.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    image = paintGraph (graph);
    const auto hasText = [&image] (juce::Rectangle<int> box) {
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (image.getBounds().contains (x, y) && image.getPixelAt (x, y).getBrightness() > 0.45f && image.getPixelAt (x, y).getSaturation() < 0.1f)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasText ({ 105, 124, 125, 15 })) << "THRESHOLD -40.0dBFS above (x(-40), y(-40))";
    EXPECT_TRUE (hasText ({ 200, 213, 90, 15 })) << "RANGE -20.0dB below y(-60)";
}

// Whatever the settings, every text of the graph lies inside it, clear of the border and of
// every other text, and is as wide as its box allows.
TEST (NoiseGateGraph, CaptionsInsideAndApart)
{
    struct Case { int size; float threshold, range; };
    const Case cases[] = { { 240, -20.0f, -60.0f }, { 240, 0.0f, 0.0f },     { 240, -80.0f, -75.0f }, { 240, -100.0f, -100.0f },
                           { 240, -12.0f, -75.0f }, { 240, -60.0f, -20.0f }, { 240, -2.0f, -1.0f },   { 300, -40.0f, -20.0f },
                           { 300, -79.0f, -1.0f } };
    for (const auto& c : cases)
    {
        const auto captions = NoiseGateGraphComponent::captionsFor (c.size, c.size, c.threshold, c.range);
        const auto inside = juce::Rectangle<float> (2.0f, 2.0f, (float) c.size - 4.0f, (float) c.size - 4.0f);
        EXPECT_EQ (captions.size(), 14u) << "two titles, five level and five input labels, two values";
        for (size_t a = 0; a < captions.size(); ++a)
        {
            EXPECT_TRUE (inside.contains (captions[a].box)) << c.threshold << "/" << c.range << ": " << captions[a].text;
            for (size_t b = a + 1; b < captions.size(); ++b)
                EXPECT_FALSE (captions[a].box.intersects (captions[b].box))
                    << c.size << " " << c.threshold << "/" << c.range << ": " << captions[a].text << " over " << captions[b].text;
        }
    }

    // Where nothing collides the texts keep their places: the output title top left, "0 dB" at
    // the top line, the threshold's value centred over its step.
    const auto captions = NoiseGateGraphComponent::captionsFor (240, 240, -40.0f, -20.0f);
    EXPECT_EQ (captions[0].text, "Output (dB)");
    EXPECT_EQ (captions[0].box.getPosition(), juce::Point<float> (5.0f, 5.0f));
    const auto plot = NoiseGateGraphComponent::plotAreaFor (240, 240);
    EXPECT_EQ (captions[5].text, "0 dB");
    EXPECT_FLOAT_EQ (captions[5].box.getCentreY(), (float) (int) plot.getY());
    EXPECT_TRUE (captions[12].text.startsWith ("THRESHOLD"));
    EXPECT_NEAR (captions[12].box.getCentreX(), NoiseGateGraphComponent::levelToX (-40.0f, plot), 1.0f);

    // A high threshold with a deep range: the range's value stands left of the step.
    const auto deep = NoiseGateGraphComponent::captionsFor (240, 240, -12.0f, -75.0f);
    EXPECT_LT (deep[13].box.getRight(), NoiseGateGraphComponent::levelToX (-12.0f, plot));

    NoiseGateGraphComponent graph;
    graph.setSize (240, 240);
    graph.showGraph = true;
    graph.updateParameters (-12.0f, -75.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    juce::File (build_paths::binaryDir()).getChildFile ("looks/real-use").createDirectory();
    EXPECT_TRUE (writePng (paintGraph (graph), "real-use/gate-graph-deep-range.png"));
    graph.updateParameters (-40.0f, -20.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    EXPECT_TRUE (writePng (paintGraph (graph), "real-use/gate-graph.png"));
}

// The THRESHOLD value names the step: its box never hides the step, nor the curve where the
// step meets unity gain, at low thresholds as at high ones.
TEST (NoiseGateGraph, TheThresholdValueLeavesItsStepInSight)
{
    struct Case { float threshold, range; };
    const Case cases[] = { { -58.0f, -75.0f }, { -58.0f, -20.0f }, { -58.0f, -3.0f }, { -70.0f, -40.0f }, { -79.0f, -75.0f },
                           { -64.0f, 0.0f },   { -56.0f, -75.0f }, { -12.0f, -75.0f }, { -3.0f, -10.0f }, { 0.0f, -20.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.threshold) + " / " + juce::String (c.range));
        NoiseGateGraphComponent graph;
        graph.setSize (240, 240);
        graph.showGraph = true;
        graph.updateParameters (c.threshold, c.range, 1.0f, 50.0f, 50.0f, 0.0f);
        const auto image = paintGraph (graph);
        const auto plot = NoiseGateGraphComponent::plotAreaFor (240, 240);
        const auto x = [plot] (float db) { return NoiseGateGraphComponent::levelToX (db, plot); };
        const auto y = [plot] (float db) { return NoiseGateGraphComponent::levelToY (db, plot); };

        // The step, from the lower curve (or the plot's floor) up to the corner, and unity
        // gain from the corner on as far as the eye follows it from the step: every point of
        // them still orange.
        juce::StringArray hidden;
        // Either of two neighbouring points on the 3-pixel stroke still shows orange; along
        // unity gain the thin grey diagonal greys it, a caption's black backing would darken it.
        const auto orangeAtEither = [&image] (juce::Point<float> a, juce::Point<float> b) {
            const auto shows = [&image] (juce::Point<float> p) {
                const auto colour = image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
                return colour.getRed() >= 120 && colour.getRed() > colour.getGreen() + 20 && colour.getRed() > 2 * colour.getBlue();
            };
            return shows (a) || shows (b);
        };
        const float stepBottom = juce::jmin (y (c.threshold + c.range), plot.getBottom());
        for (float sy = y (c.threshold) + 1.0f; sy < stepBottom - 1.0f; sy += 2.0f)
            if (! orangeAtEither ({ x (c.threshold) - 0.8f, sy }, { x (c.threshold) + 0.8f, sy }))
                hidden.add ("step at y " + juce::String (sy, 1));
        const juce::Line<float> unity ({ x (c.threshold), y (c.threshold) }, { x (0.0f), y (0.0f) });
        const juce::Point<float> across (0.5f, 0.5f);
        for (float along = 2.0f; along < juce::jmin (40.0f, unity.getLength() - 2.0f); along += 2.0f)
            if (! orangeAtEither (unity.getPointAlongLine (along) + across, unity.getPointAlongLine (along) - across))
                hidden.add ("unity " + juce::String (along, 0) + " px from the corner");
        EXPECT_TRUE (hidden.isEmpty()) << hidden.joinIntoString (", ");

        // The value stays near the step it names (at the very bottom, stacked over the range's).
        const auto captions = NoiseGateGraphComponent::captionsFor (240, 240, c.threshold, c.range);
        const auto box = captions[12].box;
        EXPECT_TRUE (captions[12].text.startsWith ("THRESHOLD"));
        const juce::Point<float> corner (x (c.threshold), y (c.threshold));
        EXPECT_LT (corner.getDistanceFrom (box.getConstrainedPoint (corner)), 45.0f) << box.toString();

        EXPECT_TRUE (writePng (image, "real-use-2/gate-graph-threshold" + juce::String ((int) -c.threshold) + "-range"
                                          + juce::String ((int) -c.range) + ".png"));
    }
}

// Over a table of thresholds and ranges, the THRESHOLD and RANGE values leave every part of
// the curve in sight inside the plot: the lower curve, the step and unity gain, read from the
// painted pixels; and they stay inside the plot, clear of every other text.
TEST (NoiseGateGraph, TheValuesLeaveTheWholeCurveInSight)
{
    constexpr int size = 240;
    const float thresholds[] = { -79.0f, -70.0f, -60.0f, -52.0f, -46.0f, -40.0f, -33.0f, -26.0f, -20.0f, -12.0f, -5.0f, 0.0f };
    const float ranges[] = { 0.0f, -10.0f, -20.0f, -40.0f, -60.0f, -75.0f };
    const auto plot = NoiseGateGraphComponent::plotAreaFor (size, size);
    const auto x = [plot] (float db) { return NoiseGateGraphComponent::levelToX (db, plot); };
    const auto y = [plot] (float db) { return NoiseGateGraphComponent::levelToY (db, plot); };
    const auto inner = plot.reduced (3.0f);

    // The sheet of pictures: the thresholds where the values met the curve, at several ranges.
    const float sheetThresholds[] = { -52.0f, -40.0f, -26.0f, -20.0f };
    const float sheetRanges[] = { -20.0f, -40.0f, -60.0f };
    constexpr int gap = 10;
    juce::Image sheet (juce::Image::ARGB, 4 * (size + gap), 3 * (size + gap), true);
    juce::Graphics (sheet).fillAll (juce::Colour (0xFF1E1E1E));

    for (const auto t : thresholds)
        for (const auto r : ranges)
        {
            const auto where = juce::String (t) + " / " + juce::String (r);
            NoiseGateGraphComponent graph;
            graph.setSize (size, size);
            graph.showGraph = true;
            graph.updateParameters (t, r, 1.0f, 50.0f, 50.0f, 0.0f);
            const auto image = paintGraph (graph);

            // A point of the 3-pixel stroke shows when it, or its neighbour across the line,
            // is still orange (the thin grey diagonal only greys it; a dark backing darkens it).
            const auto shows = [&image] (juce::Point<float> p) {
                const auto c = image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
                return c.getRed() >= 120 && c.getRed() > c.getGreen() + 20 && c.getRed() > 2 * c.getBlue();
            };
            juce::StringArray hidden;
            const auto follow = [&] (const char* part, juce::Line<float> line) {
                const auto length = line.getLength();
                if (length < 1.0f)
                    return;
                const auto across = juce::Point<float> (line.getEnd().y - line.getStart().y, line.getStart().x - line.getEnd().x)
                                    * (0.8f / length);
                for (float along = 1.0f; along < length - 1.0f; along += 2.0f)
                {
                    const auto p = line.getPointAlongLine (along);
                    if (inner.contains (p) && ! shows (p + across) && ! shows (p - across))
                        hidden.add (juce::String (part) + " at " + p.toString());
                }
            };
            follow ("lower curve", { { x (-80.0f), y (r - 80.0f) }, { x (t), y (t + r) } });
            follow ("step", { { x (t), y (t + r) }, { x (t), y (t) } });
            follow ("unity gain", { { x (t), y (t) }, { x (0.0f), y (0.0f) } });
            EXPECT_TRUE (hidden.isEmpty()) << where << ": " << hidden.joinIntoString (", ");

            const auto captions = NoiseGateGraphComponent::captionsFor (size, size, t, r);
            ASSERT_EQ (captions.size(), 14u);
            for (size_t value : { (size_t) 12, (size_t) 13 })
            {
                EXPECT_TRUE (plot.contains (captions[value].box)) << where << ": " << captions[value].text;
                for (size_t other = 0; other < captions.size(); ++other)
                {
                    if (other != value)
                    {
                        EXPECT_FALSE (captions[value].box.intersects (captions[other].box))
                            << where << ": " << captions[value].text << " over " << captions[other].text;
                    }
                }
            }

            const auto* column = std::find (std::begin (sheetThresholds), std::end (sheetThresholds), t);
            const auto* row = std::find (std::begin (sheetRanges), std::end (sheetRanges), r);
            if (column != std::end (sheetThresholds) && row != std::end (sheetRanges))
                juce::Graphics (sheet).drawImageAt (image, (int) (column - sheetThresholds) * (size + gap),
                                                    (int) (row - sheetRanges) * (size + gap));
        }

    juce::File (build_paths::binaryDir()).getChildFile ("looks/real-use-3").createDirectory();
    EXPECT_TRUE (writePng (sheet, "real-use-3/gate-graph-values-over-thresholds-and-ranges.png"));
}

TEST (NoiseGateGraph, NothingPaintedWhileHidden)
{
    NoiseGateGraphComponent graph;
    graph.setVisible (true);
    EXPECT_FALSE (graph.showGraph);
    const auto image = paintGraph (graph);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

// Dragged with the real pointer, the graph follows the grab point and stays inside its parent.
TEST (NoiseGateGraph, DragStaysInsideTheParent)
{
    XTestInput input;
    ASSERT_TRUE (input.isAvailable());

    juce::Component parent;
    NoiseGateGraphComponent graph;
    graph.showGraph = true;
    graph.setBounds (100, 100, 240, 240);
    parent.setBounds (placedOnScreen (600, 400));
    parent.addAndMakeVisible (graph);
    parent.addToDesktop (0);
    parent.setVisible (true);
    parent.toFront (false);
    pumpUntil ([&parent] { return parent.isShowing(); });
    pumpMessages (50);

    struct Case { juce::Point<int> move; juce::Point<int> expected; };
    for (const auto c : { Case { { 30, 20 }, { 130, 120 } }, Case { { -400, -300 }, { 0, 0 } }, Case { { 900, 900 }, { 360, 160 } },
                          Case { { -50, -10 }, { 310, 150 } } })
    {
        const juce::Point<int> grab (20, 20);
        // Repeated while a window of another test catches the press (the X display is shared).
        for (int attempt = 0; attempt < 5 && ! graph.dragging; ++attempt)
        {
            parent.toFront (false);
            input.press (graph, grab);
            // A loaded machine may take a while to hand the event over.
            if (! pumpUntil ([&graph] { return graph.dragging; }, 1500))
            {
                input.release();
                pumpMessages (200);
            }
        }
        ASSERT_TRUE (graph.dragging);
        input.dragTo (graph, grab + c.move, 6);
        pumpUntil ([&graph, c] { return graph.getPosition() == c.expected; }, 3000);
        input.release();
        graph.dragging = false;
        EXPECT_EQ (graph.getPosition(), c.expected) << c.move.x << ", " << c.move.y;
        EXPECT_EQ (graph.getWidth(), 240);
    }
    parent.removeFromDesktop();
}

} // namespace noise_gate_graph_tests

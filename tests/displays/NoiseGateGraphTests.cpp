// The gate transfer graph: stored settings, its drawing and dragging it inside its parent.

#include "displays/NoiseGateGraphComponent.h"
#include "helpers/DisplayLock.h"
#include "helpers/MessagePump.h"
#include "helpers/PixelProbe.h"
#include "helpers/RecordingLogger.h"
#include "helpers/ScreenPlacement.h"
#include "helpers/XTestInput.h"

#include <gtest/gtest.h>

#include <thread>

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
    const auto plot = NoiseGateGraphComponent::plotAreaFor (300, 300);
    EXPECT_EQ (plot, juce::Rectangle<float> (10.0f, 10.0f, 280.0f, 280.0f));
    EXPECT_EQ (NoiseGateGraphComponent::plotAreaFor (12, 5), juce::Rectangle<float> (10.0f, 10.0f, 0.0f, 0.0f));

    struct Case { float db, x, y; };
    for (const auto c : { Case { -80.0f, 10.0f, 290.0f }, Case { 0.0f, 290.0f, 10.0f }, Case { -20.0f, 220.0f, 80.0f },
                          Case { -140.0f, -200.0f, 500.0f } })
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

    EXPECT_TRUE (isOrange (image.getPixelAt (220, 200))) << "the step at x(-20) from y(-80) up to y(-20)";
    EXPECT_TRUE (isOrange (image.getPixelAt (255, 45))) << "unity gain above the threshold";
    EXPECT_FALSE (isOrange (image.getPixelAt (100, 200))) << "below the threshold the curve lies under the plot";
    EXPECT_TRUE (isOrange (image.getPixelAt (1, 150))) << "border";
    EXPECT_GT (brightestNear (image, { 100.5f, 200.5f }), 0.08f) << "the grey unity diagonal";
    EXPECT_LT (brightestNear (image, { 100.5f, 235.5f }), 0.01f) << "black away from it";

    // No range: the curve runs along the diagonal and the step has no height.
    graph.updateParameters (-20.0f, 0.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    image = paintGraph (graph);
    EXPECT_TRUE (isOrange (image.getPixelAt (100, 200)));
    EXPECT_FALSE (isOrange (image.getPixelAt (220, 200)));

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
    EXPECT_TRUE (hasText ({ 100, 130, 120, 15 })) << "THRESHOLD -40.0dBFS above (x(-40), y(-40))";
    EXPECT_TRUE (hasText ({ 200, 230, 90, 15 })) << "RANGE -20.0dB below y(-60)";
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

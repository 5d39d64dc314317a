// Pictures of the waveform display and the gate graph for people to look at, from signals the
// processor really fed: build/looks/displays/.

#include "displays/NoiseGateGraphComponent.h"
#include "displays/WaveformComponent.h"
#include "helpers/BuildPaths.h"
#include "helpers/PixelProbe.h"
#include "helpers/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

// Test files are compiled several to a unit: this namespace keeps this file's names its own.
namespace display_pictures_tests
{

using namespace quillmarsh::test;

namespace
{
constexpr double rate = 48000.0;

bool writeLook (const juce::Image& image, const juce::String& name)
{
    juce::File (build_paths::binaryDir()).getChildFile ("looks").getChildFile ("displays").createDirectory();
    return writePng (image, "displays/" + name);
}

// A display of the editor's size fed by the processor with drum-like bursts.
struct FedDisplay
{
    FedDisplay()
    {
        harness.prepare (rate, 512);
        harness.set ("threshold", -30.0f);
        harness.set ("range", -40.0f);
        harness.set ("attack", 2.0f);
        harness.set ("hold", 40.0f);
        harness.set ("release", 120.0f);
        harness.set ("knee", -6.0f);
        harness.set ("curve", 4.0f);
        auto& p = harness.processor();
        p.waveformTimeWindow = 500;

        display = std::make_shared<WaveformComponent> (p);
        display->setBounds (0, 0, 1000, 441);
        display->vertexDensityMode = VertexDensityHigh;
        {
            const juce::ScopedLock sl (display->bufferLock);
            display->sampleRate = (int) rate;
            display->primeDelayLines();
            display->updateWindowSize();
        }
        p.waveformComponent = display;
        harness.playHead.playing = true;

        // Decaying hits every 250 ms over a quiet floor.
        Signal<float> hits (2, std::vector<float> ((size_t) rate * 2));
        juce::Random noise (7);
        for (size_t i = 0; i < hits[0].size(); ++i)
        {
            const double inHit = std::fmod ((double) i / rate, 0.25);
            const float envelope = inHit < 0.12 ? (float) std::exp (-inHit * 30.0) : 0.0f;
            const float v = 0.8f * envelope * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * (double) i / rate)
                            + 0.002f * (noise.nextFloat() - 0.5f);
            hits[0][i] = hits[1][i] = v;
        }
        harness.render (hits);
        p.waveformComponent.reset();
    }

    ~FedDisplay()
    {
        auto& p = harness.processor();
        p.reverseMode = false;
        p.extKeySolo = false;
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, display->getWidth(), display->getHeight(), true);
        juce::Graphics g (image);
        display->paint (g);
        return image;
    }

    ProcessorHarness harness;
    std::shared_ptr<WaveformComponent> display;
};
} // namespace

TEST (DisplayPictures, WaveformNormalStoppedAndSidechain)
{
    FedDisplay f;
    f.display->isPlaying = false;
    ASSERT_TRUE (writeLook (f.paint(), "waveform-stopped.png"));

    f.display->isPlaying = true;
    ASSERT_TRUE (writeLook (f.paint(), "waveform-normal.png"));

    // An external key: a steady tone that the bursts ride over.
    std::vector<float> key ((size_t) f.display->windowSamples);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * (double) i / rate);
    {
        const juce::ScopedLock sl (f.display->bufferLock);
        f.display->sidechainBuffer.assign (key.data(), (int) key.size());
    }
    f.harness.processor().extKeySolo = true;
    ASSERT_TRUE (writeLook (f.paint(), "waveform-sidechain.png"));
}

TEST (DisplayPictures, WaveformFocusWithADraggedPointAndInReverse)
{
    FedDisplay f;
    f.display->setFocusMode (true);
    f.paint(); // the key points that place the control points
    f.display->isDraggingPoint = true;
    f.display->draggedPointId = 1;
    ASSERT_TRUE (writeLook (f.paint(), "waveform-focus.png"));

    f.display->isDraggingPoint = false;
    f.display->draggedPointId = -1;
    f.harness.processor().reverseMode = true;
    ASSERT_TRUE (writeLook (f.paint(), "waveform-focus-reverse.png"));
}

TEST (DisplayPictures, GateGraph)
{
    // The graph at its own size and at the editor's 240-pixel overlay, side by side.
    NoiseGateGraphComponent large, overlay;
    large.updateParameters (-20.0f, -60.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    overlay.updateParameters (-35.0f, -25.0f, 1.0f, 50.0f, 50.0f, 0.0f);
    overlay.setSize (240, 240);
    large.showGraph = overlay.showGraph = true;

    juce::Image sheet (juce::Image::ARGB, 560, 300, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xFF1E1E1E));
        g.drawImageAt (renderComponent (large), 0, 0);
        g.drawImageAt (renderComponent (overlay), 310, 30);
    }
    ASSERT_TRUE (writeLook (sheet, "gate-graph.png"));
}

} // namespace display_pictures_tests
